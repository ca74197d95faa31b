#include "ledger/postgres_store.h"

#include "ledger/archive_reader.h"
#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"
#include "ledger/pg_connection.h"
#include "ledger/pg_transaction.h"
#include "ledger/register_copy.h"
#include "ledger/schema.h"
#include "ledger/search_where.h"
#include "platform/console.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstring>

const char* const PostgresStore::kDuplicatesQuery =
    "select fpcode, fpnum, count(*) from FpMain group by fpcode, fpnum having count(*) > 1";

namespace {

// A text to bind, NULL where it is empty.
QString orNull(const QString& v)
{
    return v.isEmpty() ? QString() : v;
}

// The claim's number, check state, department and category, where it has
// any, for the claim row `claimId` this transaction stored (the owner's
// function writes them).
void insertClaimInfo(PgConnection& db, const QString& claimId, const Ledger::Claim& c,
                     const QString& claimNo)
{
    if (claimNo.isEmpty() && c.unchecked.isEmpty() && c.department.isEmpty() &&
        c.category.isEmpty())
        return;
    db.exec(
        "select kovira_claim_info($1, $2, $3, $4, $5)",
        {claimId, orNull(claimNo), orNull(c.unchecked), orNull(c.department), orNull(c.category)},
        PgConnection::Nulls::Null);
}

// The next claim number of `day` (yyyyMMdd): the row's lock holds it for
// this transaction, so two programs never give out the same number.
QString nextClaimNumber(PgConnection& db, const QString& day)
{
    const auto rows = db.exec("select kovira_next_claim_number($1)", {day});
    return Ledger::claimNumber(day, rows.at(0).at(0).toLongLong());
}

// How many rows claim the invoice, and the first one's own fields; the rows
// stay locked until the transaction ends.
std::pair<int, std::optional<Ledger::ClaimFields>>
claimFields(PgConnection& db, const QString& code, const QString& number)
{
    const auto rows = db.exec("select claimant, chker, remark from FpMain where fpcode = $1 and "
                              "fpnum = $2 order by id for update",
                              {code, number});
    if (rows.empty())
        return {0, std::nullopt};
    return {static_cast<int>(rows.size()), Ledger::ClaimFields{rows[0][0], rows[0][1], rows[0][2]}};
}

// Names the program's account and computer for the log rows the server's
// trigger writes in this transaction.
void stampTransaction(PgConnection& db, const Ledger::AuditStamp& stamp)
{
    db.exec("select set_config('kovira.osuser', $1, true), set_config('kovira.computer', $2, true)",
            {stamp.user, stamp.computer});
}

const char* const kStartLock = "select pg_advisory_xact_lock(7310302560386184563)";

// The criterion columns, each with a trigram index for contains-search.
struct Criterion
{
    const char* column;
    const char* index;
};
const std::array<Criterion, 4> kCriteria = {{{"fpcode", "fpmain_fpcode_trgm"},
                                             {"fpnum", "fpmain_fpnum_trgm"},
                                             {"claimant", "fpmain_claimant_trgm"},
                                             {"chker", "fpmain_chker_trgm"}}};

StoredValue textOrNull(const QString& v)
{
    return v.isNull() ? StoredValue::null() : StoredValue::fromText(v);
}

QByteArray sql(const QString& text)
{
    return text.toUtf8();
}

// FpClaimInfo as `i` and the last re-check's state as `s`; a revoked claim
// kept its info in its own row and has no re-check.
QString claimInfoJoin(bool revoked)
{
    return revoked ? QStringLiteral("left join FpRevoked i on i.id = m.id left join (select "
                                    "null::varchar as state) s on false")
                   : QStringLiteral("left join FpClaimInfo i on i.fpcode = m.fpcode and "
                                    "i.fpnum = m.fpnum left join FpRecheckLast s on "
                                    "s.fpcode = m.fpcode and s.fpnum = m.fpnum");
}

// Makes sure the unique index on (fpcode, fpnum) exists; refuses the start
// where invoices are stored twice.
void ensureInvoiceIndex(PgConnection& db)
{
    const auto unique = db.exec("select i.indisunique from pg_index i "
                                "where i.indexrelid = to_regclass($1)",
                                {QLatin1String(PgConnection::kInvoiceIndex)});
    if (!unique.empty() && unique[0][0] == QLatin1String("t"))
        return;
    const auto twice = db.exec(sql(QStringLiteral("select count(*) from (%1) d")
                                       .arg(QLatin1String(PostgresStore::kDuplicatesQuery)))
                                   .constData());
    const QString count = twice.empty() ? QStringLiteral("0") : twice[0][0];
    if (count != QLatin1String("0"))
        throw LedgerError(
            QStringLiteral("%1: %2 张发票登记了不止一次，无法建立发票唯一索引。"
                           "列出这些发票：%3")
                .arg(db.name(), count, QLatin1String(PostgresStore::kDuplicatesQuery)));
    if (!unique.empty()) // an index of that name that does not refuse duplicates
        db.exec(sql(QStringLiteral("drop index %1").arg(QLatin1String(PgConnection::kInvoiceIndex)))
                    .constData());
    db.exec(sql(QStringLiteral("create unique index %1 on FpMain(fpcode, fpnum)")
                    .arg(QLatin1String(PgConnection::kInvoiceIndex)))
                .constData());
}

// The trigram indexes, where the server has pg_trgm and the role may make
// them; without them the search is slower, not different.
void ensureSearchIndexes(PgConnection& db)
{
    QStringList missing;
    for (const Criterion& c : kCriteria)
        if (db.exec("select to_regclass($1) is null", {QLatin1String(c.index)})[0][0] ==
            QLatin1String("t"))
            missing << QLatin1String(c.index);
    if (missing.isEmpty())
        return;
    db.exec("savepoint search_indexes");
    try {
        db.exec("create extension if not exists pg_trgm");
        for (const Criterion& c : kCriteria)
            if (missing.contains(QLatin1String(c.index)))
                db.exec(sql(QStringLiteral("create index %1 on FpMain using gin "
                                           "((%2 collate \"C\") gin_trgm_ops)")
                                .arg(QLatin1String(c.index), QLatin1String(c.column)))
                            .constData());
        db.exec("release savepoint search_indexes");
    } catch (const LedgerError& e) {
        db.exec("rollback to savepoint search_indexes");
        console::line(QStringLiteral("Search indexes not made: ") + e.message());
    }
}

bool exists(PgConnection& db, const char* name)
{
    return db.exec("select to_regclass($1) is not null", {QLatin1String(name)})[0][0] ==
           QLatin1String("t");
}

// The mails a claim (or a choice) took, through the owner's function, in the open transaction.
void keepMailsTaken(PgConnection& db, const std::vector<Ledger::MailTaken>& mails)
{
    for (const Ledger::MailTaken& m : mails)
        db.exec("select kovira_mail_taken($1, $2, $3, $4)",
                {m.mailbox, QString::number(m.uidValidity), QString::number(m.uid), m.state});
}

// The states a re-check keeps, as an SQL list of literals.
QString recheckStates()
{
    QStringList quoted;
    for (const QString* state :
         {&Ledger::kStateNormal, &Ledger::kStateReversed, &Ledger::kStateVoided,
          &Ledger::kStateOutOfControl, &Ledger::kStateAbnormal, &Ledger::kStateOtherBuyer,
          &Ledger::kStateNotFound, &Ledger::kStateNoAnswer})
        quoted << QLatin1Char('\'') + *state + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

// Runs a step's statement, naming the register's schema where it says
// @schema and the re-check's states where it says @states.
void make(PgConnection& db, QString text)
{
    text.replace(QLatin1String("@states"), recheckStates());
    if (text.contains(QLatin1String("@schema")))
        text.replace(QLatin1String("@schema"),
                     db.exec("select quote_ident(current_schema())").at(0).at(0));
    db.exec(text.toUtf8().constData());
}

// The step the server records; 0 where it records none.
int recordedVersion(PgConnection& db)
{
    if (!exists(db, "koviraschema"))
        return 0;
    const auto rows = db.exec("select coalesce(max(version), 0) from KoviraSchema");
    return rows.empty() ? 0 : rows[0][0].toInt();
}

// Records the version the register has reached. A clerk's role may not
// make the table: then the register works as it is and the next start of a
// role that may records it.
void recordVersion(PgConnection& db, bool tableExists)
{
    db.exec("savepoint schema_version");
    try {
        if (!tableExists) {
            db.exec("create table KoviraSchema(version integer not null)");
            db.exec("grant select on KoviraSchema to public"); // every clerk reads it
            db.exec("insert into KoviraSchema(version) values($1)",
                    {QString::number(schema::kLatest)});
        } else {
            db.exec("update KoviraSchema set version = $1", {QString::number(schema::kLatest)});
        }
        db.exec("release savepoint schema_version");
    } catch (const LedgerError& e) {
        db.exec("rollback to savepoint schema_version");
        console::line(QStringLiteral("Schema version not recorded: ") + e.message());
    }
}

// Every step after the recorded one, in the start's transaction under the
// start lock. Without FpMain there is no register, whatever is recorded
// (an administrator dropped it to import anew): every step runs.
void climb(PgConnection& db)
{
    const int version = exists(db, "fpmain") ? recordedVersion(db) : 0;
    if (version >= schema::kLatest)
        return;
    // Each object only where missing: a clerk's role may not make it, and need not.
    for (int step = version + 1; step <= schema::kLatest; ++step)
        for (const schema::Block& block : schema::step(step, schema::Dialect::Postgres))
            if (block.unless.isEmpty() ||
                db.exec(block.unless.toUtf8().constData())[0][0] != QLatin1String("t"))
                for (const QString& statement : block.statements)
                    make(db, statement);
    recordVersion(db, exists(db, "koviraschema"));
}

} // namespace

QString PostgresStore::displayName() const
{
    const QUrl url(m_url);
    QString name = url.host();
    if (url.port() != -1)
        name += QLatin1Char(':') + QString::number(url.port());
    return name + url.path();
}

PostgresStore::PostgresStore(QString url, int connectTimeoutSeconds, int statementTimeoutSeconds)
    : m_url(std::move(url)), m_connectTimeout(connectTimeoutSeconds),
      m_statementTimeout(statementTimeoutSeconds)
{
}

PostgresStore::~PostgresStore() = default;

std::unique_ptr<PgConnection> PostgresStore::connect() const
{
    return std::make_unique<PgConnection>(m_url, m_connectTimeout, m_statementTimeout);
}

template <typename Work> auto PostgresStore::onConnection(const Work& work) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connection || !m_connection->alive()) {
        m_connection.reset();
        m_connection = connect();
    }
    return work(*m_connection);
}

