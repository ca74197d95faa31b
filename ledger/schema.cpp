#include "ledger/schema.h"

#include "ledger/ledger_error.h"

#include <QStringList>

std::vector<schema::Block> schema::blocks(const QString& text)
{
    std::vector<Block> all(1);
    QStringList current;
    bool quoted = false; // within $body$ … $body$
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (current.isEmpty() && !quoted) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QLatin1String("-- unless:"))) {
                all.push_back({trimmed.mid(10).trimmed(), {}});
                continue;
            }
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
                continue;
        }
        if (line.count(QLatin1String("$body$")) % 2 == 1)
            quoted = !quoted;
        current << line;
        if (!quoted && line.trimmed().endsWith(QLatin1Char(';'))) {
            QString sql = current.join(QLatin1Char('\n')).trimmed();
            sql.chop(1);
            all.back().statements.push_back(sql);
            current.clear();
        }
    }
    if (!current.isEmpty()) // a last statement without its ";"
        all.back().statements.push_back(current.join(QLatin1Char('\n')).trimmed());
    if (all.front().statements.empty())
        all.erase(all.begin());
    return all;
}

std::vector<schema::Block> schema::step(int version, Dialect dialect)
{
    const QString name =
        QStringLiteral("%1-%2.sql")
            .arg(dialect == Dialect::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgres"))
            .arg(version);
    for (const File& f : files())
        if (name == QLatin1String(f.name))
            return blocks(QString::fromUtf8(f.text));
    throw LedgerError(QStringLiteral("the program holds no schema step ") + name);
}
