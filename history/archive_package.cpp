#include "history/archive_package.h"

#include "capture/qr_payload.h"
#include "einvoice/invoice_file.h"
#include "history/text_table.h"
#include "history/xlsx_writer.h"
#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <zip.h>

#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <set>

const QStringList ArchivePackage::kIndexColumns = {
    QStringLiteral("登记号"),   QStringLiteral("发票类型"), QStringLiteral("发票代码"),
    QStringLiteral("发票号码"), QStringLiteral("金额"),     QStringLiteral("开票日期"),
    QStringLiteral("报销人"),   QStringLiteral("核验人"),   QStringLiteral("备注"),
    QStringLiteral("报销日期"), QStringLiteral("报销单号"), QStringLiteral("核验状态"),
    QStringLiteral("原件"),     QStringLiteral("大小"),     QStringLiteral("SHA-256")};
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
    bool amountColumn(int column) const override { return column == 4; }
};

const char* const kManifest = "manifest.json";
const char* const kManifestDigest = "manifest.sha256";
const char* const kIndex = "index.csv";
// Every member's time: the package's bytes depend on the register alone.
const time_t kMemberTime = 946684800; // 2000-01-01

// Index columns the verifier reads.
constexpr int kNumberColumn = 3;
constexpr int kFileColumn = 12;
constexpr int kSizeColumn = 13;
constexpr int kDigestColumn = 14;

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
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

QString csvField(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray csvLine(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << csvField(f);
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// The records of a CSV text (RFC 4180: quoted fields, doubled quotes).
std::vector<QStringList> csvRecords(const QString& text)
{
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            record << field;
            records.push_back(record);
            record.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty() || !record.isEmpty()) {
        record << field;
        records.push_back(record);
    }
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

// A member's size and SHA-256, read in pieces; nullopt where it cannot be read.
std::optional<std::pair<qint64, QString>> memberDigest(zip_t* z, zip_uint64_t index)
{
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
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
        hash.addData(piece.constData(), static_cast<int>(n));
        size += n;
    }
    zip_fclose(f);
    return std::make_pair(size, QString::fromLatin1(hash.result().toHex()));
}

} // namespace

