#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>

// Where a password lives: the operating system's credential store (the
// Secret Service on Linux, the Credential Manager on Windows, through
// QtKeychain), never a file of the program's. Where the system has none that
// answers, a secret is kept for the program's run only. Tests pass their own.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& secret) = 0;
    virtual void forget(const QString& key) = 0;

    // The system's store.
    static std::unique_ptr<SecretStore> system();
    // A store in memory only.
    static std::unique_ptr<SecretStore> inMemory();
};
