#include "app/running_copy.h"

#include "platform/operator_identity.h"
#include "platform/process_query.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {

// What a second start sends, and what the running copy answers.
const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "ok\n";

} // namespace

QString RunningCopy::socketName()
{
    // One copy per login session: the same user logged in twice runs two.
    const QString session = QString::fromStdString(platform::loginSession());
    QString name = platform::OperatorIdentity::ofThisSession().user +
                   (session.isEmpty() ? QString() : QLatin1Char('.') + session);
    // Characters a socket or pipe name may not hold become '_'.
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    return QStringLiteral("kovira-") + name;
}

RunningCopy::RunningCopy(const QString& name, std::function<void()> raise)
    : m_server(std::make_unique<QLocalServer>()), m_raise(std::move(raise))
{
    // Only the copy that runs alone listens, so whatever is at the socket's
    // path was left behind. With an access option set, Qt binds the socket in
    // a new folder of its own and renames it over that path, which replaces a
    // left file or dead socket; removing it first would change nothing.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(name);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                if (!peer->canReadLine())
                    return;
                if (peer->readLine(64) == kRaise) {
                    m_raise();
                    peer->write(kRaised);
                    peer->flush();
                }
                peer->disconnectFromServer();
            });
        }
    });
}

RunningCopy::~RunningCopy() = default;

bool RunningCopy::listening() const
{
    return m_server->isListening();
}

bool RunningCopy::askToRaise(const QString& name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine(64) == kRaised;
}
