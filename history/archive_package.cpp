#include "history/archive_package.h"

#include "einvoice/invoice_data.h"
#include "einvoice/invoice_file.h"
#include "invoice/invoice_types.h"
#include "invoice/qr_payload.h"
#include "kovira_version.h"
#include "ledger/archive_reader.h"
#include "ledger/compact_date.h"
#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"
#include "ledger/plain_text.h"
#include "ledger/sha256.h"
#include "platform/operator_identity.h"
#include "sheets/csv_records.h"
#include "sheets/text_table.h"
#include "sheets/xlsx_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>

const QStringList ArchivePackage::kIndexColumns = {
    QStringLiteral("登记号"),     QStringLiteral("发票类型"), QStringLiteral("发票代码"),
    QStringLiteral("发票号码"),   QStringLiteral("金额"),     QStringLiteral("开票日期"),
    QStringLiteral("报销人"),     QStringLiteral("核验人"),   QStringLiteral("备注"),
    QStringLiteral("报销日期"),   QStringLiteral("报销单号"), QStringLiteral("核验状态"),
    QStringLiteral("原件"),       QStringLiteral("大小"),     QStringLiteral("SHA-256"),
    QStringLiteral("不含税金额"), QStringLiteral("税额"),     Ledger::kWithTaxCaption};
const QString ArchivePackage::kNoOriginal = QStringLiteral("无原件");

