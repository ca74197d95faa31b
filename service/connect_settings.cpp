#include "service/connect_settings.h"

#include "platform/ini_file.h"

namespace {

void readText(const IniFile& ini, const char* section, const char* key, QString& out)
{
    if (const auto v = ini.value(QLatin1String(section), QLatin1String(key)); v && !v->isEmpty())
        out = *v;
}

template <typename Number>
void readNumber(const IniFile& ini, const char* section, const char* key, Number& out, long min,
                long max)
{
    const auto v = ini.value(QLatin1String(section), QLatin1String(key));
    if (!v)
        return;
    bool ok = false;
    const long n = v->toLong(&ok);
    if (ok && n >= min && n <= max)
        out = static_cast<Number>(n);
}

} // namespace

ConnectSettings ConnectSettings::load(const QString& path)
{
    ConnectSettings s;
    const auto ini = IniFile::load(path, IniFile::Encoding::Utf8);
    if (!ini)
        return s;
    readText(*ini, "connect", "host", s.host);
    readNumber(*ini, "connect", "port", s.port, 1, 65535);
    readNumber(*ini, "connect", "timeout", s.timeoutSeconds, 1, 3600);
    readText(*ini, "check", "host", s.checkHost);
    readNumber(*ini, "check", "port", s.checkPort, 1, 65535);
    readText(*ini, "links", "taxsite", s.taxsite);
    readText(*ini, "links", "maker", s.maker);
    return s;
}
