#include "platform/secret_store.h"

#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("kovira");

class MemoryStore : public SecretStore
{
public:
    std::optional<QString> read(const QString& key) override
    {
        const auto found = m_secrets.find(key);
        return found == m_secrets.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    void write(const QString& key, const QString& secret) override { m_secrets[key] = secret; }
    void forget(const QString& key) override { m_secrets.erase(key); }

private:
    std::map<QString, QString> m_secrets;
};

// QtKeychain's jobs answer by signal: each is waited for, a few seconds at
// most. What the system's store cannot keep stays in memory for the run.
class KeychainStore : public SecretStore
{
public:
    std::optional<QString> read(const QString& key) override
    {
        if (auto kept = m_run.read(key))
            return kept;
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(key);
        if (!finished(job))
            return std::nullopt;
        return job.textData();
    }
    void write(const QString& key, const QString& secret) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(key);
        job.setTextData(secret);
        if (finished(job))
            m_run.forget(key);
        else
            m_run.write(key, secret);
    }
    void forget(const QString& key) override
    {
        m_run.forget(key);
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(key);
        finished(job);
    }

private:
    static bool finished(QKeychain::Job& job)
    {
        QEventLoop loop;
        bool done = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&loop, &done] {
            done = true;
            loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        job.start();
        if (!done)
            loop.exec();
        return done && job.error() == QKeychain::NoError;
    }

    MemoryStore m_run;
};

} // namespace

std::unique_ptr<SecretStore> SecretStore::system()
{
    return std::make_unique<KeychainStore>();
}

std::unique_ptr<SecretStore> SecretStore::inMemory()
{
    return std::make_unique<MemoryStore>();
}
