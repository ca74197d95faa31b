#include "history/claim_actions.h"

#include "booking/voucher_export.h"
#include "capture/claim_save.h"
#include "einvoice/invoice_file.h"
#include "history/result_model.h"
#include "ledger/compact_date.h"
#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"
#include "ledger/plain_text.h"
#include "platform/action_runner.h"
#include "platform/file_write.h"
#include "platform/long_action.h"
#include "platform/notice.h"
#include "platform/operator_identity.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <optional>

namespace {

constexpr int kDoubtsListed = 10; // the doubtful claims a question names one by one

} // namespace

const QString ClaimActions::kVouchersTitle = QStringLiteral("导出凭证");
const QString ClaimActions::kNoOriginal = QStringLiteral("该发票没有保存原件");
const QString ClaimActions::kOriginalsFolder = QStringLiteral("kovira-originals-");

ClaimActions::ClaimActions(QWidget* window, Ledger ledger, UiSeams seams, CostLists costs)
    : m_window(window), m_ledger(std::move(ledger)), m_seams(std::move(seams)),
      m_costs(std::move(costs))
{
}

ClaimActions::~ClaimActions() = default;

void ClaimActions::tell(const QString& text) const
{
    m_seams.notice(QString::fromUtf8(platform::kInfoTitle), text);
}

void ClaimActions::removeLeftOriginals(const QDateTime& now)
{
    // Untouched for half a day: no window of a running copy still shows them.
    const QDateTime before = now.addSecs(-12 * 3600);
    QDir temp(QDir::tempPath());
    for (const QFileInfo& folder : temp.entryInfoList({kOriginalsFolder + QLatin1Char('*')},
                                                      QDir::Dirs | QDir::NoDotAndDotDot))
        if (folder.lastModified() < before)
            QDir(folder.absoluteFilePath()).removeRecursively(); // another user's stays
}

QString ClaimActions::safeFileName(const QString& name)
{
    // Either separator, whatever the system: the name came with a file from outside.
    QString last = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1).trimmed();
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return QStringLiteral("原件");
    return last;
}

QString ClaimActions::openedName(const QString& stored, const QString& extension)
{
    QString stem = QFileInfo(safeFileName(stored)).completeBaseName();
    if (stem.isEmpty())
        stem = QStringLiteral("原件");
    // Within the 255 bytes a file name may have, with room for the extension.
    while (stem.toUtf8().size() > 200)
        stem.chop(1);
    return stem + extension;
}

ClaimActions::Outcome ClaimActions::apply(const std::function<int()>& change,
                                          const QString& unchanged, const QString& done)
{
    try {
        if (change() == 0)
            return {false, unchanged};
    } catch (const LedgerError& e) {
        tell(e.noticeText());
        return {};
    }
    return {true, done};
}

ClaimActions::Outcome ClaimActions::revoke(const QString& code, const QString& number)
{
    const auto reason = m_seams.askText(
        m_window, {QStringLiteral("撤销报销"), QStringLiteral("撤销原因（必填）："), QString()});
    if (!reason)
        return {};
    if (reason->trimmed().isEmpty()) {
        tell(QStringLiteral("撤销报销需要填写原因"));
        return {};
    }
    if (!m_seams.notice(
            QString::fromUtf8(platform::kInfoTitle),
            QStringLiteral("确定撤销发票代码“%1”、发票号码“%2”的报销吗？").arg(code, number),
            platform::NoticeButtons::Doubt)) // 取消 the default: Enter revokes nothing
        return {};
    return apply([&] { return m_ledger.revokeClaim(code, number, *reason); },
                 QStringLiteral("该发票已不在报销记录中"), QStringLiteral("已撤销报销：") + number);
}

