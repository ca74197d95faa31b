#include "app/claim_settings.h"

#include "platform/ini_file.h"

ClaimSettings ClaimSettings::load(const QString& path)
{
    ClaimSettings settings;
    const auto ini = IniFile::load(path, IniFile::Encoding::Locale);
    if (!ini)
        return settings;
    const std::pair<const char*, bool*> choices[] = {{"corrections", &settings.corrections},
                                                     {"remember", &settings.remember},
                                                     {"confirm_saves", &settings.confirmSaves}};
    for (const auto& [key, choice] : choices)
        if (const auto on = ini->choice(QStringLiteral("Claims"), QString::fromLatin1(key)))
            *choice = *on;
    return settings;
}
