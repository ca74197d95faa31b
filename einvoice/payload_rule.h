#pragma once

#include <QString>

#include <functional>

// Whether a code's text is an invoice payload the program takes. The capture
// owns the rule (the payload's form, the accepted types); the readers are
// handed it, so that a file gives the same answer as a scan of its code.
struct PayloadVerdict
{
    enum class Kind
    {
        Accepted,
        NotInvoice,     // no invoice payload at all
        TypeNotEnabled, // an invoice of a type this company does not take
    };
    Kind kind = Kind::NotInvoice;
    QString reason; // why not, as the user is told; empty when accepted
    QString type;   // the payload's type code, where it names one

    bool accepted() const { return kind == Kind::Accepted; }
};

using PayloadRule = std::function<PayloadVerdict(const QString& payload)>;