StoredValue PostgresStore::amount(const QString& stored)
{
    if (stored.isNull())
        return StoredValue::null();
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (number.match(stored).hasMatch())
        return StoredValue::fromReal(stored.trimmed().toDouble());
    return StoredValue::fromText(stored);
}

int PostgresStore::schemaVersion() const
{
    return onConnection([](PgConnection& db) {
        if (!exists(db, "fpmain"))
            return 0;
        return std::max(1, recordedVersion(db));
    });
}

void PostgresStore::create() const
{
    onConnection([](PgConnection& db) {
        PgTransaction transaction(db);
        db.exec(kStartLock);
        const bool made = !exists(db, "fpmain");
        if (made)
            console::line(QStringLiteral("Opened database successfully"));
        climb(db);
        // A register made anew (FpMain dropped to import again): what the
        // side table says of the claims that were in it no longer holds.
        if (made)
            db.exec("delete from FpClaimInfo");
        ensureInvoiceIndex(db);
        ensureSearchIndexes(db);
        transaction.commit();
        if (made)
            console::line(QStringLiteral("Table created successfully"));
    });
}

Ledger::Booking PostgresStore::bookingOf(const QString& code, const QString& number) const
{
    return onConnection([&](PgConnection& db) -> Ledger::Booking {
        // The check state: the last re-check's, or the claim's own.
        const auto rows =
            db.exec("select coalesce(i.department, ''), coalesce(i.category, ''), "
                    "coalesce(i.claimno, ''), coalesce((select r.state from FpRecheckLast r "
                    "where r.fpcode = $1 and r.fpnum = $2), i.unchecked, '') from (select 1) o "
                    "left join FpClaimInfo i on i.fpcode = $1 and i.fpnum = $2",
                    {code, number});
        if (rows.empty())
            return {};
        return {rows[0][0], rows[0][1], rows[0][2], rows[0][3]};
    });
}

