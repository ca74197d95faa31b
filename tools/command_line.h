#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

class QCoreApplication;

// The command line every tool shares: --help and --version, what is wrong
// with the arguments on standard error, and one convention of exit codes.
class CommandLine
{
public:
    // What a tool's exit status says.
    enum Exit
    {
        kDone = 0,       // all went as asked, nothing to report
        kFound = 1,      // it ran and found something: changes, problems
        kFailed = 2,     // the arguments, the settings or the register
        kIncomplete = 3, // it ran, but not every item got its answer
    };

    // `syntax` is the tool's usage after its name, `description` what it does.
    CommandLine(const QString& description, const QString& syntax);

    QCommandLineParser& parser() { return m_parser; }

    // Parses the application's arguments. An exit status where the tool ends
    // here: its help or version printed (kDone), or arguments it cannot take
    // (kFailed, the reason and the usage on standard error); nullopt to go on.
    // `counts` lists the numbers of positional arguments the tool takes.
    std::optional<int> parse(const QCoreApplication& app, std::initializer_list<int> counts);
    const QStringList& arguments() const { return m_positional; }

    // Ends the tool on arguments it cannot take: `why` and the usage on
    // standard error; kFailed.
    int wrong(const QString& why) const;
    // "tool: message" on standard error; kFailed.
    static int failed(const QString& message);

private:
    QCommandLineParser m_parser;
    QString m_syntax;
    QStringList m_positional;
};