Result<int> ArchivePackage::write(const Ledger& ledger, const Ledger::SearchCriteria& criteria,
                                  const Made& made, const QString& path,
                                  const Ledger::CopyControl& control)
{
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        return Result<int>::failure(path + QStringLiteral(": the folder does not exist"));
    // The originals wait in a folder beside the package until the ZIP is
    // written: one at a time in memory, however many there are.
    QTemporaryDir scratch(target.absolutePath() + QStringLiteral("/.kovira-archive-XXXXXX"));
    if (!scratch.isValid())
        return Result<int>::failure(path + QStringLiteral(": ") + scratch.errorString());
    struct Member
    {
        QString name;
        QString file; // in the scratch folder
        qint64 size = 0;
        QString sha256;
    };
    std::vector<Member> members;
    const auto keep = [&](const QString& name, const QByteArray& bytes) {
        const QString file = scratch.filePath(QString::number(members.size()));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            throw LedgerError(path + QStringLiteral(": ") + out.errorString());
        members.push_back({name, file, bytes.size(), hex(bytes)});
    };
    int claims = 0;
    double total = 0;
    try {
        std::vector<Ledger::ArchiveRow> rows;
        ledger.archiveRows(criteria, [&rows](const Ledger::ArchiveRow& r) { rows.push_back(r); });
        QByteArray index = "\xEF\xBB\xBF" + csvLine(kIndexColumns);
        QByteArray log =
            "\xEF\xBB\xBF" +
            csvLine({QStringLiteral("时间"), QStringLiteral("数据库用户"),
                     QStringLiteral("系统账户"), QStringLiteral("计算机"), QStringLiteral("操作"),
                     QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("原值"),
                     QStringLiteral("新值"), QStringLiteral("原因")});
        std::set<QString> names;
        IndexTable table; // the same rows as a workbook, every code and number a text cell
        for (size_t i = 0; i < rows.size(); ++i) {
            if (control.stopped())
                throw LedgerError(Ledger::kCopyCancelled);
            const Ledger::ArchiveRow& r = rows[i];
            QString file = kNoOriginal;
            QString size;
            QString digest;
            if (const auto original = ledger.findOriginal(r.code, r.number)) {
                QString extension = InvoiceFile::contentExtension(original->bytes);
                if (extension.isEmpty())
                    extension = QStringLiteral(".bin");
                file = namePart(r.claimDate) + QLatin1Char('/') + namePart(r.code) +
                       QLatin1Char('_') + namePart(r.number) + extension;
                if (!names.insert(file).second) // names made alike from unlike values
                    file.insert(file.size() - extension.size(), QLatin1Char('~') + r.id);
                keep(file, original->bytes);
                size = QString::number(original->bytes.size());
                digest = members.back().sha256;
            }
            const QStringList line{r.id,        r.type,      r.code,    r.number, r.amount,
                                   r.issueDate, r.claimant,  r.checker, r.remark, r.claimDate,
                                   r.claimNo,   r.unchecked, file,      size,     digest};
            index += csvLine(line);
            table.lines.push_back(line);
            for (const Ledger::LogEntry& e : ledger.logOf(r.code, r.number))
                log += csvLine({e.at, e.role, e.user, e.computer, e.action, e.fpcode, e.fpnum,
                                e.oldValues, e.newValues, e.reason});
            ++claims;
            bool number = false;
            const double amount = r.amount.toDouble(&number);
            if (number)
                total += amount;
            if (control.progress)
                control.progress(static_cast<int>(900 * (i + 1) / rows.size()));
        }
        QByteArray revoked =
            "\xEF\xBB\xBF" +
            csvLine(QStringList{QStringLiteral("发票代码"), QStringLiteral("发票号码"),
                                QStringLiteral("金额"), QStringLiteral("开票日期"),
                                QStringLiteral("报销人"), QStringLiteral("报销日期"),
                                QStringLiteral("核验人"), QStringLiteral("备注")});
        ledger.searchRevoked(criteria, [&revoked](const Ledger::SearchRow& r) {
            QStringList fields;
            for (int c = 0; c < 8; ++c)
                fields << display::text(r[static_cast<size_t>(c)], display::NullAs::Empty);
            revoked += csvLine(fields);
        });
        keep(QLatin1String(kIndex), index);
        const QString workbook = scratch.filePath(QStringLiteral("index.xlsx"));
        const Result<void> written =
            XlsxWriter::save(workbook, kIndexColumns, table, XlsxWriter::kSheetRows, kMemberTime);
        if (!written)
            throw LedgerError(written.error());
        QFile sheet(workbook);
        if (!sheet.open(QIODevice::ReadOnly))
            throw LedgerError(workbook + QStringLiteral(": ") + sheet.errorString());
        keep(QStringLiteral("index.xlsx"), sheet.readAll());
        keep(QStringLiteral("log.csv"), log);
        keep(QStringLiteral("revoked.csv"), revoked);
    } catch (const LedgerError& e) {
        return Result<int>::failure(e.message() == Ledger::kCopyCancelled ? e.message()
                                                                          : e.noticeText());
    }

    QJsonArray listed;
    std::vector<const Member*> sorted;
    sorted.reserve(members.size());
    for (const Member& m : members)
        sorted.push_back(&m);
    std::sort(sorted.begin(), sorted.end(),
              [](const Member* a, const Member* b) { return a->name < b->name; });
    for (const Member* m : sorted)
        listed.append(QJsonObject{{QStringLiteral("name"), m->name},
                                  {QStringLiteral("size"), m->size},
                                  {QStringLiteral("sha256"), m->sha256}});
    const QJsonObject manifest{{QStringLiteral("program"), QStringLiteral("kovira")},
                               {QStringLiteral("version"), made.version},
                               {QStringLiteral("register"), made.registerName},
                               {QStringLiteral("criteria"), made.criteria},
                               {QStringLiteral("made_at"), made.madeAt},
                               {QStringLiteral("made_by"), made.madeBy},
                               {QStringLiteral("claims"), claims},
                               {QStringLiteral("total"), QString::number(total, 'f', 2)},
                               {QStringLiteral("members"), listed}};
    const QByteArray manifestBytes = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    const QByteArray digestLine = hex(manifestBytes).toLatin1() + "  " + kManifest + "\n";

    // Written beside the target, renamed into place once whole.
    const QString part = scratch.filePath(QStringLiteral("package.zip"));
    int error = 0;
    zip_t* z = zip_open(part.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return Result<int>::failure(path + QStringLiteral(": cannot be written"));
    std::list<QByteArray> kept{manifestBytes, digestLine};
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
    for (const Member& m : members)
        added = added && add(m.name, zip_source_file(z, m.file.toLocal8Bit().constData(), 0, -1));
    added = added &&
            add(QLatin1String(kManifest),
                zip_source_buffer(z, kept.front().constData(),
                                  static_cast<zip_uint64_t>(kept.front().size()), 0)) &&
            add(QLatin1String(kManifestDigest),
                zip_source_buffer(z, kept.back().constData(),
                                  static_cast<zip_uint64_t>(kept.back().size()), 0));
    if (!added || control.stopped() || zip_close(z) != 0) {
        const QString why = control.stopped()
                                ? Ledger::kCopyCancelled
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
    if (records.empty() || records.front() != ArchivePackage::kIndexColumns)
        return {};
    records.erase(records.begin());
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
        const auto text = [](const StoredValue& v) {
            return display::text(v, display::NullAs::Empty);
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

QStringList ArchivePackage::verify(const QString& path, const InvoiceTypes& types)
{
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
    const QJsonObject manifest = QJsonDocument::fromJson(*manifestBytes).object();
    std::map<QString, std::pair<qint64, QString>> listed;
    const QJsonArray members = manifest.value(QStringLiteral("members")).toArray();
    for (const auto& v : members) {
        const QJsonObject m = v.toObject();
        listed[m.value(QStringLiteral("name")).toString()] = {
            static_cast<qint64>(m.value(QStringLiteral("size")).toDouble()),
            m.value(QStringLiteral("sha256")).toString()};
    }
    if (listed.empty())
        problems << QStringLiteral("manifest.json：没有列出任何文件");

    // Every member the manifest lists, as it says; nothing it does not list.
    for (const auto& [name, expected] : listed) {
        const zip_int64_t at = find(name);
        if (at < 0) {
            problems << QStringLiteral("%1：缺失").arg(name);
            continue;
        }
        const auto found = memberDigest(z.get(), zip_uint64_t(at));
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
    const zip_int64_t indexAt = find(QLatin1String(kIndex));
    const auto indexBytes =
        indexAt < 0 ? std::nullopt : memberBytes(z.get(), zip_uint64_t(indexAt), 512 << 20);
    if (!indexBytes)
        return problems << QStringLiteral("index.csv：缺失或无法读取");
    QString indexText = QString::fromUtf8(*indexBytes);
    if (indexText.startsWith(QChar(0xFEFF)))
        indexText.remove(0, 1);
    std::vector<QStringList> records = csvRecords(indexText);
    if (records.empty() || records.front() != kIndexColumns)
        return problems << QStringLiteral("index.csv：标题行不符");
    records.erase(records.begin());
    if (static_cast<int>(records.size()) != manifest.value(QStringLiteral("claims")).toInt())
        problems << QStringLiteral("index.csv：%1 行，清单写 %2 张")
                        .arg(records.size())
                        .arg(manifest.value(QStringLiteral("claims")).toInt());
    const InvoiceFile reader(QrPayload::rule(types));
    for (size_t row = 0; row < records.size(); ++row) {
        const QStringList& r = records[row];
        const QString where = QStringLiteral("index.csv 第 %1 行").arg(row + 2);
        if (r.size() != kIndexColumns.size()) {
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
        const zip_int64_t at = find(file);
        const auto bytes =
            at < 0 ? std::nullopt : memberBytes(z.get(), zip_uint64_t(at), InvoiceFile::kMaxBytes);
        if (!bytes)
            continue; // named above
        // Read with the program's own readers, from a file of its own.
        QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/kovira-verify-XXXXXX") +
                            QFileInfo(file).suffix().prepend(QLatin1Char('.')));
        if (!copy.open() || copy.write(*bytes) != bytes->size() || !copy.flush()) {
            problems << QStringLiteral("%1：无法写出临时文件").arg(file);
            continue;
        }
        const InvoiceFile::Read read = reader.read(copy.fileName());
        const auto payload = read ? QrPayload::parse(read->payload, types) : std::nullopt;
        if (!payload)
            problems << QStringLiteral("%1：不是可读的发票").arg(file);
        else if (payload->number != r[kNumberColumn])
            problems << QStringLiteral("%1：发票号码 %2，索引写 %3")
                            .arg(file, payload->number, r[kNumberColumn]);
    }
    return problems;
}