std::vector<Ledger::ClaimRecord> PostgresStore::findClaimByInvoice(const QString& code,
                                                                   const QString& number) const
{
    return onConnection([&](PgConnection& db) {
        std::vector<Ledger::ClaimRecord> rows;
        for (const auto& r : db.exec("select fpcode, fpnum, claimant, claimdate, chker, remark "
                                     "from FpMain where fpcode = $1 and fpnum = $2 order by id",
                                     {code, number}))
            rows.push_back({textOrNull(r[0]), textOrNull(r[1]), textOrNull(r[2]), textOrNull(r[3]),
                            textOrNull(r[4]), textOrNull(r[5])});
        return rows;
    });
}

std::vector<StoredValue> PostgresStore::findClaimDate(const QString& code,
                                                      const QString& number) const
{
    return onConnection([&](PgConnection& db) { return claimDates(db, code, number); });
}

std::vector<StoredValue> PostgresStore::claimDates(PgConnection& db, const QString& code,
                                                   const QString& number)
{
    std::vector<StoredValue> dates;
    for (const auto& r : db.exec("select claimdate from FpMain where fpcode = $1 and "
                                 "fpnum = $2 order by id",
                                 {code, number}))
        dates.push_back(textOrNull(r[0]));
    return dates;
}

namespace {

const char* const kInsert =
    "insert into FpMain(fpcode, fpnum, ttamount, kpdate, chkcode, claimant, claimdate, chker, "
    "remark, fptype) values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";

QStringList claimValues(const Ledger::Claim& c)
{
    return {c.fpcode,   c.fpnum,     c.ttamount, c.kpdate, c.chkcode,
            c.claimant, c.claimdate, c.chker,    c.remark, c.fptype};
}

} // namespace

