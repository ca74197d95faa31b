#pragma once

#include <QString>

// The addresses the program talks to, from config/connect.ini (UTF-8). A
// missing file or key leaves the default.
struct ConnectSettings
{
    QString host = QStringLiteral("127.0.0.1"); // [connect] the service host
    quint16 port = 9191;
    int timeoutSeconds = 5;                          // [connect] timeout
    QString checkHost = QStringLiteral("127.0.0.1"); // [check] the check service
    quint16 checkPort = 8080;
    QString taxsite = QStringLiteral("https://inv-veri.chinatax.gov.cn/"); // [links]
    QString maker = QStringLiteral("https://kovira.example.com/");         // [links]
    QString ledgerUrl; // [ledger] url: the register on a PostgreSQL server; empty: DB/m.db
    int ledgerTimeoutSeconds = 10; // [ledger] timeout: the limit of every statement there

    static ConnectSettings load(const QString& path);
};
