// The scanner's payload under each setting of the enabled types: parsing
// and the refusal agree, an accepted payload's fields are its own text, and
// its code and number are digits.
#include "fuzz_support.h"
#include "invoice/invoice_types.h"
#include "invoice/qr_payload.h"

#include <vector>

namespace {

const std::vector<InvoiceTypes>& settings()
{
    static const std::vector<InvoiceTypes> all = [] {
        std::vector<InvoiceTypes> out;
        for (const char* setting :
             {"", "08", "20", "11,14", "31", "32", "31,32", "08,11,14,20,31,32"})
            out.push_back(
                InvoiceTypes::fromSetting(QString::fromLatin1(setting), QStringLiteral("fuzz")));
        return out;
    }();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString payload = fuzzing::text(data, size);
    for (const InvoiceTypes& types : settings()) {
        const auto parsed = QrPayload::parse(payload, types);
        const QString why = QrPayload::refusal(payload, types);
        fuzzing::require(parsed.has_value() == why.isEmpty(), "parse and refusal agree");
        if (!parsed)
            continue;
        fuzzing::require(payload.size() <= 2 * QrPayload::kMaxChars, "no overlong payload");
        fuzzing::require(!parsed->typeName.isEmpty(), "an accepted type has a name");
        for (const QString* field : {&parsed->code, &parsed->number, &parsed->amount,
                                     &parsed->issueDate, &parsed->checkCode}) {
            fuzzing::require(!field->contains(QLatin1Char(',')) && !field->contains(QChar(0xFF0C)),
                             "no field holds a separator");
            fuzzing::require(payload.contains(*field), "each field is part of the payload");
        }
        for (const QString* field : {&parsed->code, &parsed->number})
            for (const QChar c : *field)
                fuzzing::require(c >= QLatin1Char('0') && c <= QLatin1Char('9'),
                                 "a code and a number are digits");
    }
    return 0;
}
