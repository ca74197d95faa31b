#pragma once

#include "platform/notice.h"
#include "platform/save_dialog.h"
#include "platform/ui_seams.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <unistd.h>

#include <cstdio>
#include <functional>

#include <deque>
#include <memory>
#include <vector>

namespace testing_support {

// A fresh temporary folder, removed with the object. The process's current
// directory is never changed: the code under test is handed its paths.
class TempFolder
{
public:
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
};

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Standard output while the object lives, for the program's diagnostic lines.
class CapturedStdout
{
public:
    CapturedStdout()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        m_file.open();
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~CapturedStdout() { release(); }
    // What was written so far; standard output is the terminal's again.
    QString text()
    {
        release();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void release()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// A small filesystem (tmpfs) while the object lives; after fill() a write
// there fails as on a full disk. Mounting needs root: where it cannot be had,
// mounted() is false and the test skips.
class SmallDisk
{
public:
    SmallDisk()
    {
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                       QStringLiteral("-o"), QStringLiteral("size=256k"),
                                       QStringLiteral("tmpfs"), m_dir.path()}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Takes up every byte that is left.
    void fill()
    {
        QFile filler(file(QStringLiteral("filler")));
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// A loopback port on which nothing listens.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Records every notice it is asked and answers from a script (OK when the
// script is empty).
class NoticeScript
{
public:
    bool answer(const platform::NoticeRequest& r)
    {
        notices.push_back(r);
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::function<bool(const platform::NoticeRequest&)> asker()
    {
        return [this](const platform::NoticeRequest& r) { return answer(r); };
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto& r : notices)
            t << QString::fromStdString(r.text);
        return t;
    }

    QString lastText() const
    {
        return notices.empty() ? QString() : QString::fromStdString(notices.back().text);
    }
    QString lastTitle() const
    {
        return notices.empty() ? QString() : QString::fromStdString(notices.back().title);
    }

    std::vector<platform::NoticeRequest> notices;
    std::deque<bool> answers;
};

// A temporary folder made the current directory while the object lives, for
// the tests of what the program runs by a relative path in its working folder
// (the updater). Nothing else may rely on the current directory.
class CurrentFolder : public TempFolder
{
public:
    CurrentFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(path()); }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// Answers save dialogs with the next path (or cancel) and records the requests.
class SaveDialogScript
{
public:
    UiSeams::AskSavePath asker()
    {
        return [this](QWidget*, const FileDialogRequest& r) {
            requests.push_back(r);
            return answer;
        };
    }

    std::optional<QString> answer;
    std::vector<FileDialogRequest> requests;
};

// Answers open dialogs with the next paths (empty: cancel) and records the requests.
class OpenDialogScript
{
public:
    UiSeams::AskOpenPaths asker()
    {
        return [this](QWidget*, const FileDialogRequest& r) {
            requests.push_back(r);
            if (whileOpen)
                whileOpen(); // what happens while the user chooses
            return answer;
        };
    }

    QStringList answer;
    std::function<void()> whileOpen;
    std::vector<FileDialogRequest> requests;
};

// The day every scripted window takes for today, whatever the clock says.
inline QDate fixedToday()
{
    return {2026, 11, 20};
}
// The time the registers of tests stamp their log and kept files with.
inline QDateTime fixedNow()
{
    return {fixedToday(), QTime(9, 30, 5)};
}
inline QString fixedCompactToday()
{
    return fixedToday().toString(QStringLiteral("yyyyMMdd"));
}

// The seams a window is built with, all scripted; the scripts outlive the window.
struct ScriptedUi
{
    UiSeams seams()
    {
        return {notices.asker(),
                dialogs.asker(),
                openDialogs.asker(),
                [] { return fixedToday(); },
                [this](const QString& path) {
                    opened << path;
                    return opensFiles;
                },
                [this](QWidget*, const TextRequest& r) -> std::optional<QString> {
                    questions.push_back(r);
                    if (answers.empty())
                        return std::nullopt; // cancelled
                    const std::optional<QString> a = answers.front();
                    answers.pop_front();
                    return a;
                }};
    }

    NoticeScript notices;
    QStringList opened; // files handed to the desktop
    bool opensFiles = true;
    // One-line questions: the next answer (nullopt: cancel), and those asked.
    std::deque<std::optional<QString>> answers;
    std::vector<TextRequest> questions;
    SaveDialogScript dialogs;
    OpenDialogScript openDialogs;
};

} // namespace testing_support
