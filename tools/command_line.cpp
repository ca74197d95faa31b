#include "tools/command_line.h"

#include "kovira_version.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

CommandLine::CommandLine(const QString& description, const QString& syntax) : m_syntax(syntax)
{
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kovira::kVersion));
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
}

std::optional<int> CommandLine::parse(const QCoreApplication& app,
                                      std::initializer_list<int> counts)
{
    if (!m_parser.parse(app.arguments()))
        return wrong(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        std::printf("usage: %s %s\n\n%s", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(m_syntax),
                    qPrintable(m_parser.helpText().section(QLatin1Char('\n'), 1)));
        return kDone;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), kovira::kVersion);
        return kDone;
    }
    m_positional = m_parser.positionalArguments();
    if (std::find(counts.begin(), counts.end(), m_positional.size()) == counts.end())
        return wrong(QStringLiteral("wrong number of arguments"));
    return std::nullopt;
}

int CommandLine::wrong(const QString& why) const
{
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n(--help tells more)\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(why),
                 qPrintable(QCoreApplication::applicationName()), qPrintable(m_syntax));
    return kFailed;
}

int CommandLine::failed(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(message));
    return kFailed;
}
