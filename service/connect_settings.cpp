#include "service/connect_settings.h"

#include "platform/console.h"
#include "platform/ini_file.h"

namespace {

void readText(const IniFile& ini, const char* section, const char* key, QString& out)
{
    if (const auto v = ini.value(QLatin1String(section), QLatin1String(key)); v && !v->isEmpty())
        out = *v;
}

// A whole number from min to max; anything else keeps the default, with a
// diagnostic line that names the file, the key and the value.
template <typename Number>
void readNumber(const IniFile& ini, const QString& path, const char* section, const char* key,
                Number& out, long min, long max)
{
    const auto v = ini.value(QLatin1String(section), QLatin1String(key));
    if (!v)
        return;
    bool ok = false;
    const long n = v->toLong(&ok);
    if (ok && n >= min && n <= max) {
        out = static_cast<Number>(n);
        return;
    }
    console::line(QStringLiteral("Ignored in %1: [%2] %3 = %4 is not a whole number from %5 to %6; "
                                 "using %7")
                      .arg(path, QLatin1String(section), QLatin1String(key), *v)
                      .arg(min)
                      .arg(max)
                      .arg(static_cast<long>(out)));
}

} // namespace

ConnectSettings ConnectSettings::load(const QString& path)
{
    ConnectSettings s;
    const auto ini = IniFile::load(path, IniFile::Encoding::Utf8);
    if (!ini)
        return s;
    readText(*ini, "connect", "host", s.host);
    readNumber(*ini, path, "connect", "port", s.port, 1, 65535);
    readNumber(*ini, path, "connect", "timeout", s.timeoutSeconds, 1, 3600);
    readText(*ini, "check", "host", s.checkHost);
    readNumber(*ini, path, "check", "port", s.checkPort, 1, 65535);
    readText(*ini, "links", "taxsite", s.taxsite);
    readText(*ini, "links", "maker", s.maker);
    readText(*ini, "ledger", "url", s.ledgerUrl);
    readNumber(*ini, path, "ledger", "timeout", s.ledgerTimeoutSeconds, 1, 3600);
    return s;
}