void PostgresStore::insertClaim(const Ledger::Claim& c) const
{
    onConnection([&](PgConnection& db) { db.exec(kInsert, claimValues(c)); });
}

Ledger::BatchOutcome
PostgresStore::insertClaimsOnce(const std::vector<Ledger::NewClaim>& claims,
                                const Ledger::AuditStamp& stamp, bool numbered,
                                const std::vector<Ledger::MailTaken>& mails) const
{
    // The unique index decides: a row that conflicts is not stored, the
    // earlier claim's date is read back and the transaction rolled back.
    return onConnection([&](PgConnection& db) -> Ledger::BatchOutcome {
        PgTransaction transaction(db);
        stampTransaction(db, stamp);
        Ledger::BatchOutcome outcome;
        if (numbered)
            outcome.claimNo = nextClaimNumber(db, stamp.day());
        for (size_t i = 0; i < claims.size(); ++i) {
            const Ledger::Claim& c = claims[i].claim;
            const auto inserted =
                db.exec(sql(QLatin1String(kInsert) +
                            QStringLiteral(" on conflict (fpcode, fpnum) do nothing returning id"))
                            .constData(),
                        claimValues(c));
            if (inserted.empty()) {
                std::vector<StoredValue> dates = claimDates(db, c.fpcode, c.fpnum);
                if (dates.empty()) // removed meanwhile: never report it as stored
                    dates.push_back(StoredValue::fromText(QString()));
                return {i, std::move(dates), {}};
            }
            insertClaimInfo(db, inserted[0][0], c, numbered ? outcome.claimNo : c.claimNo);
            if (!c.beforeTax.isEmpty() || !c.tax.isEmpty() || !c.withTax.isEmpty())
                db.exec("select kovira_claim_amounts($1, $2, $3, $4)",
                        {inserted[0][0], orNull(c.beforeTax), orNull(c.tax), orNull(c.withTax)},
                        PgConnection::Nulls::Null);
            if (!c.link.isEmpty())
                db.exec("select kovira_claim_link($1, $2)", {inserted[0][0], c.link});
            // The server keeps the service's amount and logs each doubt answered.
            for (int d = 0; d < c.doubts.size(); ++d)
                db.exec("select kovira_claim_doubt($1, $2, $3)",
                        {inserted[0][0], d == 0 ? orNull(c.checkedAmount) : QString(), c.doubts[d]},
                        PgConnection::Nulls::Null);
            if (const auto& original = claims[i].original)
                db.exec("select kovira_keep_original($1, $2, $3)",
                        {inserted[0][0], original->name, PgConnection::byteaText(original->bytes)});
        }
        keepMailsTaken(db, mails);
        transaction.commit();
        return outcome;
    });
}

int PostgresStore::revokeClaim(const QString& code, const QString& number, const QString& reason,
                               const Ledger::AuditStamp& stamp) const
{
    return onConnection([&](PgConnection& db) {
        PgTransaction transaction(db);
        stampTransaction(db, stamp);
        const auto [rows, fields] = claimFields(db, code, number);
        if (rows == 0)
            return 0;
        // The claim's number, check state and booking go with it, read here.
        db.exec(
            "insert into FpRevoked(claimid, data1, fptype, fpcode, fpnum, ttamount, kpdate, "
            "chkcode, unknownchkcode, claimant, claimdate, chker, chkdate, remark, revokedat, "
            "revokedby, revokedon, reason, claimno, unchecked, department, category, beforetax, "
            "tax, withtax, link) select "
            "m.id, m.data1, m.fptype, m.fpcode, m.fpnum, m.ttamount, m.kpdate, m.chkcode, "
            "m.unknownchkcode, m.claimant, m.claimdate, m.chker, m.chkdate, m.remark, $1, $2, "
            "$3, $4, i.claimno, i.unchecked, i.department, i.category, i.beforetax, i.tax, "
            "i.withtax, i.link from FpMain m left join "
            "FpClaimInfo i on i.fpcode = m.fpcode and i.fpnum = m.fpnum where m.fpcode = $5 "
            "and m.fpnum = $6 order by m.id",
            {stamp.at, stamp.user, stamp.computer, reason, code, number});
        // The server's trigger takes the claim's info with it.
        db.exec("delete from FpMain where fpcode = $1 and fpnum = $2", {code, number});
        transaction.commit();
        return rows;
    });
}

