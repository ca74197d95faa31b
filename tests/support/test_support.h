#pragma once

#include "platform/notice.h"
#include "platform/save_dialog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <vector>

namespace testing_support {

// A fresh temporary working folder, current while the object lives.
class WorkingFolder
{
public:
    WorkingFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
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

// A NoticeScript that answers every notice the program shows.
class NoticeRecorder : public NoticeScript
{
public:
    NoticeRecorder() { platform::setNoticeResponder(asker()); }
    ~NoticeRecorder() { platform::setNoticeResponder({}); }
};

// Answers save dialogs with the next path (or cancel) and records the requests.
class SaveDialogScript
{
public:
    SaveDialogScript()
    {
        SaveDialog::setResponder([this](const SaveDialogRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    ~SaveDialogScript() { SaveDialog::setResponder({}); }

    std::optional<QString> answer;
    std::vector<SaveDialogRequest> requests;
};

} // namespace testing_support
