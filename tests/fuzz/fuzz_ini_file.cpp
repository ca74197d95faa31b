// A settings file: read without harm, and rewritten (as the company dialog
// does) so that the new values are the ones read back and another
// section's values stay as they were.
#include "fuzz_support.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzing::text(data, size);
    const IniFile before = IniFile::parse(text);
    const QString info = QStringLiteral("Info");
    const QString claims = QStringLiteral("Claims");
    const QString name = QStringLiteral("杭州演示科技有限公司");
    const QString taxnum = QStringLiteral("91350100M000100Y43");

    const IniFile after = IniFile::parse(IniFile::withValues(
        text, info, {{QStringLiteral("corpname"), name}, {QStringLiteral("taxnum"), taxnum}}));
    fuzzing::require(after.value(info, QStringLiteral("corpname")) == name,
                     "the new name is read back");
    fuzzing::require(after.value(info, QStringLiteral("TAXNUM")) == taxnum,
                     "the new number is read back");
    for (const char* key : {"types", "remember", "confirm_saves"})
        fuzzing::require(after.value(claims, QLatin1String(key)) ==
                             before.value(claims, QLatin1String(key)),
                         "another section stays as it was");
    return 0;
}