int PostgresStore::correctClaims(const std::vector<Ledger::Correction>& corrections,
                                 const Ledger::AuditStamp& stamp) const
{
    return onConnection([&](PgConnection& db) {
        PgTransaction transaction(db);
        stampTransaction(db, stamp);
        int changedRows = 0;
        for (const Ledger::Correction& c : corrections) {
            const QString& code = c.code;
            const QString& number = c.number;
            const Ledger::ClaimFields& fields = c.fields;
            const auto [rows, before] = claimFields(db, code, number);
            const auto changed = Ledger::changes(before, fields);
            Ledger::ClaimFields cost;
            if (rows != 0)
                for (const auto& r :
                     db.exec("select coalesce(department, ''), coalesce(category, '') "
                             "from FpClaimInfo where fpcode = $1 and fpnum = $2",
                             {code, number}))
                    cost = {{}, {}, {}, r[0], r[1]};
            const bool costChanged = !Ledger::costChanges(cost, fields).first.isEmpty();
            if (rows == 0)
                continue; // nothing claimed: nothing logged either
            // The owner's function fills what the register does not know and logs it.
            bool supplied = false;
            if (!c.beforeTax.isEmpty() || !c.tax.isEmpty() || !c.withTax.isEmpty())
                for (const auto& r :
                     db.exec("select kovira_supply_amounts($1, $2, $3, $4, $5)",
                             {code, number, orNull(c.beforeTax), orNull(c.tax), orNull(c.withTax)},
                             PgConnection::Nulls::Null))
                    supplied = r[0] == QLatin1String("t");
            if (changed.first.isEmpty() && !costChanged) {
                changedRows += supplied ? 1 : 0;
                continue; // nothing else to change
            }
            // The server's triggers log each change.
            if (!changed.first.isEmpty())
                db.exec("update FpMain set claimant = $1, chker = $2, remark = $3 where "
                        "fpcode = $4 and fpnum = $5",
                        {fields.claimant, fields.chker, fields.remark, code, number});
            if (costChanged)
                db.exec("select kovira_correct_cost($1, $2, $3, $4)",
                        {code, number, orNull(fields.department), orNull(fields.category)},
                        PgConnection::Nulls::Null);
            changedRows += rows;
        }
        transaction.commit();
        return changedRows;
    });
}

std::vector<Ledger::LogEntry> PostgresStore::logOf(const QString& code, const QString& number) const
{
    return onConnection([&](PgConnection& db) {
        std::vector<Ledger::LogEntry> entries;
        for (const auto& r : db.exec("select at, osuser, computer, action, fpcode, fpnum, "
                                     "oldvalues, newvalues, reason, coalesce(dbuser, '') from "
                                     "FpLog where fpcode = $1 and fpnum = $2 order by id",
                                     {code, number}))
            entries.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]});
        return entries;
    });
}

QStringList PostgresStore::knownNames(int limit) const
{
    return onConnection([&](PgConnection& db) {
        QStringList names;
        for (const auto& r : db.exec("select name from (select claimant as name from FpMain union "
                                     "select chker from FpMain) n where name <> '' order by name "
                                     "limit $1",
                                     {QString::number(limit)}))
            names << r[0];
        return names;
    });
}

std::optional<Ledger::ClaimFields> PostgresStore::lastNames(const QString& user,
                                                            const QString& computer) const
{
    return onConnection([&](PgConnection& db) -> std::optional<Ledger::ClaimFields> {
        const auto rows = db.exec("select m.claimant, m.chker, coalesce(i.department, ''), "
                                  "coalesce(i.category, '') from FpLog l join FpMain m on "
                                  "m.fpcode = l.fpcode and m.fpnum = l.fpnum left join "
                                  "FpClaimInfo i on i.fpcode = m.fpcode and i.fpnum = m.fpnum "
                                  "where l.action = $1 and l.osuser = $2 and l.computer = $3 "
                                  "order by l.id desc limit 1",
                                  {Ledger::kClaimAction, user, computer});
        if (rows.empty())
            return std::nullopt;
        return Ledger::ClaimFields{rows[0][0], rows[0][1], QString(), rows[0][2], rows[0][3]};
    });
}

void PostgresStore::archiveRows(const Ledger::SearchCriteria& c,
                                const std::function<void(const Ledger::ArchiveRow&)>& visit) const
{
    const SearchWhere where(c, SearchWhere::Dialect::Postgres);
    const QByteArray statement =
        sql(QStringLiteral("select m.id, m.fptype, m.fpcode, m.fpnum, m.ttamount, m.kpdate, "
                           "m.claimant, m.chker, m.remark, m.claimdate, i.claimno, "
                           "coalesce(s.state, i.unchecked), i.beforetax, i.tax, i.withtax from "
                           "FpMain m %1 where %2 order by m.id")
                .arg(claimInfoJoin(false), where.clause()));
    onConnection([&](PgConnection& db) {
        db.stream(statement.constData(), where.texts(), [&](const PgConnection::Row& r) {
            const auto t = [&r](size_t i) { return r[i].isNull() ? QString() : r[i]; };
            visit({t(0), t(1), t(2), t(3), display::text(amount(r[4]), display::NullAs::Empty),
                   t(5), t(6), t(7), t(8), t(9), t(10), t(11), t(12), t(13), t(14)});
        });
    });
}