ClaimActions::Outcome ClaimActions::correct(const std::vector<ShownClaim>& claims)
{
    if (claims.empty())
        return {};
    // The names are typed; the department and category, where the settings
    // list any, are chosen from those lists (or none), so no typo is booked.
    struct Asked
    {
        QString label;
        int column;
        QStringList choices;
    };
    std::vector<Asked> fields = {{QStringLiteral("报销人："), 4, {}},
                                 {QStringLiteral("核验人："), 6, {}},
                                 {QStringLiteral("备注："), 7, {}}};
    if (!m_costs.departments.isEmpty())
        fields.push_back({Ledger::kDepartmentCaption + QStringLiteral("："),
                          ResultModel::kDepartmentColumn,
                          QStringList{QString()} + m_costs.departments});
    if (!m_costs.categories.empty())
        fields.push_back({Ledger::kCategoryCaption + QStringLiteral("："),
                          ResultModel::kCategoryColumn,
                          QStringList{QString()} + m_costs.categoryNames()});
    const auto padded = [](QStringList row) {
        while (row.size() < ResultModel::kColumns)
            row << QString();
        return row;
    };
    const QStringList first = padded(claims.front().row);
    // A booking the settings no longer list stays choosable as it is.
    for (Asked& f : fields)
        if (!f.choices.isEmpty() && !f.choices.contains(first[f.column]))
            f.choices << first[f.column];
    const QString title = claims.size() == 1
                              ? QStringLiteral("修改报销信息")
                              : QStringLiteral("修改报销信息（%1 张发票）").arg(claims.size());
    std::map<int, QString> changed; // column -> the answer, where it differs from the first's
    for (const auto& [label, column, choices] : fields) {
        const auto answer = m_seams.askText(m_window, {title, label, first[column], choices});
        if (answer && !choices.isEmpty() && !choices.contains(*answer)) {
            m_seams.notice(QStringLiteral("修改报销信息"),
                           QStringLiteral("%1不在设置所列之中：%2").arg(label.chopped(1), *answer));
            return {};
        }
        if (!answer)
            return {}; // cancelled: nothing changes
        if (plain_text::hasControlCharacter(*answer)) {
            m_seams.notice(QStringLiteral("修改报销信息"),
                           plain_text::controlCharacterNotice(label.chopped(1)));
            return {};
        }
        if (*answer != first[column] || claims.size() == 1)
            changed[column] = *answer;
    }
    std::vector<Ledger::Correction> corrections;
    for (const ShownClaim& c : claims) {
        QStringList row = padded(c.row);
        for (const auto& [column, answer] : changed)
            row[column] = answer;
        corrections.push_back(
            {c.code,
             c.number,
             {row[4], row[6], row[7], row[ResultModel::kDepartmentColumn].trimmed(),
              row[ResultModel::kCategoryColumn].trimmed()}});
    }
    // One claim's unknown total (or a fully digital one's unknown tax) may
    // be supplied now, as the form takes it for a new claim.
    if (claims.size() == 1 && !askMissingPaid(title, corrections.front()))
        return {};
    const QString done = claims.size() == 1
                             ? QStringLiteral("已修改报销信息：") + claims.front().number
                             : QStringLiteral("已修改报销信息：%1 张发票").arg(claims.size());
    return apply([&] { return m_ledger.correctClaims(corrections); },
                 QStringLiteral("报销信息没有变化"), done);
}

bool ClaimActions::askMissingPaid(const QString& title, Ledger::Correction& correction)
{
    Ledger::SearchCriteria one = Ledger::SearchCriteria::everything();
    one.code = correction.code;
    one.number = correction.number;
    std::optional<Ledger::SearchRow> stored;
    try {
        for (const Ledger::SearchRow& r : m_ledger.search(one))
            if (display::text(r[0], display::NullAs::Empty) == correction.code &&
                display::text(r[1], display::NullAs::Empty) == correction.number)
                stored = r;
    } catch (const LedgerError& e) {
        tell(e.noticeText());
        return false;
    }
    if (!stored)
        return true; // gone meanwhile: the correction says so
    const auto text = [&stored](int column) {
        return display::text((*stored)[static_cast<size_t>(column)], display::NullAs::Empty);
    };
    Ledger::Claim paid;
    paid.fpcode = correction.code;
    paid.fpnum = correction.number;
    paid.ttamount = text(2);
    paid.beforeTax = text(Ledger::kBeforeTaxColumn);
    paid.tax = text(Ledger::kTaxColumn);
    paid.withTax = text(Ledger::kWithTaxColumn);
    // A coded invoice's QR amount is before tax: its total is asked; a fully
    // digital one's is the total: its tax is.
    QString& missing = correction.code.isEmpty() ? paid.tax : paid.withTax;
    if (!missing.isEmpty())
        return true;
    const QString label =
        (correction.code.isEmpty() ? QStringLiteral("税额") : Ledger::kWithTaxCaption) +
        QStringLiteral("（未知，可留空）：");
    const auto answer = m_seams.askText(m_window, {title, label, QString(), {}});
    if (!answer)
        return false; // cancelled: nothing changes
    if (answer->trimmed().isEmpty())
        return true;
    missing = answer->trimmed();
    const Ledger::Claim completed = ClaimSave::withPaid(paid);
    if (const QString wrong = ClaimSave::paidRefusal(completed); !wrong.isEmpty()) {
        tell(wrong);
        return false;
    }
    correction.beforeTax =
        text(Ledger::kBeforeTaxColumn).isEmpty() ? completed.beforeTax : QString();
    correction.tax = text(Ledger::kTaxColumn).isEmpty() ? completed.tax : QString();
    correction.withTax = text(Ledger::kWithTaxColumn).isEmpty() ? completed.withTax : QString();
    return true;
}