namespace {

// The index's rows as a table for the workbook; the amounts as numbers.
class IndexTable final : public TextTable
{
public:
    std::vector<QStringList> lines;
    int rows() const override { return static_cast<int>(lines.size()); }
    int columns() const override { return static_cast<int>(ArchivePackage::kIndexColumns.size()); }
    QString text(int row, int column) const override
    {
        return lines[static_cast<size_t>(row)].value(column);
    }
    bool amountColumn(int column) const override;
};

const char* const kManifest = "manifest.json";
const char* const kManifestDigest = "manifest.sha256";
const char* const kIndex = "index.csv";
// Every member's time: the package's bytes depend on the register alone.
const time_t kMemberTime = 946684800; // 2000-01-01

// Index columns the verifier and the spreadsheets read.
constexpr int kIdColumn = 0;
constexpr int kNumberColumn = 3;
constexpr int kAmountColumn = 4;
constexpr int kDateColumn = 5;
constexpr int kFileColumn = 12;
constexpr int kSizeColumn = 13;
constexpr int kDigestColumn = 14;
constexpr int kBeforeTaxColumn = 15;
constexpr int kTaxColumn = 16;
constexpr int kWithTaxColumn = 17;

bool IndexTable::amountColumn(int column) const
{
    return column == kAmountColumn || column >= kBeforeTaxColumn;
}

// How many fields the rows of an index with this caption row have: all of
// them, or a former package's fifteen; 0 for a caption row of neither.
int indexWidth(const QStringList& captions)
{
    if (captions == ArchivePackage::kIndexColumns)
        return static_cast<int>(captions.size());
    if (captions == ArchivePackage::kIndexColumns.mid(0, ArchivePackage::kFormerIndexWidth))
        return ArchivePackage::kFormerIndexWidth;
    return 0;
}

QString hex(const QByteArray& bytes)
{
    return Sha256::of(bytes);
}

// A part of a member's name as the register holds it, kept to letters,
// digits, '-' and '_' (a hostile code or number names no other folder).
QString namePart(const QString& text)
{
    static const QRegularExpression other(QStringLiteral("[^0-9A-Za-z_-]"));
    QString part = text;
    part.replace(other, QStringLiteral("_"));
    return part.isEmpty() ? QStringLiteral("-") : part.left(64);
}

// A field that begins with one of these is read by a spreadsheet as a
// formula (an apostrophe: as a field written with one).
bool looksLikeFormula(const QString& text)
{
    return !text.isEmpty() && QStringLiteral("=+-@'").contains(text.front());
}

// A field quoted, on one line, and kept from being taken as a formula: an
// apostrophe before it, which csvRecords() takes away again.
QString csvField(const QString& text)
{
    QString quoted = plain_text::oneLine(text);
    if (looksLikeFormula(quoted))
        quoted.prepend(QLatin1Char('\''));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A CSV record, every field quoted but a plain number in one of
// `numberColumns`: a spreadsheet told to take quoted fields as text
// (LibreOffice's "Format quoted field as text") keeps every code and number
// with its leading zeros and all twenty digits, and the amounts as numbers.
QByteArray csvLine(const QStringList& fields, std::initializer_list<int> numberColumns = {})
{
    static const QRegularExpression plainNumber(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    QStringList written;
    for (int i = 0; i < fields.size(); ++i)
        written << (std::find(numberColumns.begin(), numberColumns.end(), i) !=
                                numberColumns.end() &&
                            plainNumber.match(fields[i]).hasMatch()
                        ? fields[i]
                        : csvField(fields[i]));
    return written.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// A field as it was before csvField() kept it from being a formula.
QString unguarded(const QString& field)
{
    return field.size() > 1 && field.front() == QLatin1Char('\'') && looksLikeFormula(field.mid(1))
               ? field.mid(1)
               : field;
}

// The records of a CSV text, each field as it was before csvField() kept
// it from being a formula.
std::vector<QStringList> csvRecords(const QString& text)
{
    std::vector<QStringList> records = csv_records::parse(text);
    for (QStringList& record : records)
        for (QString& field : record)
            field = unguarded(field);
    return records;
}

struct ArchiveCloser
{
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// A member's bytes; nullopt where it cannot be read.
std::optional<QByteArray> memberBytes(zip_t* z, zip_uint64_t index, qint64 limit)
{
    zip_stat_t st;
    if (zip_stat_index(z, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > static_cast<zip_uint64_t>(limit))
        return std::nullopt;
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f)
        return std::nullopt;
    QByteArray bytes(static_cast<int>(st.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    if (read != static_cast<zip_int64_t>(st.size))
        return std::nullopt;
    return bytes;
}

// A member's size and SHA-256, read in pieces and at most `limit` bytes and
// one more (so a member larger than it says is told without inflating it
// whole); nullopt where it cannot be read.
std::optional<std::pair<qint64, QString>> memberDigest(zip_t* z, zip_uint64_t index, qint64 limit)
{
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f)
        return std::nullopt;
    Sha256 hash;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    qint64 size = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f, piece.data(), static_cast<zip_uint64_t>(piece.size()));
        if (n < 0) {
            zip_fclose(f);
            return std::nullopt;
        }
        if (n == 0)
            break;
        hash.add(piece.constData(), n);
        size += n;
        if (size > limit)
            break;
    }
    zip_fclose(f);
    return std::make_pair(size, hash.hex());
}

// The share of the progress given to listing the claims; the rest is the ZIP's.
constexpr int kListedPermille = 200;

const QString kChangedMeanwhile = QStringLiteral("：原件与登记的 SHA-256 不符，未写出归档包");

// An original served to libzip from the register while the ZIP is written,
// in pieces, so that none waits whole in memory or on disk. It must be the
// file the index lists: one changed since, or whose bytes no longer match
// the digest kept with it, fails the export instead of contradicting it.
struct OriginalSource
{
    ArchiveReader* reader;
    QString* failure;
    QString name;
    qint64 fileId;
    qint64 size;
    QString sha256;
    std::unique_ptr<Sha256> hash{};
    qint64 offset = 0;
    zip_error_t error{};

    zip_int64_t fail(const QString& why)
    {
        *failure = why;
        zip_error_set(&error, ZIP_ER_READ, 0);
        return -1;
    }
};

zip_int64_t serveOriginal(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* s = static_cast<OriginalSource*>(state);
    try {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            if (s->reader->open(s->fileId) != s->size)
                return s->fail(s->name + kChangedMeanwhile);
            s->hash = std::make_unique<Sha256>();
            s->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const qint64 n = s->reader->read(static_cast<char*>(data), static_cast<qint64>(length));
            s->hash->add(static_cast<const char*>(data), n);
            s->offset += n;
            if ((n == 0 && s->offset < s->size) ||
                (s->offset == s->size && n > 0 && s->hash->hex() != s->sha256))
                return s->fail(s->name + kChangedMeanwhile);
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            s->reader->close();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->size = static_cast<zip_uint64_t>(s->size);
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, length);
        case ZIP_SOURCE_FREE:
            return 0; // the state belongs to the export
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_INVAL, 0);
            return -1;
        }
    } catch (const LedgerError& e) {
        return s->fail(e.noticeText());
    }
}

// The digest of an original kept before digests were, read through once.
QString readDigest(ArchiveReader& reader, qint64 fileId)
{
    reader.open(fileId);
    Sha256 hash;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    while (const qint64 n = reader.read(piece.data(), piece.size()))
        hash.add(piece.constData(), n);
    reader.close();
    return hash.hex();
}

} // namespace