std::vector<Ledger::RecheckTarget>
PostgresStore::recheckTargets(const Ledger::SearchCriteria& c) const
{
    const SearchWhere where(c, SearchWhere::Dialect::Postgres);
    const QByteArray statement =
        sql(QStringLiteral("select m.fpcode, m.fpnum, m.ttamount, m.kpdate, m.chkcode from FpMain "
                           "m %1 where %2 order by m.id")
                .arg(claimInfoJoin(false), where.clause()));
    return onConnection([&](PgConnection& db) {
        std::vector<Ledger::RecheckTarget> targets;
        db.stream(statement.constData(), where.texts(), [&](const PgConnection::Row& r) {
            targets.push_back({r[0], r[1], r[2], r[3], r[4]});
        });
        return targets;
    });
}

QString PostgresStore::recordRecheck(const QString& code, const QString& number,
                                     const QString& state, const QString& message,
                                     const Ledger::AuditStamp& stamp) const
{
    // The server's trigger writes the log row; the state before is read in
    // the same transaction, for the caller.
    return onConnection([&](PgConnection& db) {
        PgTransaction transaction(db);
        stampTransaction(db, stamp);
        const auto last = db.exec("select state from FpRecheckLast where fpcode = $1 and "
                                  "fpnum = $2",
                                  {code, number});
        QString before = last.empty() ? QString() : last[0][0];
        if (before.isEmpty())
            before = db.exec("select 1 from FpClaimInfo where fpcode = $1 and fpnum = $2 and "
                             "coalesce(unchecked, '') <> ''",
                             {code, number})
                             .empty()
                         ? Ledger::kStateNormal
                         : Ledger::kStateUnchecked;
        db.exec("select kovira_record_recheck($1, $2, $3, $4)", {code, number, state, message});
        transaction.commit();
        return state != Ledger::kStateNoAnswer && state != before ? before : QString();
    });
}

std::vector<Ledger::ListFlag> PostgresStore::importList(const Ledger::ListImport& import,
                                                        const std::vector<ListedInvoice>& invoices,
                                                        const Ledger::AuditStamp& stamp) const
{
    // The rows go to the owner's function in pieces of JSON, all in one
    // transaction, so an import is whole or not at all.
    constexpr size_t kPiece = 5000;
    return onConnection([&](PgConnection& db) {
        PgTransaction transaction(db);
        stampTransaction(db, stamp);
        db.exec("set local statement_timeout = 0");
        std::vector<Ledger::ListFlag> flags;
        size_t at = 0;
        do {
            QJsonArray rows;
            for (const size_t end = std::min(invoices.size(), at + kPiece); at < end; ++at) {
                const ListedInvoice& i = invoices[at];
                rows.append(QJsonArray{i.code, i.number, i.issueDate, i.sellerTaxnum, i.sellerName,
                                       i.buyerTaxnum, i.amount, i.tax, i.total, i.status, i.risk,
                                       i.booking});
            }
            const QString piece =
                QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
            for (const auto& r : db.exec("select o_code, o_num, o_before, o_state from "
                                         "kovira_import_list($1, $2, $3::jsonb)",
                                         {import.fileName, import.sha256, piece}))
                flags.push_back({r[0], r[1], r[2], r[3]});
        } while (at < invoices.size());
        transaction.commit();
        return flags;
    });
}

void PostgresStore::listed(const QString& from, const QString& to,
                           const std::function<void(const ListedInvoice&)>& visit) const
{
    onConnection([&](PgConnection& db) {
        if (!exists(db, "fplisted"))
            return;
        db.stream("select fpcode, fpnum, coalesce(kpdate, ''), coalesce(sellertaxnum, ''), "
                  "coalesce(sellername, ''), coalesce(buyertaxnum, ''), coalesce(amount, ''), "
                  "coalesce(tax, ''), coalesce(withtax, ''), coalesce(status, ''), "
                  "coalesce(risk, ''), coalesce(booking, ''), coalesce(importedat, '') "
                  "from FpListed where ($1 = '' or kpdate >= $1) and ($2 = '' or kpdate <= $2) "
                  "order by kpdate, id",
                  {from, to}, [&visit](const PgConnection::Row& r) {
                      visit({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10],
                             r[11], r[12]});
                  });
    });
}