QString ClaimActions::showLog(const QString& code, const QString& number)
{
    std::vector<Ledger::LogEntry> log;
    try {
        log = m_ledger.logOf(code, number);
    } catch (const LedgerError& e) {
        tell(e.noticeText());
        return {};
    }
    if (log.empty())
        return QStringLiteral("该发票没有操作记录");
    QStringList lines;
    for (const Ledger::LogEntry& e : log) {
        // On a server, the role that acted comes first: the account and
        // computer are what the program said.
        QString line = e.role.isEmpty()
                           ? QStringLiteral("%1  %2@%3  %4").arg(e.at, e.user, e.computer, e.action)
                           : QStringLiteral("%1  %2（%3@%4）  %5")
                                 .arg(e.at, e.role, e.user, e.computer, e.action);
        if (!e.oldValues.isEmpty())
            line += QStringLiteral("  原：") + e.oldValues;
        if (!e.newValues.isEmpty())
            line += QStringLiteral("  新：") + e.newValues;
        if (!e.reason.isEmpty())
            line += QStringLiteral("  原因：") + e.reason;
        lines << line;
    }
    m_seams.notice(QStringLiteral("操作记录"), lines.join(QLatin1Char('\n')));
    return {};
}

QString ClaimActions::viewOriginal(const QString& code, const QString& number)
{
    std::optional<Ledger::OriginalFile> original;
    try {
        original = m_ledger.findOriginal(code, number);
    } catch (const LedgerError& e) {
        tell(e.noticeText());
        return {};
    }
    if (!original)
        return kNoOriginal;
    if (!m_originals || !m_originals->isValid())
        m_originals = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                                      kOriginalsFolder + QStringLiteral("XXXXXX"));
    // A folder per opening, so two originals of the same name both open.
    const QString folder = m_originals->filePath(QString::number(++m_openedOriginals));
    QDir().mkpath(folder);
    // Named by what it holds, never by the name stored with it: a kept
    // "发票.pdf.bat" opens as what its bytes are, or not at all.
    const QString extension = InvoiceFile::contentExtension(original->bytes);
    if (extension.isEmpty()) {
        tell(QStringLiteral("原件不是可识别的电子发票文件，未打开：") +
             safeFileName(original->name));
        return {};
    }
    const QString path = folder + QLatin1Char('/') + openedName(original->name, extension);
    const Result<void> written = file_write::save(path, original->bytes);
    if (!written) {
        tell(QStringLiteral("无法写出原件：") + written.error());
        return {};
    }
    if (!m_seams.openFile(path)) {
        tell(QStringLiteral("没有可以打开原件的程序：") + path);
        return {};
    }
    return QStringLiteral("已打开原件：") + QFileInfo(path).fileName();
}

namespace {

// A claim whose latest check state is not 正常: not booked unasked.
bool doubtful(const Ledger::SearchRow& r)
{
    const QString state = Ledger::checkState(r);
    return !state.isEmpty() && state != Ledger::kStateNormal;
}

} // namespace

// What 导出凭证 reads beside the UI thread before it asks anything: the
// claims, the doubtful ones named, and the lines both ways the question may
// be answered (all claims; the sound ones only, where any are doubtful).
struct ClaimActions::VoucherDraft
{
    QStringList doubts;
    size_t claims = 0, sound = 0;
    std::optional<Result<std::vector<VoucherExport::Line>>> all, soundOnly;
};

