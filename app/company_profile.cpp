#include "app/company_profile.h"

#include "platform/ini_file.h"

CompanyProfile CompanyProfile::load(const QString& path)
{
    CompanyProfile profile;
    const auto ini = IniFile::load(path, IniFile::Encoding::Locale);
    const auto read = [&](const char* key, QString& out) {
        const auto v = ini ? ini->value(QStringLiteral("Info"), QLatin1String(key)) : std::nullopt;
        if (v)
            out = *v;
        else
            profile.missing << QLatin1String(key);
    };
    read("corpname", profile.corpname);
    read("taxnum", profile.taxnum);
    return profile;
}