std::vector<Ledger::ListImport> PostgresStore::listImports(int limit) const
{
    return onConnection([&](PgConnection& db) {
        std::vector<Ledger::ListImport> imports;
        if (!exists(db, "fplistimport"))
            return imports;
        for (const auto& r : db.exec("select filename, sha256, at, rows from FpListImport "
                                     "order by id desc limit $1",
                                     {QString::number(limit)}))
            imports.push_back({r[0], r[1], r[2], r[3].toLongLong()});
        return imports;
    });
}

void PostgresStore::markMailsTaken(const std::vector<Ledger::MailTaken>& mails,
                                   const Ledger::AuditStamp& stamp) const
{
    onConnection([&](PgConnection& db) {
        PgTransaction transaction(db);
        stampTransaction(db, stamp);
        keepMailsTaken(db, mails);
        transaction.commit();
    });
}

std::vector<quint32> PostgresStore::mailsTaken(const QString& mailbox, quint32 uidValidity) const
{
    return onConnection([&](PgConnection& db) {
        std::vector<quint32> uids;
        if (!exists(db, "fpmailtaken"))
            return uids;
        for (const auto& r : db.exec("select uid from FpMailTaken where mailbox = $1 and "
                                     "uidvalidity = $2 order by uid",
                                     {mailbox, QString::number(uidValidity)}))
            uids.push_back(r[0].toUInt());
        return uids;
    });
}

std::optional<Ledger::OriginalFile> PostgresStore::findOriginal(const QString& code,
                                                                const QString& number) const
{
    return onConnection([&](PgConnection& db) -> std::optional<Ledger::OriginalFile> {
        // Only the file written with the claim that stands.
        const auto rows = db.exec("select f.filename, f.content, f.sha256 from FpFile f join "
                                  "FpMain m on m.id = f.claimid where m.fpcode = $1 and "
                                  "m.fpnum = $2 order by f.id limit 1",
                                  {code, number});
        if (rows.empty())
            return std::nullopt;
        Ledger::OriginalFile file{rows[0][0], PgConnection::fromByteaText(rows[0][1])};
        Ledger::checkDigest(file, rows[0][2]);
        return file;
    });
}

// Reads through the store's kept connection; an original comes in one answer
// (at most Ledger::kMaxOriginalBytes), the rest of the server's work is the
// server's.
class PostgresArchiveReader final : public ArchiveReader
{
public:
    explicit PostgresArchiveReader(const PostgresStore& store) : m_store(store) {}

    std::optional<Original> original(const QString& code, const QString& number) override
    {
        return m_store.onConnection([&](PgConnection& db) -> std::optional<Original> {
            const auto rows =
                db.exec("select f.id, octet_length(f.content), coalesce(f.sha256, ''), "
                        "substring(f.content from 1 for $3) from FpFile f join FpMain m on m.id = "
                        "f.claimid where m.fpcode = $1 and m.fpnum = $2 order by f.id limit 1",
                        {code, number, QString::number(kHeadBytes)});
            if (rows.empty())
                return std::nullopt;
            return Original{rows[0][0].toLongLong(), rows[0][1].toLongLong(), rows[0][2].toLower(),
                            PgConnection::fromByteaText(rows[0][3])};
        });
    }

    std::vector<Ledger::LogEntry> logOf(const QString& code, const QString& number) override
    {
        return m_store.logOf(code, number);
    }

    qint64 open(qint64 fileId) override
    {
        m_offset = 0;
        m_whole = m_store.onConnection([fileId](PgConnection& db) {
            const auto rows =
                db.exec("select content from FpFile where id = $1", {QString::number(fileId)});
            if (rows.empty())
                throw LedgerError(ArchiveReader::kOriginalGone.arg(fileId));
            return PgConnection::fromByteaText(rows[0][0]);
        });
        return m_whole.size();
    }

    qint64 read(char* into, qint64 size) override
    {
        const qint64 n = std::min(size, m_whole.size() - m_offset);
        if (n <= 0)
            return 0;
        std::memcpy(into, m_whole.constData() + m_offset, static_cast<size_t>(n));
        m_offset += n;
        return n;
    }

    void close() override { m_whole = QByteArray(); }

private:
    const PostgresStore& m_store;
    QByteArray m_whole;
    qint64 m_offset = 0;
};

std::unique_ptr<ArchiveReader> PostgresStore::archiveReader() const
{
    return std::make_unique<PostgresArchiveReader>(*this);
}

void PostgresStore::search(const Ledger::SearchCriteria& c,
                           const std::function<void(const Ledger::SearchRow&)>& visit) const
{
    searchTable("FpMain", c, visit);
}