void ClaimActions::exportVouchers(ActionRunner& runner, const Ledger::SearchCriteria& criteria,
                                  const std::function<void()>& ended)
{
    const QString title = kVouchersTitle;
    auto draft = std::make_shared<VoucherDraft>();
    const platform::OperatorIdentity who = platform::OperatorIdentity::ofThisSession();
    const QString maker = m_costs.maker.isEmpty() ? who.user : m_costs.maker;
    LongAction read{
        title, QStringLiteral("正在读取报销记录……"), QString(), 0,
        [ledger = m_ledger, costs = m_costs, criteria, maker,
         draft](const LongAction::Control&) -> QStringList {
            std::vector<Ledger::SearchRow> rows;
            try {
                rows = ledger.search(criteria);
            } catch (const LedgerError& e) {
                return {e.noticeText()};
            }
            draft->claims = rows.size();
            for (const Ledger::SearchRow& r : rows)
                if (doubtful(r))
                    draft->doubts << QStringLiteral("%1/%2 %3 %4")
                                         .arg(display::text(r[0], display::NullAs::Empty),
                                              display::text(r[1], display::NullAs::Empty),
                                              display::text(r[4], display::NullAs::Empty),
                                              Ledger::checkState(r));
            draft->all = VoucherExport::lines(rows, costs, maker);
            if (!draft->doubts.isEmpty()) {
                rows.erase(std::remove_if(rows.begin(), rows.end(), doubtful), rows.end());
                draft->soundOnly = VoucherExport::lines(rows, costs, maker);
            }
            draft->sound = rows.size();
            return {};
        }};
    const bool started =
        runner.start(std::move(read), [this, &runner, draft, ended](const QStringList& failed) {
            if (!failed.isEmpty() || !writeVouchers(runner, *draft, ended))
                ended();
        });
    if (!started)
        ended();
}

bool ClaimActions::writeVouchers(ActionRunner& runner, VoucherDraft& draft,
                                 const std::function<void()>& ended)
{
    const QString title = kVouchersTitle;
    bool all = true;
    if (!draft.doubts.isEmpty()) {
        QStringList shown = draft.doubts.mid(0, kDoubtsListed);
        if (draft.doubts.size() > kDoubtsListed)
            shown << QStringLiteral("……共 %1 张").arg(draft.doubts.size());
        all = m_seams.notice(
            title,
            QStringLiteral(
                "以下 %1 "
                "张发票的核验状态不是正常：\n%2\n是否也导出为凭证？（取消：不导出这些发票）")
                .arg(draft.doubts.size())
                .arg(shown.join(QLatin1Char('\n'))),
            platform::NoticeButtons::Doubt);
    }
    auto& made = all ? draft.all : draft.soundOnly;
    if (!made || !*made) {
        m_seams.notice(title, made ? made->error() : QStringLiteral("没有可导出为凭证的报销记录"));
        return false;
    }
    const auto path = m_seams.askSavePath(
        m_window,
        {title, paths::inWorkingFolder(QStringLiteral("凭证-") + compact_date::of(m_seams.today())),
         QStringLiteral("金蝶 KIS 凭证工作簿 (*.xlsx);;用友 U8 凭证文本 (*.txt)")});
    if (!path)
        return false;
    if (m_ledger.occupies(*path)) {
        m_seams.notice(title, QStringLiteral("导出凭证失败：") + Ledger::overwriteRefusal(*path));
        return false;
    }
    const bool u8 = path->endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
    const size_t invoices = all ? draft.claims : draft.sound;
    const int leftOut = all ? 0 : static_cast<int>(draft.doubts.size());
    auto lines = std::make_shared<std::vector<VoucherExport::Line>>(std::move(made->value()));
    LongAction write{
        title, QStringLiteral("正在写入凭证……"), QString(), 0,
        [lines, path = *path, u8, invoices, leftOut](const LongAction::Control&) -> QStringList {
            const Result<void> written = VoucherExport::write(
                path, u8 ? VoucherExport::Layout::U8 : VoucherExport::Layout::Kingdee, *lines);
            if (!written)
                return {QStringLiteral("导出凭证失败：") + written.error()};
            const int vouchers = lines->empty() ? 0 : lines->back().number;
            QStringList done{QStringLiteral("已导出 %1 张凭证（%2 张发票）至：%3")
                                 .arg(vouchers)
                                 .arg(invoices)
                                 .arg(path)};
            if (leftOut > 0)
                done << QStringLiteral("另有 %1 张核验状态不正常的发票未导出").arg(leftOut);
            return done;
        }};
    return runner.start(std::move(write), [ended](const QStringList&) { ended(); });
}
