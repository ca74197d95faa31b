#include "claim_generator.h"

#include "ledger/ledger.h"

#include <QDate>
#include <QFile>

#include <sqlite3.h>

#include <stdexcept>

namespace {

const char* const kNames[] = {"张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏",
                              "黄强", "周杰", "吴霞", "徐丽", "孙涛", "马超", "朱琳",
                              "胡斌", "郭婷", "何勇", "林峰", "高洁", "罗军"};
const char* const kRemarks[] = {"", "差旅费", "办公用品", "业务招待", "培训费", "交通费", ""};

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace

ClaimGenerator::ClaimGenerator(int firstYear, int lastYear, uint32_t seed)
    : m_random(seed), m_firstYear(firstYear), m_lastYear(lastYear)
{
}

QString ClaimGenerator::code(int64_t k)
{
    // 0 + area code + year + batch: twelve digits, unique per claim within ten million.
    const int area = static_cast<int>(3301 + (k * 7) % 600);
    return QStringLiteral("0%1%2%3")
        .arg(area, 4, 10, QLatin1Char('0'))
        .arg(20 + static_cast<int>(k % 7), 2, 10, QLatin1Char('0'))
        .arg(k / 10 % 100000, 5, 10, QLatin1Char('0'));
}

QString ClaimGenerator::number(int64_t k)
{
    return QStringLiteral("%1").arg((k * 7919 + 12345) % 100000000, 8, 10, QLatin1Char('0'));
}

ClaimGenerator::Claim ClaimGenerator::next()
{
    const int64_t k = m_sequence++;
    const QDate first(m_firstYear, 1, 1);
    const QDate last = std::min(QDate(m_lastYear, 12, 31), QDate::currentDate());
    const int span = static_cast<int>(first.daysTo(last));
    const QDate issued = first.addDays(static_cast<int>(m_random() % static_cast<uint32_t>(span)));
    const QDate claimed = std::min(last, issued.addDays(static_cast<int>(m_random() % 60)));
    const uint32_t cents = 500 + m_random() % 2000000;
    Claim c;
    c.fpcode = code(k);
    c.fpnum = number(k);
    c.ttamount = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    c.kpdate = issued.toString(QStringLiteral("yyyyMMdd"));
    c.chkcode = QStringLiteral("%1%2")
                    .arg(m_random() % 1000000000u, 10, 10, QLatin1Char('0'))
                    .arg(m_random() % 1000000000u, 10, 10, QLatin1Char('0'));
    c.claimant = QString::fromUtf8(kNames[m_random() % 20]);
    c.claimdate = claimed.toString(QStringLiteral("yyyyMMdd"));
    c.chker = QString::fromUtf8(kNames[m_random() % 20]);
    c.remark = QString::fromUtf8(kRemarks[m_random() % 7]);
    return c;
}

void ClaimGenerator::makeLedger(const QString& path, int64_t count, int firstYear, int lastYear)
{
    QFile::remove(path);
    Ledger(path).create();
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into FpMain(fpcode,fpnum,ttamount,kpdate,chkcode,claimant,"
                             "claimdate,chker,remark) values(?,?,?,?,?,?,?,?,?)",
                             -1, &st, nullptr),
          db);
    ClaimGenerator gen(firstYear, lastYear);
    for (int64_t i = 0; i < count; ++i) {
        const Claim c = gen.next();
        const QString* values[] = {&c.fpcode,   &c.fpnum,     &c.ttamount, &c.kpdate, &c.chkcode,
                                   &c.claimant, &c.claimdate, &c.chker,    &c.remark};
        for (int j = 0; j < 9; ++j) {
            const QByteArray utf8 = values[j]->toUtf8();
            sqlite3_bind_text(st, j + 1, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
        }
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

GeneratedTable::GeneratedTable(int rows) : m_rows(rows) {}

QString GeneratedTable::text(int row, int column) const
{
    switch (column) {
    case 0:
        return ClaimGenerator::code(row);
    case 1:
        return ClaimGenerator::number(row);
    case 2:
        return QStringLiteral("%1.%2").arg(100 + row % 9000).arg(row % 10);
    case 3:
        return QStringLiteral("2021%1%2")
            .arg(1 + row % 12, 2, 10, QLatin1Char('0'))
            .arg(1 + row % 28, 2, 10, QLatin1Char('0'));
    case 4:
        return QString::fromUtf8(kNames[row % 20]);
    case 5:
        return QStringLiteral("2022%1%2")
            .arg(1 + row % 12, 2, 10, QLatin1Char('0'))
            .arg(1 + row % 28, 2, 10, QLatin1Char('0'));
    case 6:
        return QString::fromUtf8(kNames[(row / 3) % 20]);
    default:
        return QString::fromUtf8(kRemarks[row % 7]);
    }
}