std::vector<Ledger::SummaryRow> PostgresStore::summarize(const Ledger::SearchCriteria& c,
                                                         Ledger::Grouping grouping) const
{
    SearchWhere where(c, SearchWhere::Dialect::Postgres);
    QString key;
    switch (grouping) {
    case Ledger::Grouping::Claimant:
        key = QStringLiteral("coalesce(m.claimant, '')");
        break;
    case Ledger::Grouping::Month:
        key = QStringLiteral(
            "coalesce(substr(m.claimdate, 1, 4) || '-' || substr(m.claimdate, 5, 2), '')");
        break;
    case Ledger::Grouping::Type:
        key = QStringLiteral("coalesce(nullif(m.fptype, ''), case when coalesce(m.fpcode, '') = "
                             "'' then %1 else %2 end)")
                  .arg(where.bind(Ledger::kDigitalTypeGroup), where.bind(Ledger::kOtherTypeGroup));
        break;
    case Ledger::Grouping::Department:
    case Ledger::Grouping::Category:
    case Ledger::Grouping::DepartmentCategory: {
        const QString none = where.bind(Ledger::kUnassignedGroup);
        const QString department =
            QStringLiteral("coalesce(nullif(i.department, ''), %1)").arg(none);
        const QString category = QStringLiteral("coalesce(nullif(i.category, ''), %1)").arg(none);
        key = grouping == Ledger::Grouping::Department ? department
              : grouping == Ledger::Grouping::Category
                  ? category
                  : QStringLiteral("%1 || %2 || %3")
                        .arg(department, where.bind(Ledger::kCrossing), category);
        break;
    }
    }
    const QString number = where.bind(QLatin1String(SearchWhere::kNumberPattern));
    const QByteArray statement =
        sql(QStringLiteral("select * from (select %1 as g, count(*) as n, coalesce(sum(case "
                           "when m.ttamount ~ %2 then cast(trim(m.ttamount) as double precision) "
                           "end), 0) as amount, count(*) filter (where m.ttamount is null or "
                           "m.ttamount !~ %2), count(*) filter (where s.state <> %5), "
                           "coalesce(sum(case when i.withtax ~ %2 then cast(trim(i.withtax) as "
                           "double precision) when coalesce(m.fpcode, '') = '' and m.ttamount ~ "
                           "%2 then cast(trim(m.ttamount) as double precision) end), 0), "
                           "count(*) filter (where (i.withtax is null or i.withtax !~ %2) and "
                           "(coalesce(m.fpcode, '') <> '' or m.ttamount is null or m.ttamount "
                           "!~ %2)) from FpMain m %3 where %4 group by g) groups order by "
                           "amount desc, g collate \"C\"")
                .arg(key, number, claimInfoJoin(false), where.clause(),
                     where.bind(Ledger::kStateNormal)));
    return onConnection([&](PgConnection& db) {
        std::vector<Ledger::SummaryRow> rows;
        for (const auto& r : db.exec(statement.constData(), where.texts()))
            rows.push_back({r[0], r[1].toLongLong(), r[2].toDouble(), r[3].toLongLong(),
                            r[4].toLongLong(), r[5].toDouble(), r[6].toLongLong()});
        return rows;
    });
}

void PostgresStore::searchRevoked(const Ledger::SearchCriteria& c,
                                  const std::function<void(const Ledger::SearchRow&)>& visit) const
{
    searchTable("FpRevoked", c, visit);
}

void PostgresStore::searchTable(const char* table, const Ledger::SearchCriteria& c,
                                const std::function<void(const Ledger::SearchRow&)>& visit) const
{
    const SearchWhere where(c, SearchWhere::Dialect::Postgres);
    const bool revoked = QLatin1String(table) != QLatin1String("FpMain");
    const QByteArray statement =
        sql(QStringLiteral("select m.fpcode, m.fpnum, m.ttamount, m.kpdate, m.claimant, "
                           "m.claimdate, m.chker, m.remark, i.claimno, i.unchecked, s.state, "
                           "i.department, i.category, m.fptype, i.beforetax, i.tax, i.withtax "
                           "from %1 m %2 "
                           "where %3 order by %4")
                .arg(QLatin1String(table), claimInfoJoin(revoked), where.clause(), where.order()));
    onConnection([&](PgConnection& db) {
        Ledger::SearchRow row;
        db.stream(statement.constData(), where.texts(), [&](const PgConnection::Row& r) {
            for (int i = 0; i < Ledger::kSearchColumns; ++i)
                row[static_cast<size_t>(i)] = i == 2 ? amount(r[2]) : textOrNull(r[i]);
            visit(row);
        });
    });
}

void PostgresStore::verify() const
{
    onConnection([](PgConnection& db) { db.exec("select 1 from FpMain limit 0"); });
}

Result<void> PostgresStore::backup(const QString& target, const Ledger::CopyControl& control) const
{
    return RegisterCopy(m_url, m_connectTimeout, m_statementTimeout).backup(target, control);
}