ArchivePackage::Made ArchivePackage::made(const Ledger& ledger, const QString& criteria)
{
    const platform::OperatorIdentity who = platform::OperatorIdentity::ofThisSession();
    return {QString::fromLatin1(kovira::kVersion), ledger.displayName(), criteria,
            ledger.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            who.user + QLatin1Char('@') + who.computer};
}

LongAction ArchivePackage::exportAction(const Ledger& ledger,
                                        const Ledger::SearchCriteria& criteria,
                                        const QString& criteriaText, const QString& path)
{
    const QString title = QStringLiteral("归档导出");
    return {title, QStringLiteral("正在导出归档包 %1").arg(path), QStringLiteral("取消"), 1000,
            [ledger, criteria, made = made(ledger, criteriaText), path,
             title](const LongAction::Control& control) {
                const Result<int> done =
                    write(ledger, criteria, made, path, {control.progress, control.stop});
                if (done)
                    return QStringList{
                        QStringLiteral("已导出归档包 %1：%2 张报销记录").arg(path).arg(*done)};
                if (done.error() == Ledger::kCopyCancelled)
                    return QStringList{QStringLiteral("归档导出已取消，未写入任何文件")};
                return QStringList{title + QStringLiteral("失败：") + done.error()};
            }};
}

LongAction ArchivePackage::verifyAction(const QString& path)
{
    return {QStringLiteral("归档校验"), QStringLiteral("正在校验归档包 %1").arg(path), QString(), 0,
            [path](const LongAction::Control&) {
                const QStringList problems = verify(path);
                if (problems.isEmpty())
                    return QStringList{QStringLiteral("归档包 %1 校验通过：每个文件的摘要、索引与"
                                                      "原件均相符")
                                           .arg(path)};
                // At most 40 lines in the notice; kovira-archive verify lists them all.
                QStringList lines{QStringLiteral("归档包 %1 校验未通过：").arg(path)};
                lines << problems.mid(0, 40);
                if (problems.size() > 40)
                    lines << QStringLiteral("……共 %1 项").arg(problems.size());
                return lines;
            }};
}

Result<int> ArchivePackage::write(const Ledger& ledger, const Ledger::SearchCriteria& criteria,
                                  const Made& made, const QString& path,
                                  const Ledger::CopyControl& control)
{
    const QFileInfo target(path);
    if (ledger.occupies(path))
        return Result<int>::failure(Ledger::overwriteRefusal(path));
    if (!target.absoluteDir().exists())
        return Result<int>::failure(path + QStringLiteral(": the folder does not exist"));
    // The package is written beside the target and renamed into place once whole.
    QTemporaryDir scratch(target.absolutePath() + QStringLiteral("/.kovira-archive-XXXXXX"));
    if (!scratch.isValid())
        return Result<int>::failure(path + QStringLiteral(": ") + scratch.errorString());
    // The index is made from what the register lists of each original (its
    // first bytes, size and digest); the originals themselves are read as the
    // ZIP is written (OriginalSource). The lists are small and wait in memory.
    std::unique_ptr<ArchiveReader> reader;
    std::vector<std::unique_ptr<OriginalSource>> originals;
    QString failure;
    std::list<std::pair<QString, QByteArray>> listsBytes;
    int claims = 0;
    double total = 0;
    std::map<QString, std::pair<qint64, QString>> listed; // name -> size, SHA-256
    try {
        std::vector<Ledger::ArchiveRow> rows;
        ledger.archiveRows(criteria, [&rows](const Ledger::ArchiveRow& r) { rows.push_back(r); });
        reader = ledger.archiveReader();
        QByteArray index = "\xEF\xBB\xBF" + csvLine(kIndexColumns);
        QByteArray log =
            "\xEF\xBB\xBF" +
            csvLine({QStringLiteral("时间"), QStringLiteral("数据库用户"),
                     QStringLiteral("系统账户"), QStringLiteral("计算机"), QStringLiteral("操作"),
                     QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("原值"),
                     QStringLiteral("新值"), QStringLiteral("原因")});
        // An invoice's log once, whether it stands claimed or was revoked.
        std::set<QString> logged;
        const auto logLine = [](const Ledger::LogEntry& e) {
            return csvLine({e.at, e.role, e.user, e.computer, e.action, e.fpcode, e.fpnum,
                            e.oldValues, e.newValues, e.reason});
        };
        IndexTable table; // the same rows as a workbook, every code and number a text cell
        for (size_t i = 0; i < rows.size(); ++i) {
            if (control.stopped())
                throw LedgerError(Ledger::kCopyCancelled);
            const Ledger::ArchiveRow& r = rows[i];
            QString file = kNoOriginal;
            QString size;
            QString digest;
            if (const auto original = reader->original(r.code, r.number)) {
                QString extension = InvoiceFile::contentExtension(original->head);
                if (extension.isEmpty())
                    extension = QStringLiteral(".bin");
                file = namePart(r.claimDate) + QLatin1Char('/') + namePart(r.code) +
                       QLatin1Char('_') + namePart(r.number) + extension;
                if (listed.count(file) != 0) // names made alike from unlike values
                    file.insert(file.size() - extension.size(), QLatin1Char('~') + r.id);
                digest = original->sha256.isEmpty() ? readDigest(*reader, original->fileId)
                                                    : original->sha256;
                size = QString::number(original->size);
                listed[file] = {original->size, digest};
                originals.push_back(std::make_unique<OriginalSource>(OriginalSource{
                    reader.get(), &failure, file, original->fileId, original->size, digest}));
            }
            const QStringList line{r.id,        r.type,       r.code,    r.number, r.amount,
                                   r.issueDate, r.claimant,   r.checker, r.remark, r.claimDate,
                                   r.claimNo,   r.checkState, file,      size,     digest,
                                   r.beforeTax, r.tax,        r.withTax};
            index += csvLine(line, {kIdColumn, kAmountColumn, kSizeColumn, kBeforeTaxColumn,
                                    kTaxColumn, kWithTaxColumn});
            table.lines.push_back(line);
            logged.insert(r.code + QLatin1Char('/') + r.number);
            for (const Ledger::LogEntry& e : reader->logOf(r.code, r.number))
                log += logLine(e);
            ++claims;
            bool number = false;
            const double amount = r.amount.toDouble(&number);
            if (number)
                total += amount;
            if (control.progress)
                control.progress(static_cast<int>(kListedPermille * (i + 1) / rows.size()));
        }
        QByteArray revoked =
            "\xEF\xBB\xBF" +
            csvLine(QStringList{
                QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("金额"),
                QStringLiteral("开票日期"), QStringLiteral("报销人"), QStringLiteral("报销日期"),
                QStringLiteral("核验人"), QStringLiteral("备注"), QStringLiteral("撤销时间"),
                QStringLiteral("撤销人"), QStringLiteral("计算机"), QStringLiteral("撤销原因"),
                QStringLiteral("报销单号"), QStringLiteral("核验状态"), Ledger::kDepartmentCaption,
                Ledger::kCategoryCaption});
        // Each revoked claim with when, by whom and why, from its log, and
        // its log rows in log.csv as a standing claim's are.
        ledger.searchRevoked(criteria, [&](const Ledger::SearchRow& r) {
            QStringList fields;
            for (int c = 0; c < 8; ++c)
                fields << display::text(r[static_cast<size_t>(c)], display::NullAs::Empty);
            const std::vector<Ledger::LogEntry> entries = reader->logOf(fields[0], fields[1]);
            const auto revocation =
                std::find_if(entries.rbegin(), entries.rend(), [](const Ledger::LogEntry& e) {
                    return e.action == Ledger::kRevokeAction;
                });
            if (revocation != entries.rend())
                fields << revocation->at
                       << (revocation->role.isEmpty() ? revocation->user
                                                      : revocation->role + QStringLiteral("（") +
                                                            revocation->user + QStringLiteral("）"))
                       << revocation->computer << revocation->reason;
            else
                fields << QString() << QString() << QString() << QString();
            // The booking the claim had, kept with it.
            for (const int c : {Ledger::kClaimNoColumn, Ledger::kUncheckedColumn,
                                Ledger::kDepartmentColumn, Ledger::kCategoryColumn})
                fields << display::text(r[static_cast<size_t>(c)], display::NullAs::Empty);
            revoked += csvLine(fields, {2});
            if (logged.insert(fields[0] + QLatin1Char('/') + fields[1]).second)
                for (const Ledger::LogEntry& e : entries)
                    log += logLine(e);
        });
        // What the platform's list kept in the register says of the
        // package's invoices, standing claims and revoked ones.
        QByteArray listedCsv =
            "\xEF\xBB\xBF" +
            csvLine({QStringLiteral("发票代码"), QStringLiteral("发票号码"),
                     QStringLiteral("开票日期"), QStringLiteral("销方识别号"),
                     QStringLiteral("销方名称"), QStringLiteral("购方识别号"),
                     QStringLiteral("金额"), QStringLiteral("税额"), Ledger::kWithTaxCaption,
                     QStringLiteral("发票状态"), QStringLiteral("发票风险等级"),
                     QStringLiteral("入账状态"), QStringLiteral("导入时间")});
        ledger.listed(QString(), QString(), [&](const ListedInvoice& i) {
            if (logged.count(i.key()) != 0)
                listedCsv += csvLine({i.code, i.number, i.issueDate, i.sellerTaxnum, i.sellerName,
                                      i.buyerTaxnum, i.amount, i.tax, i.total, i.status, i.risk,
                                      i.booking, i.importedAt},
                                     {6, 7, 8});
        });
        const QString workbook = scratch.filePath(QStringLiteral("index.xlsx"));
        const Result<void> written =
            XlsxWriter::save(workbook, kIndexColumns, table, XlsxWriter::kSheetRows, kMemberTime);
        if (!written)
            throw LedgerError(written.error());
        QFile sheet(workbook);
        if (!sheet.open(QIODevice::ReadOnly))
            throw LedgerError(workbook + QStringLiteral(": ") + sheet.errorString());
        listsBytes = {{QLatin1String(kIndex), index},
                      {QStringLiteral("index.xlsx"), sheet.readAll()},
                      {QStringLiteral("log.csv"), log},
                      {QStringLiteral("revoked.csv"), revoked},
                      {QStringLiteral("list.csv"), listedCsv}};
    } catch (const LedgerError& e) {
        return Result<int>::failure(e.message() == Ledger::kCopyCancelled ? e.message()
                                                                          : e.noticeText());
    }
    for (const auto& [name, bytes] : listsBytes)
        listed[name] = {bytes.size(), hex(bytes)};

    QJsonArray members;
    for (const auto& [name, sized] : listed) // in name order
        members.append(QJsonObject{{QStringLiteral("name"), name},
                                   {QStringLiteral("size"), sized.first},
                                   {QStringLiteral("sha256"), sized.second}});
    const QJsonObject manifest{{QStringLiteral("program"), QStringLiteral("kovira")},
                               {QStringLiteral("version"), made.version},
                               {QStringLiteral("register"), made.registerName},
                               {QStringLiteral("criteria"), made.criteria},
                               {QStringLiteral("made_at"), made.madeAt},
                               {QStringLiteral("made_by"), made.madeBy},
                               {QStringLiteral("claims"), claims},
                               {QStringLiteral("total"), QString::number(total, 'f', 2)},
                               {QStringLiteral("members"), members}};
    const QByteArray manifestBytes = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    listsBytes.emplace_back(QLatin1String(kManifest), manifestBytes);
    listsBytes.emplace_back(QLatin1String(kManifestDigest),
                            hex(manifestBytes).toLatin1() + "  " + kManifest + "\n");

    const QString part = scratch.filePath(QStringLiteral("package.zip"));
    int error = 0;
    zip_t* z = zip_open(part.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return Result<int>::failure(path + QStringLiteral(": cannot be written"));
    const auto add = [z](const QString& name, zip_source_t* source) {
        const zip_int64_t i = source ? zip_file_add(z, name.toUtf8().constData(), source,
                                                    ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE)
                                     : -1;
        if (i < 0) {
            zip_source_free(source);
            return false;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(i), kMemberTime, 0);
        return true;
    };
    bool added = true;
    for (const auto& source : originals)
        added = added && add(source->name, zip_source_function(z, serveOriginal, source.get()));
    for (const auto& [name, bytes] : listsBytes)
        added = added && add(name, zip_source_buffer(z, bytes.constData(),
                                                     static_cast<zip_uint64_t>(bytes.size()), 0));
    zip_register_progress_callback_with_state(
        z, 0.001,
        [](zip_t*, double done, void* state) {
            const auto* c = static_cast<const Ledger::CopyControl*>(state);
            if (c->progress)
                c->progress(kListedPermille + static_cast<int>((1000 - kListedPermille) * done));
        },
        nullptr, const_cast<Ledger::CopyControl*>(&control));
    zip_register_cancel_callback_with_state(
        z,
        [](zip_t*, void* state) {
            return static_cast<const Ledger::CopyControl*>(state)->stopped() ? 1 : 0;
        },
        nullptr, const_cast<Ledger::CopyControl*>(&control));
    if (!added || zip_close(z) != 0) {
        const QString why = control.stopped() ? Ledger::kCopyCancelled
                            : !failure.isEmpty()
                                ? failure
                                : path + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        return Result<int>::failure(why);
    }
    std::error_code renamed;
    std::filesystem::rename(std::filesystem::path(part.toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()),
                            renamed);
    if (renamed)
        return Result<int>::failure(path + QStringLiteral(": ") +
                                    QString::fromLocal8Bit(renamed.message().c_str()));
    if (control.progress)
        control.progress(1000);
    return Result<int>::success(claims);
}

namespace {

// The index's records, caption row removed; empty where it cannot be read.
std::vector<QStringList> indexRecords(zip_t* z)
{
    const zip_int64_t at = zip_name_locate(z, kIndex, 0);
    const auto bytes = at < 0 ? std::nullopt : memberBytes(z, zip_uint64_t(at), 512 << 20);
    if (!bytes)
        return {};
    QString text = QString::fromUtf8(*bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    std::vector<QStringList> records = csvRecords(text);
    const int width = records.empty() ? 0 : indexWidth(records.front());
    if (width == 0)
        return {};
    records.erase(records.begin());
    // A former package's rows read as rows without the amounts paid.
    for (QStringList& r : records)
        if (r.size() == width)
            while (r.size() < ArchivePackage::kIndexColumns.size())
                r << QString();
    return records;
}

} // namespace

QStringList ArchivePackage::compare(const QString& path, const Ledger& ledger)
{
    int error = 0;
    Archive z(zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error));
    if (!z)
        return {QStringLiteral("%1：不是可读的 ZIP 文件").arg(path)};
    const std::vector<QStringList> records = indexRecords(z.get());
    if (records.empty())
        return {QStringLiteral("index.csv：缺失或无法读取")};
    QStringList differences;
    for (const QStringList& r : records) {
        if (r.size() != kIndexColumns.size())
            continue; // verify() names it
        const QString& code = r[2];
        const QString& number = r[kNumberColumn];
        const QString invoice =
            (code.isEmpty() ? QStringLiteral("-") : code) + QLatin1Char('/') + number;
        const auto claims = ledger.findClaimByInvoice(code, number);
        if (claims.empty()) {
            differences << invoice + QStringLiteral("：登记库中已无此报销（已撤销）");
            continue;
        }
        // As the index writes it: on one line.
        const auto text = [](const StoredValue& v) {
            return plain_text::oneLine(display::text(v, display::NullAs::Empty));
        };
        const Ledger::ClaimRecord& now = claims.front();
        if (text(now.claimant) != r[6] || text(now.chker) != r[7] || text(now.remark) != r[8])
            differences << invoice +
                               QStringLiteral("：报销信息已修改（现为 报销人 %1，核验人 %2，"
                                              "备注 %3）")
                                   .arg(text(now.claimant), text(now.chker), text(now.remark));
        std::optional<Ledger::OriginalFile> original;
        try {
            original = ledger.findOriginal(code, number);
        } catch (const LedgerError& e) {
            differences << invoice + QStringLiteral("：") + e.message();
            continue;
        }
        const bool packed = r[kFileColumn] != kNoOriginal;
        if (original && !packed)
            differences << invoice + QStringLiteral("：登记库保存了原件，归档包没有");
        else if (!original && packed)
            differences << invoice + QStringLiteral("：归档包有原件，登记库没有");
        else if (original && original->sha256() != r[kDigestColumn])
            differences << invoice + QStringLiteral("：原件与登记库保存的不同");
    }
    return differences;
}

namespace {

// The package's own lists beside the originals.
bool isPackageList(const QString& name)
{
    return name == QLatin1String(kIndex) || name == QLatin1String("index.xlsx") ||
           name == QLatin1String("log.csv") || name == QLatin1String("revoked.csv") ||
           name == QLatin1String("list.csv");
}

// What a member is when it is no plain file: a symbolic link, or a folder
// entry that holds data; empty for a plain file.
QString oddEntry(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000)
        return QStringLiteral("是符号链接，不是文件");
    zip_stat_t st;
    const QString name = QString::fromUtf8(zip_get_name(z, index, 0));
    if (name.endsWith(QLatin1Char('/')) && zip_stat_index(z, index, 0, &st) == 0 &&
        (st.valid & ZIP_STAT_SIZE) && st.size > 0)
        return QStringLiteral("是带有内容的文件夹条目");
    return QString();
}

// Where an index row says other than the invoice its original holds: the
// number, the issue date, the amount (to the cent).
QString rowDiffers(const QrPayload& invoice, const QStringList& row)
{
    if (invoice.number != row[kNumberColumn])
        return QStringLiteral("发票号码 %1，索引写 %2").arg(invoice.number, row[kNumberColumn]);
    if (compact_date::shown(invoice.issueDate) != compact_date::shown(row[kDateColumn]))
        return QStringLiteral("开票日期 %1，索引写 %2").arg(invoice.issueDate, row[kDateColumn]);
    if (InvoiceData::difference(invoice.amount, row[kAmountColumn]) != QLatin1String("0.00"))
        return QStringLiteral("金额 %1，索引写 %2").arg(invoice.amount, row[kAmountColumn]);
    return QString();
}

} // namespace

QStringList ArchivePackage::verify(const QString& path)
{
    const InvoiceTypes types = InvoiceTypes::all();
    int error = 0;
    Archive z(zip_open(path.toUtf8().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!z)
        return {QStringLiteral("%1：不是可读的 ZIP 文件").arg(path)};
    QStringList problems;
    const auto find = [&z](const QString& name) {
        return zip_name_locate(z.get(), name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    };
    const zip_int64_t manifestAt = find(QLatin1String(kManifest));
    const zip_int64_t digestAt = find(QLatin1String(kManifestDigest));
    if (manifestAt < 0 || digestAt < 0)
        return {QStringLiteral("%1：缺少 manifest.json 或 manifest.sha256").arg(path)};
    const auto manifestBytes = memberBytes(z.get(), zip_uint64_t(manifestAt), 64 << 20);
    const auto digestBytes = memberBytes(z.get(), zip_uint64_t(digestAt), 4096);
    if (!manifestBytes || !digestBytes)
        return {QStringLiteral("manifest.json：无法读取")};
    if (QString::fromLatin1(*digestBytes).section(QLatin1Char(' '), 0, 0).trimmed() !=
        hex(*manifestBytes))
        problems << QStringLiteral("manifest.json：SHA-256 与 manifest.sha256 不符");
    // Read with nlohmann/json: Qt 5's parser leaks on some hostile manifests
    // (a key given twice, found by fuzzing).
    const nlohmann::json parsed =
        nlohmann::json::parse(manifestBytes->begin(), manifestBytes->end(), nullptr, false);
    const nlohmann::json manifest = parsed.is_object() ? parsed : nlohmann::json::object();
    const auto textOf = [](const nlohmann::json& o, const char* key) {
        const auto v = o.find(key);
        return v != o.end() && v->is_string() ? QString::fromStdString(v->get<std::string>())
                                              : QString();
    };
    const auto integerOf = [](const nlohmann::json& o, const char* key) -> qint64 {
        const auto v = o.find(key);
        return v != o.end() && v->is_number_integer() ? v->get<qint64>() : -1;
    };
    std::map<QString, std::pair<qint64, QString>> listed;
    if (const auto members = manifest.find("members");
        members != manifest.end() && members->is_array())
        for (const nlohmann::json& m : *members)
            if (m.is_object())
                listed[textOf(m, "name")] = {integerOf(m, "size"), textOf(m, "sha256")};
    const qint64 claimsListed = integerOf(manifest, "claims");
    if (listed.empty())
        problems << QStringLiteral("manifest.json：没有列出任何文件");

    // The index first: each original is read once, for its digest and as the
    // invoice its row names.
    // Bounded by the size the manifest gives it: an index that inflates past
    // it is not read.
    const zip_int64_t indexAt = find(QLatin1String(kIndex));
    const auto indexListed = listed.find(QLatin1String(kIndex));
    const qint64 indexLimit =
        indexListed == listed.end() ? 0 : std::min<qint64>(indexListed->second.first, 512 << 20);
    const auto indexBytes =
        indexAt < 0 ? std::nullopt : memberBytes(z.get(), zip_uint64_t(indexAt), indexLimit);
    std::vector<QStringList> records;
    if (indexBytes) {
        QString indexText = QString::fromUtf8(*indexBytes);
        if (indexText.startsWith(QChar(0xFEFF)))
            indexText.remove(0, 1);
        records = csvRecords(indexText);
    }
    const int width = records.empty() ? 0 : indexWidth(records.front());
    const bool indexReadable = width != 0;
    if (indexReadable)
        records.erase(records.begin());
    std::map<QString, size_t> rowOf;   // original -> its index row
    std::map<QString, int> rowsNaming; // original -> how many rows name it
    for (size_t row = 0; indexReadable && row < records.size(); ++row)
        if (records[row].size() == width && records[row][kFileColumn] != kNoOriginal) {
            rowOf.emplace(records[row][kFileColumn], row);
            ++rowsNaming[records[row][kFileColumn]];
        }
    for (const auto& [file, rows] : rowsNaming)
        if (rows > 1)
            problems << QStringLiteral("%1：%2 行索引都以它为原件").arg(file).arg(rows);

    // Every member the manifest lists, as it says; nothing it does not list.
    const InvoiceFile reader(QrPayload::rule(types));
    std::map<size_t, QString> invoiceProblems; // by index row
    for (const auto& [name, expected] : listed) {
        const zip_int64_t at = find(name);
        if (at < 0) {
            problems << QStringLiteral("%1：缺失").arg(name);
            continue;
        }
        if (const QString kind = oddEntry(z.get(), zip_uint64_t(at)); !kind.isEmpty())
            problems << QStringLiteral("%1：%2").arg(name, kind);
        const auto row = rowOf.find(name);
        if (row == rowOf.end() && !isPackageList(name))
            problems << QStringLiteral("%1：不是任何索引行的原件").arg(name);
        std::optional<std::pair<qint64, QString>> found;
        if (row != rowOf.end() && expected.first > InvoiceFile::kMaxBytes) {
            invoiceProblems[row->second] = QStringLiteral("%1：超过 %2 MB，不能作为发票读取")
                                               .arg(name)
                                               .arg(InvoiceFile::kMaxBytes / (1024 * 1024));
            found = memberDigest(z.get(), zip_uint64_t(at), expected.first);
        } else if (row != rowOf.end()) {
            if (auto bytes =
                    memberBytes(z.get(), zip_uint64_t(at), std::max<qint64>(expected.first, 0))) {
                found = std::make_pair(static_cast<qint64>(bytes->size()), hex(*bytes));
                const InvoiceFile::Read read =
                    reader.readBytes(name, std::move(*bytes), InvoiceFile::Control());
                const auto payload = read ? QrPayload::parse(read->payload, types) : std::nullopt;
                const QStringList& r = records[row->second];
                if (!payload)
                    invoiceProblems[row->second] = QStringLiteral("%1：不是可读的发票").arg(name);
                else if (const QString differs = rowDiffers(*payload, r); !differs.isEmpty())
                    invoiceProblems[row->second] = name + QStringLiteral("：") + differs;
            }
        } else {
            found = memberDigest(z.get(), zip_uint64_t(at), std::max<qint64>(expected.first, 0));
        }
        if (!found)
            problems << QStringLiteral("%1：无法读取").arg(name);
        else if (found->first != expected.first)
            problems << QStringLiteral("%1：大小不符（清单 %2，实际 %3）")
                            .arg(name)
                            .arg(expected.first)
                            .arg(found->first);
        else if (found->second != expected.second)
            problems << QStringLiteral("%1：SHA-256 不符").arg(name);
    }
    const zip_int64_t entries = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z.get(), zip_uint64_t(i), 0));
        if (name != QLatin1String(kManifest) && name != QLatin1String(kManifestDigest) &&
            !listed.count(name))
            problems << QStringLiteral("%1：清单中没有此文件").arg(name);
    }

    // The index and the originals agree, and each original is the invoice its row names.
    if (!indexBytes)
        return problems << QStringLiteral("index.csv：缺失或无法读取");
    if (!indexReadable)
        return problems << QStringLiteral("index.csv：标题行不符");
    if (static_cast<qint64>(records.size()) != claimsListed)
        problems << QStringLiteral("index.csv：%1 行，清单写 %2 张")
                        .arg(records.size())
                        .arg(claimsListed);
    double indexTotal = 0;
    for (const QStringList& r : records)
        if (r.size() == width)
            indexTotal += r[kAmountColumn].toDouble();
    if (const QString totalListed = textOf(manifest, "total");
        totalListed != QString::number(indexTotal, 'f', 2))
        problems << QStringLiteral("index.csv：金额合计 %1，清单写 %2")
                        .arg(QString::number(indexTotal, 'f', 2), totalListed);
    for (size_t row = 0; row < records.size(); ++row) {
        const QStringList& r = records[row];
        const QString where = QStringLiteral("index.csv 第 %1 行").arg(row + 2);
        if (r.size() != width) {
            problems << where + QStringLiteral("：列数不符");
            continue;
        }
        const QString& file = r[kFileColumn];
        if (file == kNoOriginal)
            continue;
        const auto it = listed.find(file);
        if (it == listed.end()) {
            problems << QStringLiteral("%1：原件 %2 不在清单中").arg(where, file);
            continue;
        }
        if (r[kSizeColumn] != QString::number(it->second.first) ||
            r[kDigestColumn] != it->second.second) {
            problems << QStringLiteral("%1：%2 的大小或 SHA-256 与清单不符").arg(where, file);
            continue;
        }
        if (const auto problem = invoiceProblems.find(row); problem != invoiceProblems.end())
            problems << problem->second;
    }
    return problems;
}
