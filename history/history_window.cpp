#include "history/history_window.h"

#include "booking/voucher_export.h"
#include "check/recheck_run.h"
#include "einvoice/invoice_file.h"
#include "history/amount_range.h"
#include "history/archive_package.h"
#include "history/result_model.h"
#include "history/summary_window.h"
#include "ledger/compact_date.h"
#include "ledger/ledger_error.h"
#include "ledger/plain_text.h"
#include "platform/file_write.h"
#include "platform/on_screen.h"
#include "platform/operator_identity.h"
#include "platform/paths.h"
#include "platform/progress_box.h"
#include "sheets/print_preview.h"
#include "sheets/print_sheet.h"
#include "sheets/workbook_export.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

// The size the window is laid out for, and its smallest.
const QSize kDesigned(1100, 530);

const QDate kFirstDay(2020, 1, 1);

QString criterion(const QLineEdit* edit)
{
    return edit->text().remove(QLatin1Char(' '));
}

} // namespace

const QString InfoSqlWindow::kOriginalsFolder = QStringLiteral("kovira-originals-");

void InfoSqlWindow::removeLeftOriginals(const QDateTime& now)
{
    // Untouched for half a day: no window of a running copy still shows them.
    const QDateTime before = now.addSecs(-12 * 3600);
    QDir temp(QDir::tempPath());
    for (const QFileInfo& folder : temp.entryInfoList({kOriginalsFolder + QLatin1Char('*')},
                                                      QDir::Dirs | QDir::NoDotAndDotDot))
        if (folder.lastModified() < before)
            QDir(folder.absoluteFilePath()).removeRecursively(); // another user's stays
}

const QString InfoSqlWindow::kNoOriginal = QStringLiteral("该发票没有保存原件");
const QString InfoSqlWindow::kSelectFirst = QStringLiteral("请先选择一条记录");

const QStringList InfoSqlWindow::DataRowName = {
    QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("未税金额"),
    QStringLiteral("开票日期"), QStringLiteral("报销人"),   QStringLiteral("报销日期"),
    QStringLiteral("核验人"),   QStringLiteral("备注"),     QStringLiteral("报销单号"),
    QStringLiteral("核验状态"), QStringLiteral("最新核验"), Ledger::kDepartmentCaption,
    Ledger::kCategoryCaption};

InfoSqlWindow::InfoSqlWindow(Ledger ledger, UiSeams seams, bool corrections, QString company,
                             std::optional<RecheckService> recheck, CostLists costs)
    : QMainWindow(nullptr), m_ledger(std::move(ledger)), m_seams(std::move(seams)),
      m_corrections(corrections), m_company(std::move(company)), m_costs(std::move(costs)),
      m_recheckService(std::move(recheck))
{
    init_ui();
    m_search = std::make_unique<BackgroundWork>(this);
    m_recheck = std::make_unique<BackgroundWork>(this);
    m_archive = std::make_unique<BackgroundWork>(this);
    m_verify = std::make_unique<BackgroundWork>(this);
    // Work that throws (out of memory, say) ends as a failed one, its
    // progress box closed and its notice naming the action.
    m_search->onFailure(
        [this](const QString& why) { searchEnded(QStringLiteral("查询失败：") + why, false); });
    m_recheck->onFailure(
        [this](const QString& why) { recheckEnded({QStringLiteral("重新核验失败：") + why}); });
    m_archive->onFailure(
        [this](const QString& why) { archiveEnded(QString(), Result<int>::failure(why)); });
    m_verify->onFailure([this](const QString& why) {
        verifyButton->setEnabled(true);
        labelStatus->clear();
        m_seams.notice(QStringLiteral("归档校验"), QStringLiteral("归档校验失败：") + why);
    });
    removeLeftOriginals(m_ledger.now()); // by a copy that crashed
}

InfoSqlWindow::~InfoSqlWindow()
{
    m_search.reset(); // a running search is dropped and waited for
}

bool InfoSqlWindow::searching() const
{
    return m_searching;
}

QString InfoSqlWindow::totalsText(int rows, double amount)
{
    return QStringLiteral("共 %1 条，%2 %3 元")
        .arg(rows)
        .arg(Ledger::kAmountTotal)
        .arg(amount, 0, 'f', 2);
}

void InfoSqlWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Laid out for the designed size; what the window has more goes to the table.
    const int dx = std::max(0, width() - kDesigned.width());
    const int dy = std::max(0, height() - kDesigned.height());
    tableWidget->setGeometry(20, 130, 1060 + dx, 330 + dy);
    for (QPushButton* b : {logButton, revokeButton, correctButton, recheckButton, archiveButton,
                           verifyButton, voucherButton})
        b->move(b->x(), 465 + dy);
    labelTotals->move(20, 495 + dy);
    labelStatus->setGeometry(420, 495 + dy, 660 + dx, 25);
}

void InfoSqlWindow::printResults()
{
    if (model->rowCount() == 0) {
        labelStatus->setText(QStringLiteral("没有可以打印的记录"));
        return;
    }
    print_preview::show(this, printedSheet());
}

QString InfoSqlWindow::printedSheet() const
{
    QString title = QStringLiteral("报销记录");
    if (m_showingRevoked)
        title = QStringLiteral("已撤销的报销");
    return print_sheet::html({m_company, title, criteriaText(m_shownCriteria), DataRowName, *model,
                              labelTotals->text(), m_seams.today().toString(Qt::ISODate),
                              kMaxPrintedRows});
}

QString InfoSqlWindow::criteriaText(const Ledger::SearchCriteria& c)
{
    const auto range = [](const QString& caption, const QString& from, const QString& to) {
        return QStringLiteral("%1 %2 至 %3")
            .arg(caption, compact_date::shown(from), compact_date::shown(to));
    };
    QStringList parts = {range(QStringLiteral("报销日期"), c.claimFrom, c.claimTo),
                         range(QStringLiteral("开票日期"), c.issueFrom, c.issueTo)};
    const std::pair<QString, const QString*> texts[] = {
        {QStringLiteral("发票代码"), &c.code},   {QStringLiteral("发票号码"), &c.number},
        {QStringLiteral("报销人"), &c.claimant}, {QStringLiteral("核验人"), &c.checker},
        {QStringLiteral("备注"), &c.remark},     {QStringLiteral("发票类型"), &c.type},
        {QStringLiteral("报销单号"), &c.claimNo}};
    for (const auto& [caption, value] : texts)
        if (!value->isEmpty())
            parts << QStringLiteral("%1含“%2”").arg(caption, *value);
    for (const auto& [caption, value] : {std::pair{Ledger::kDepartmentCaption, c.department},
                                         {Ledger::kCategoryCaption, c.category}})
        if (!value.isEmpty())
            parts << QStringLiteral("%1为“%2”").arg(caption, value);
    const auto amount = [](double v) { return QString::number(v, 'f', 2); };
    if (c.amountFrom && c.amountTo)
        parts << (*c.amountFrom == *c.amountTo
                      ? QStringLiteral("金额 %1").arg(amount(*c.amountFrom))
                      : QStringLiteral("金额 %1 至 %2")
                            .arg(amount(*c.amountFrom), amount(*c.amountTo)));
    else if (c.amountFrom)
        parts << QStringLiteral("金额不少于 %1").arg(amount(*c.amountFrom));
    else if (c.amountTo)
        parts << QStringLiteral("金额不多于 %1").arg(amount(*c.amountTo));
    if (c.uncheckedOnly)
        parts << QStringLiteral("仅未核验");
    if (c.flaggedOnly)
        parts << QStringLiteral("仅状态异常");
    return QStringLiteral("查询条件：") + parts.join(QStringLiteral("；"));
}

const TextTable& InfoSqlWindow::results() const
{
    return *model;
}

void InfoSqlWindow::init_ui()
{
    setWindowTitle(QStringLiteral("历史信息查询"));
    setGeometry(300, 100, kDesigned.width(), kDesigned.height());
    setMinimumSize(kDesigned);
    auto* central = new QWidget(this);
    setCentralWidget(central);

    const auto label = [central](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, central);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(x, y, 60, 20);
        return l;
    };
    const auto line = [central](const char* name, int x, int y) {
        auto* e = new QLineEdit(central);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(x, y, 100, 20);
        return e;
    };
    const auto date = [central](const char* name, int x, int y, const QDate& value) {
        auto* d = new QDateEdit(value, central);
        d->setObjectName(QLatin1String(name));
        d->setGeometry(x, y, 100, 20);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    const auto button = [central](const QString& text, int x) {
        auto* b = new QPushButton(text, central);
        b->setGeometry(x, 80, 80, 25);
        return b;
    };
    const QDate today = m_seams.today();
    const QString to = QStringLiteral("      到：");

    labelFpcode = label("labelFpcode", QStringLiteral("发票代码："), 30, 20);
    lineEditFpcode = line("lineEditFpcode", 90, 20);
    labelFpnum = label("labelFpnum", QStringLiteral("发票号码："), 30, 50);
    lineEditFpnum = line("lineEditFpnum", 90, 50);
    labelFpDateFrom = label("labelFpDateFrom", QStringLiteral("开票日期："), 210, 20);
    dateEditFpDateFrom = date("dateEditFpDateFrom", 270, 20, kFirstDay);
    labelFpDateTo = label("labelFpDateTo", to, 210, 50);
    dateEditFpDateTo = date("dateEditFpDateTo", 270, 50, today);
    labelClainDateFrom = label("labelClainDateFrom", QStringLiteral("报销日期："), 390, 20);
    dateEditClainDateFrom = date("dateEditClainDateFrom", 450, 20, kFirstDay);
    labelClainDateTo = label("labelClainDateTo", to, 390, 50);
    dateEditClainDateTo = date("dateEditClainDateTo", 450, 50, today);
    labelClaimant = label("labelClaimant", QStringLiteral(" 报销人："), 570, 20);
    lineEditClaimant = line("lineEditClaimant", 630, 20);
    labelchkr = label("labelchkr", QStringLiteral(" 核验人："), 570, 50);
    lineEditchkr = line("lineEditchkr", 630, 50);
    labelAmount = label("labelAmount", QStringLiteral("   金额："), 750, 20);
    lineEditAmount = line("lineEditAmount", 810, 20);
    lineEditAmount->setToolTip(QStringLiteral("45.5：该金额；100-200：其间；100-：不少于；"
                                              "-200：不多于"));
    labelRemark = label("labelRemark", QStringLiteral("   备注："), 750, 50);
    lineEditRemark = line("lineEditRemark", 810, 50);
    labelFpType = label("labelFpType", QStringLiteral("发票类型："), 920, 20);
    lineEditFpType = line("lineEditFpType", 980, 20);
    lineEditFpType->setToolTip(QStringLiteral("类型名称中的文字，如“专用”“普通”“铁路”"));
    labelClaimNo = label("labelClaimNo", QStringLiteral("报销单号："), 920, 50);
    lineEditClaimNo = line("lineEditClaimNo", 980, 50);
    uncheckedOnly = new QCheckBox(QStringLiteral("仅未核验"), central);
    uncheckedOnly->setObjectName(QStringLiteral("uncheckedOnly"));
    uncheckedOnly->setGeometry(770, 82, 100, 22);
    flaggedOnly = new QCheckBox(QStringLiteral("仅状态异常"), central);
    flaggedOnly->setObjectName(QStringLiteral("flaggedOnly"));
    flaggedOnly->setGeometry(870, 82, 110, 22);
    flaggedOnly->setToolTip(
        QStringLiteral("最近一次重新核验为红冲、作废、失控、异常或非本单位的报销记录"));
    // 部门 and 费用类别, where the settings list any: exactly that one, or any.
    const auto choice = [central](const char* name, const QString& caption, int x,
                                  const QStringList& names) {
        auto* l = new QLabel(caption + QStringLiteral("："), central);
        l->setGeometry(x, 107, 70, 20);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* box = new QComboBox(central);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(x + 70, 106, 100, 22);
        box->addItem(QString());
        box->addItems(names);
        box->setAccessibleName(caption);
        l->setVisible(!names.isEmpty());
        box->setVisible(!names.isEmpty());
        return box;
    };
    comboDepartment =
        choice("comboDepartment", Ledger::kDepartmentCaption, 690, m_costs.departments);
    comboCategory = choice("comboCategory", Ledger::kCategoryCaption, 860, m_costs.categoryNames());

    // Names a screen reader says, from the captions; Enter in any of them searches.
    const std::pair<QWidget*, QString> criteria[] = {
        {lineEditFpcode, QStringLiteral("发票代码")},
        {lineEditFpnum, QStringLiteral("发票号码")},
        {dateEditFpDateFrom, QStringLiteral("开票日期")},
        {dateEditFpDateTo, QStringLiteral("开票日期 到")},
        {dateEditClainDateFrom, QStringLiteral("报销日期")},
        {dateEditClainDateTo, QStringLiteral("报销日期 到")},
        {lineEditClaimant, QStringLiteral("报销人")},
        {lineEditchkr, QStringLiteral("核验人")},
        {lineEditAmount, QStringLiteral("金额")},
        {lineEditRemark, QStringLiteral("备注")},
        {lineEditFpType, QStringLiteral("发票类型")},
        {lineEditClaimNo, QStringLiteral("报销单号")}};
    for (const auto& [widget, name] : criteria) {
        widget->setAccessibleName(name);
        widget->installEventFilter(this);
    }

    sql = button(QStringLiteral("查询"), 280);
    sql->setObjectName(QStringLiteral("sql"));
    clear = button(QStringLiteral("清空条件"), 380);
    clear->setObjectName(QStringLiteral("clear"));
    exportButton = button(QStringLiteral("导出"), 480);
    exportButton->setObjectName(QStringLiteral("export"));
    connect(sql, &QPushButton::clicked, this, &InfoSqlWindow::presssql);
    connect(clear, &QPushButton::clicked, this, &InfoSqlWindow::pressclear);
    connect(exportButton, &QPushButton::clicked, this, &InfoSqlWindow::exportText);
    stop = button(QStringLiteral("停止"), 580);
    stop->setObjectName(QStringLiteral("stop"));
    stop->hide();
    connect(stop, &QPushButton::clicked, this, &InfoSqlWindow::stopSearch);
    viewOriginalButton = button(QStringLiteral("查看原件"), 680);
    viewOriginalButton->setObjectName(QStringLiteral("viewOriginal"));
    connect(viewOriginalButton, &QPushButton::clicked, this, &InfoSqlWindow::viewOriginal);

    // Claim-date presets, small, under the claim dates they set.
    const auto preset = [this, central](const char* name, const QString& text, int x,
                                        Period period) {
        auto* b = new QPushButton(text, central);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 107, 45, 20);
        connect(b, &QPushButton::clicked, this, [this, period] { claimPeriod(period); });
        return b;
    };
    thisMonth = preset("thisMonth", QStringLiteral("本月"), 450, Period::ThisMonth);
    lastMonth = preset("lastMonth", QStringLiteral("上月"), 500, Period::LastMonth);
    thisYear = preset("thisYear", QStringLiteral("今年"), 550, Period::ThisYear);
    allClaims = preset("allClaims", QStringLiteral("全部"), 600, Period::All);

    summaryButton = button(QStringLiteral("汇总"), 180);
    summaryButton->setObjectName(QStringLiteral("summary"));
    connect(summaryButton, &QPushButton::clicked, this, &InfoSqlWindow::showSummary);

    showRevoked = new QCheckBox(QStringLiteral("显示已撤销"), central);
    showRevoked->setObjectName(QStringLiteral("showRevoked"));
    showRevoked->setGeometry(30, 82, 110, 22);
    // Below the table: the claim's log, and where enabled, revoking and correcting.
    const auto lower = [central](const char* name, const QString& text, int x, int width) {
        auto* b = new QPushButton(text, central);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 465, width, 25);
        return b;
    };
    logButton = lower("log", QStringLiteral("操作记录"), 20, 90);
    revokeButton = lower("revoke", QStringLiteral("撤销报销"), 120, 90);
    correctButton = lower("correct", QStringLiteral("修改报销信息"), 220, 110);
    revokeButton->setVisible(m_corrections);
    correctButton->setVisible(m_corrections);
    connect(logButton, &QPushButton::clicked, this, &InfoSqlWindow::showLog);
    connect(revokeButton, &QPushButton::clicked, this, &InfoSqlWindow::revokeSelected);
    connect(correctButton, &QPushButton::clicked, this, &InfoSqlWindow::correctSelected);
    // After the buttons shown: 撤销报销 and 修改报销信息 only where enabled.
    recheckButton = lower("recheck", QStringLiteral("重新核验"), m_corrections ? 340 : 120, 90);
    recheckButton->setToolTip(QStringLiteral("向核验服务重新查询符合条件的报销记录的发票状态"));
    recheckButton->setEnabled(m_recheckService.has_value());
    connect(recheckButton, &QPushButton::clicked, this, &InfoSqlWindow::recheck);
    archiveButton = lower("archive", QStringLiteral("归档导出"), recheckButton->x() + 100, 90);
    archiveButton->setToolTip(QStringLiteral("符合条件的报销记录连同原件导出为一个可校验的归档包"));
    connect(archiveButton, &QPushButton::clicked, this, &InfoSqlWindow::exportArchive);
    verifyButton = lower("verifyArchive", QStringLiteral("归档校验"), archiveButton->x() + 100, 90);
    verifyButton->setToolTip(QStringLiteral("重新计算归档包中每个文件的摘要并核对索引与原件"));
    connect(verifyButton, &QPushButton::clicked, this, &InfoSqlWindow::verifyArchive);
    voucherButton = lower("vouchers", QStringLiteral("导出凭证"), verifyButton->x() + 100, 90);
    voucherButton->setToolTip(
        QStringLiteral("查询结果按报销单号生成记账凭证：金蝶 KIS 工作簿或用友 U8 文本"));
    connect(voucherButton, &QPushButton::clicked, this, &InfoSqlWindow::exportVouchers);

    labelNoResult = new QLabel(QStringLiteral("没有找到匹配条件的记录"), central);
    labelNoResult->setObjectName(QStringLiteral("labelNoResult"));
    labelNoResult->setGeometry(360, 150, 150, 30);
    labelNoResult->hide();
    labelTotals = new QLabel(central);
    labelTotals->setObjectName(QStringLiteral("labelTotals"));
    labelTotals->setGeometry(20, 495, 400, 25);
    labelTotals->setToolTip(Ledger::kAmountMeaning);
    labelStatus = new QLabel(central);
    labelStatus->setObjectName(QStringLiteral("labelStatus"));
    labelStatus->setGeometry(420, 495, 660, 25);
    labelStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, this, &InfoSqlWindow::printResults);

    // Created after labelNoResult, so it lies over it.
    model = new ResultModel(this);
    tableWidget = new QTableView(central);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setGeometry(20, 130, 1060, 330);
    tableWidget->setModel(model);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns fit their texts, sampling at most the first 1,000 rows.
    tableWidget->horizontalHeader()->setResizeContentsPrecision(1000);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->hide();
    tableWidget->installEventFilter(this);
    // Tab leaves the table (the arrows move in it), to the buttons below it.
    tableWidget->setTabKeyNavigation(false);
    setTabOrder(tableWidget, logButton);
    setTabOrder(logButton, revokeButton);
    setTabOrder(revokeButton, correctButton);
}

bool InfoSqlWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched == tableWidget) {
            viewOriginal();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A date typed into the field counts before the search reads it.
            if (auto* date = qobject_cast<QDateEdit*>(watched))
                date->interpretText();
            presssql();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void InfoSqlWindow::clearTextCriteria()
{
    for (QLineEdit* e : {lineEditFpcode, lineEditFpnum, lineEditClaimant, lineEditchkr,
                         lineEditAmount, lineEditRemark, lineEditFpType, lineEditClaimNo})
        e->clear();
    uncheckedOnly->setChecked(false);
    flaggedOnly->setChecked(false);
}

void InfoSqlWindow::openHistory()
{
    clearTextCriteria();
    const QDate today = m_seams.today();
    dateEditFpDateTo->setDate(today);
    dateEditClainDateTo->setDate(today);
    labelNoResult->hide();
    labelTotals->clear(); // of the last search, whose rows are gone
    labelStatus->clear();
    model->clear();
    tableWidget->hide();
    show();
    on_screen::keep(this); // wider than a small screen from where it is placed
    raise();
    activateWindow();
}

void InfoSqlWindow::claimPeriod(Period period)
{
    if (period == Period::All) {
        for (QDateEdit* d : {dateEditFpDateFrom, dateEditClainDateFrom})
            d->setDate(d->minimumDate());
        for (QDateEdit* d : {dateEditFpDateTo, dateEditClainDateTo})
            d->setDate(d->maximumDate());
        presssql();
        return;
    }
    const QDate today = m_seams.today();
    const QDate monthStart(today.year(), today.month(), 1);
    QDate from = monthStart;
    QDate to = today;
    if (period == Period::LastMonth) {
        from = monthStart.addMonths(-1);
        to = monthStart.addDays(-1);
    } else if (period == Period::ThisYear) {
        from = QDate(today.year(), 1, 1);
    }
    dateEditClainDateFrom->setDate(from);
    dateEditClainDateTo->setDate(to);
    presssql();
}

void InfoSqlWindow::pressclear()
{
    clearTextCriteria();
    const QDate today = m_seams.today();
    dateEditFpDateFrom->setDate(kFirstDay);
    dateEditClainDateFrom->setDate(kFirstDay);
    dateEditFpDateTo->setDate(today);
    dateEditClainDateTo->setDate(today);
}

std::optional<Ledger::SearchCriteria> InfoSqlWindow::criteria()
{
    const auto amount = AmountRange::parse(lineEditAmount->text());
    if (!amount) {
        labelStatus->setText(QStringLiteral("金额条件无法识别：") + lineEditAmount->text() +
                             QStringLiteral("（如 45.5、100-200、100-、-200）"));
        return std::nullopt;
    }
    Ledger::SearchCriteria c{criterion(lineEditFpcode),
                             criterion(lineEditFpnum),
                             criterion(lineEditClaimant),
                             criterion(lineEditchkr),
                             compact_date::of(dateEditFpDateFrom->date()),
                             compact_date::of(dateEditFpDateTo->date()),
                             compact_date::of(dateEditClainDateFrom->date()),
                             compact_date::of(dateEditClainDateTo->date())};
    c.amountFrom = amount->from;
    c.amountTo = amount->to;
    c.remark = lineEditRemark->text().trimmed();
    c.type = lineEditFpType->text().trimmed();
    c.claimNo = criterion(lineEditClaimNo);
    c.uncheckedOnly = uncheckedOnly->isChecked();
    c.flaggedOnly = flaggedOnly->isChecked();
    c.department = comboDepartment->currentText();
    c.category = comboCategory->currentText();
    return c;
}

void InfoSqlWindow::recheck()
{
    if (!m_recheckService || m_recheckProgress)
        return; // none configured, or one runs
    auto c = criteria();
    if (!c)
        return;
    if (c->uncheckedOnly) { // the unchecked claims, whatever their claim date
        c->claimFrom = QStringLiteral("0");
        c->claimTo = QStringLiteral("9");
    }
    std::vector<Ledger::RecheckTarget> targets;
    try {
        targets = m_ledger.recheckTargets(*c);
    } catch (const LedgerError& e) {
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), e.noticeText());
        return;
    }
    if (targets.empty()) {
        labelStatus->setText(QStringLiteral("没有符合条件的报销记录可重新核验"));
        return;
    }
    const int total = static_cast<int>(targets.size());
    m_recheckProgress = progress_box::make(this, QStringLiteral("重新核验"),
                                           QStringLiteral("正在重新核验 %1 张发票").arg(total),
                                           QStringLiteral("停止"), total);
    connect(m_recheckProgress.get(), &QProgressDialog::canceled, this,
            [this] { m_recheck->stopAll(); });
    recheckButton->setEnabled(false);
    const RecheckRun run(m_recheckService->check, m_recheckService->taxnum, m_ledger);
    QPointer<QProgressDialog> progress = m_recheckProgress.get();
    m_recheck->start([run, targets, progress, this](const BackgroundWork::Job& job) {
        const RecheckRun::Report report = run.run(
            targets,
            [&job, progress](int asked) {
                job.deliver([progress, asked] {
                    if (progress)
                        progress->setValue(asked);
                });
            },
            job.stopFlag());
        const QStringList lines = RecheckRun::lines(report);
        job.deliver([this, lines] { recheckEnded(lines); });
    });
}

void InfoSqlWindow::exportArchive()
{
    if (m_archiveProgress)
        return; // one at a time
    const auto c = criteria();
    if (!c)
        return;
    const auto path = m_seams.askSavePath(
        this, {QStringLiteral("归档导出"),
               paths::inWorkingFolder(QStringLiteral("归档-") + compact_date::of(m_seams.today())),
               QStringLiteral("归档包 (*.zip)")});
    if (!path)
        return;
    if (m_ledger.occupies(*path)) {
        m_seams.notice(QStringLiteral("归档导出"),
                       QStringLiteral("归档导出失败：") + Ledger::overwriteRefusal(*path));
        return;
    }
    const ArchivePackage::Made made =
        ArchivePackage::made(m_ledger, criteriaText(*c).mid(QStringLiteral("查询条件：").size()));
    m_archiveProgress = progress_box::make(this, QStringLiteral("归档导出"),
                                           QStringLiteral("正在导出归档包 %1").arg(*path),
                                           QStringLiteral("取消"), 1000);
    connect(m_archiveProgress.get(), &QProgressDialog::canceled, this,
            [this] { m_archive->stopAll(); });
    archiveButton->setEnabled(false);
    const Ledger ledger = m_ledger;
    QPointer<QProgressDialog> progress = m_archiveProgress.get();
    m_archive->start([this, ledger, criteria = *c, target = *path, made,
                      progress](const BackgroundWork::Job& job) {
        const Result<int> written = ArchivePackage::write(ledger, criteria, made, target,
                                                          {[&job, progress](int permille) {
                                                               job.deliver([progress, permille] {
                                                                   if (progress)
                                                                       progress->setValue(permille);
                                                               });
                                                           },
                                                           job.stopFlag()});
        job.deliver([this, target, written] { archiveEnded(target, written); });
    });
}

void InfoSqlWindow::archiveEnded(const QString& path, const Result<int>& done)
{
    m_archiveProgress.reset();
    archiveButton->setEnabled(true);
    const QString title = QStringLiteral("归档导出");
    if (done)
        m_seams.notice(title,
                       QStringLiteral("已导出归档包 %1：%2 张报销记录").arg(path).arg(*done));
    else if (done.error() == Ledger::kCopyCancelled)
        m_seams.notice(title, QStringLiteral("归档导出已取消，未写入任何文件"));
    else
        m_seams.notice(title, QStringLiteral("归档导出失败：") + done.error());
}

void InfoSqlWindow::verifyArchive()
{
    const QString title = QStringLiteral("归档校验");
    const QStringList chosen = m_seams.askOpenPaths(
        this, {title, paths::inWorkingFolder(QString()), QStringLiteral("归档包 (*.zip)")});
    if (chosen.isEmpty())
        return;
    const QString& path = chosen.first();
    verifyButton->setEnabled(false);
    labelStatus->setText(QStringLiteral("正在校验归档包 %1").arg(path));
    m_verify->run<QStringList>(
        [path](const BackgroundWork::Job&) { return ArchivePackage::verify(path); },
        [this, path, title](const QStringList& problems) {
            verifyButton->setEnabled(true);
            labelStatus->clear();
            if (problems.isEmpty()) {
                m_seams.notice(title, QStringLiteral("归档包 %1 校验通过：每个文件的摘要、索引与"
                                                     "原件均相符")
                                          .arg(path));
                return;
            }
            // At most 40 lines in the notice; kovira-archive verify lists them all.
            QStringList shown = problems.mid(0, 40);
            if (problems.size() > shown.size())
                shown << QStringLiteral("……共 %1 项").arg(problems.size());
            m_seams.notice(title, QStringLiteral("归档包 %1 校验未通过：\n").arg(path) +
                                      shown.join(QLatin1Char('\n')));
        });
}

void InfoSqlWindow::recheckEnded(const QStringList& lines)
{
    m_recheckProgress.reset();
    recheckButton->setEnabled(true);
    labelStatus->setText(lines.first());
    m_seams.notice(QStringLiteral("重新核验"), lines.join(QLatin1Char('\n')));
    presssql(); // the states as they are now
}

void InfoSqlWindow::showSummary()
{
    const auto criteria = this->criteria();
    if (!criteria)
        return;
    if (!m_summary)
        m_summary = std::make_unique<SummaryWindow>(m_ledger, m_seams, this);
    m_summary->showFor(*criteria);
}

void InfoSqlWindow::presssql()
{
    if (m_searching)
        return; // one search at a time
    const auto shownCriteria = this->criteria();
    if (!shownCriteria)
        return;
    const Ledger::SearchCriteria& criteria = *shownCriteria;
    m_shownCriteria = criteria;
    m_searching = true;
    m_firstRows = false;
    sql->setEnabled(false);
    exportButton->setEnabled(false);
    stop->show();
    labelTotals->clear();
    labelStatus->clear();
    const Ledger ledger = m_ledger;
    m_showingRevoked = showRevoked->isChecked();
    revokeButton->setEnabled(!m_showingRevoked);
    correctButton->setEnabled(!m_showingRevoked);
    const bool revoked = m_showingRevoked;
    // The rows in blocks, each shown as it is read: small first blocks, so
    // the first rows show at once; larger ones after.
    m_search->start([this, ledger, criteria, revoked](const BackgroundWork::Job& job) {
        struct Stopped
        {
        };
        ResultModel::Builder block;
        int limit = 200;
        const auto hand = [this, &job, &block] {
            auto rows = std::make_shared<ResultModel::Builder>(std::move(block));
            block = ResultModel::Builder();
            job.deliver([this, rows] { showRows(std::move(*rows)); });
        };
        QString failure;
        try {
            const auto take = [&](const Ledger::SearchRow& row) {
                if (job.stopped())
                    throw Stopped(); // the rows read so far stay
                block.add(row);
                if (block.rows() >= limit) {
                    hand();
                    limit = 20000;
                }
            };
            if (revoked)
                ledger.searchRevoked(criteria, take);
            else
                ledger.search(criteria, take);
        } catch (const LedgerError& e) {
            failure = e.noticeText();
        } catch (const Stopped&) {
        }
        if (block.rows() > 0)
            hand();
        const bool stopped = job.stopped();
        job.deliver([this, failure, stopped] { searchEnded(failure, stopped); });
    });
}

void InfoSqlWindow::stopSearch()
{
    m_search->stopAll();
}

void InfoSqlWindow::showRows(ResultModel::Builder&& block)
{
    if (m_firstRows) {
        model->appendRows(std::move(block));
    } else {
        // The first rows replace the last search's.
        m_firstRows = true;
        model->setRows(std::move(block));
        model->setCaptions(DataRowName);
        labelNoResult->hide();
        tableWidget->show();
        tableWidget->resizeColumnsToContents();
        // Sizing the columns ends the stretch of the last one; start it again.
        tableWidget->horizontalHeader()->setStretchLastSection(false);
        tableWidget->horizontalHeader()->setStretchLastSection(true);
    }
    labelTotals->setText(totalsText(model->rows(), model->amount()));
}

void InfoSqlWindow::searchEnded(const QString& failure, bool stopped)
{
    m_searching = false;
    sql->setEnabled(true);
    exportButton->setEnabled(true);
    stop->hide();
    if (!failure.isEmpty()) {
        // A search that failed before any row leaves the table as it was.
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), failure);
        return;
    }
    if (!m_firstRows) {
        model->clear();
        tableWidget->hide();
        labelNoResult->setVisible(!stopped); // stopped before a row: nothing said found
    }
    labelTotals->setText(totalsText(model->rows(), model->amount()));
}

QString InfoSqlWindow::statusText() const
{
    return labelStatus->text();
}

QString InfoSqlWindow::safeFileName(const QString& name)
{
    // Either separator, whatever the system: the name came with a file from outside.
    QString last = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1).trimmed();
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return QStringLiteral("原件");
    return last;
}

QString InfoSqlWindow::openedName(const QString& stored, const QString& extension)
{
    QString stem = QFileInfo(safeFileName(stored)).completeBaseName();
    if (stem.isEmpty())
        stem = QStringLiteral("原件");
    // Within the 255 bytes a file name may have, with room for the extension.
    while (stem.toUtf8().size() > 200)
        stem.chop(1);
    return stem + extension;
}

std::optional<std::pair<QString, QString>> InfoSqlWindow::selectedInvoice()
{
    const QModelIndexList rows = tableWidget->isVisible()
                                     ? tableWidget->selectionModel()->selectedRows()
                                     : QModelIndexList();
    if (rows.isEmpty()) {
        labelStatus->setText(kSelectFirst);
        return std::nullopt;
    }
    const int row = rows.first().row();
    return std::make_pair(model->text(row, 0), model->text(row, 1));
}

std::optional<std::pair<QString, QString>> InfoSqlWindow::changeableInvoice()
{
    auto invoice = selectedInvoice();
    if (!invoice || searching())
        return std::nullopt;
    if (m_showingRevoked) {
        labelStatus->setText(QStringLiteral("这是已撤销的报销"));
        return std::nullopt;
    }
    return invoice;
}

void InfoSqlWindow::applyChange(const std::function<int()>& change, const QString& unchanged,
                                const QString& done)
{
    try {
        if (change() == 0) {
            labelStatus->setText(unchanged);
            return;
        }
    } catch (const LedgerError& e) {
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), e.noticeText());
        return;
    }
    presssql(); // the changed rows as they are now
    labelStatus->setText(done);
}

void InfoSqlWindow::revokeSelected()
{
    const auto invoice = changeableInvoice();
    if (!invoice)
        return;
    const auto reason = m_seams.askText(
        this, {QStringLiteral("撤销报销"), QStringLiteral("撤销原因（必填）："), QString()});
    if (!reason)
        return;
    if (reason->trimmed().isEmpty()) {
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle),
                       QStringLiteral("撤销报销需要填写原因"));
        return;
    }
    if (!m_seams.notice(QString::fromUtf8(platform::kInfoTitle),
                        QStringLiteral("确定撤销发票代码“%1”、发票号码“%2”的报销吗？")
                            .arg(invoice->first, invoice->second),
                        platform::NoticeButtons::OkCancel))
        return;
    applyChange([&] { return m_ledger.revokeClaim(invoice->first, invoice->second, *reason); },
                QStringLiteral("该发票已不在报销记录中"),
                QStringLiteral("已撤销报销：") + invoice->second);
}

void InfoSqlWindow::correctSelected()
{
    const auto invoice = changeableInvoice();
    if (!invoice)
        return;
    const int row = tableWidget->selectionModel()->selectedRows().first().row();
    std::vector<std::pair<QString, int>> fields = {{QStringLiteral("报销人："), 4},
                                                   {QStringLiteral("核验人："), 6},
                                                   {QStringLiteral("备注："), 7}};
    // The department and category are asked where the settings list any.
    if (!m_costs.departments.isEmpty())
        fields.emplace_back(Ledger::kDepartmentCaption + QStringLiteral("："),
                            Ledger::kDepartmentColumn);
    if (!m_costs.categories.empty())
        fields.emplace_back(Ledger::kCategoryCaption + QStringLiteral("："),
                            Ledger::kCategoryColumn);
    QStringList answers;
    for (int column = 0; column < Ledger::kSearchColumns; ++column)
        answers << model->text(row, column);
    for (const auto& [label, column] : fields) {
        const auto answer = m_seams.askText(
            this, {QStringLiteral("修改报销信息"), label, model->text(row, column)});
        if (!answer)
            return; // cancelled: nothing changes
        if (plain_text::hasControlCharacter(*answer)) {
            m_seams.notice(QStringLiteral("修改报销信息"),
                           plain_text::controlCharacterNotice(label.chopped(1)));
            return;
        }
        answers[column] = *answer;
    }
    applyChange(
        [&] {
            return m_ledger.correctClaim(invoice->first, invoice->second,
                                         {answers[4], answers[6], answers[7],
                                          answers[Ledger::kDepartmentColumn].trimmed(),
                                          answers[Ledger::kCategoryColumn].trimmed()});
        },
        QStringLiteral("报销信息没有变化"), QStringLiteral("已修改报销信息：") + invoice->second);
}

void InfoSqlWindow::showLog()
{
    const auto invoice = selectedInvoice();
    if (!invoice)
        return;
    std::vector<Ledger::LogEntry> log;
    try {
        log = m_ledger.logOf(invoice->first, invoice->second);
    } catch (const LedgerError& e) {
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), e.noticeText());
        return;
    }
    if (log.empty()) {
        labelStatus->setText(QStringLiteral("该发票没有操作记录"));
        return;
    }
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
}

void InfoSqlWindow::viewOriginal()
{
    const auto invoice = selectedInvoice();
    if (!invoice)
        return;
    std::optional<Ledger::OriginalFile> original;
    try {
        original = m_ledger.findOriginal(invoice->first, invoice->second);
    } catch (const LedgerError& e) {
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), e.noticeText());
        return;
    }
    if (!original) {
        labelStatus->setText(kNoOriginal);
        return;
    }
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
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle),
                       QStringLiteral("原件不是可识别的电子发票文件，未打开：") +
                           safeFileName(original->name));
        return;
    }
    const QString path = folder + QLatin1Char('/') + openedName(original->name, extension);
    const Result<void> written = file_write::save(path, original->bytes);
    if (!written) {
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle),
                       QStringLiteral("无法写出原件：") + written.error());
        return;
    }
    if (!m_seams.openFile(path)) {
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle),
                       QStringLiteral("没有可以打开原件的程序：") + path);
        return;
    }
    labelStatus->setText(QStringLiteral("已打开原件：") + QFileInfo(path).fileName());
}

void InfoSqlWindow::exportVouchers()
{
    const QString title = QStringLiteral("导出凭证");
    if (m_showingRevoked || model->rowCount() == 0) {
        m_seams.notice(title, QStringLiteral("请先查询要导出为凭证的报销记录"));
        return;
    }
    std::vector<Ledger::SearchRow> rows;
    try {
        rows = m_ledger.search(m_shownCriteria);
    } catch (const LedgerError& e) {
        m_seams.notice(title, e.noticeText());
        return;
    }
    const platform::OperatorIdentity who = platform::OperatorIdentity::ofThisSession();
    const auto lines =
        VoucherExport::lines(rows, m_costs, m_costs.maker.isEmpty() ? who.user : m_costs.maker);
    if (!lines) {
        m_seams.notice(title, lines.error());
        return;
    }
    const auto path = m_seams.askSavePath(
        this,
        {title, paths::inWorkingFolder(QStringLiteral("凭证-") + compact_date::of(m_seams.today())),
         QStringLiteral("金蝶 KIS 凭证工作簿 (*.xlsx);;用友 U8 凭证文本 (*.txt)")});
    if (!path)
        return;
    if (m_ledger.occupies(*path)) {
        m_seams.notice(title, QStringLiteral("导出凭证失败：") + Ledger::overwriteRefusal(*path));
        return;
    }
    const bool u8 = path->endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
    const Result<void> written = VoucherExport::write(
        *path, u8 ? VoucherExport::Layout::U8 : VoucherExport::Layout::Kingdee, *lines);
    if (!written) {
        m_seams.notice(title, QStringLiteral("导出凭证失败：") + written.error());
        return;
    }
    const int vouchers = lines->empty() ? 0 : lines->back().number;
    m_seams.notice(title, QStringLiteral("已导出 %1 张凭证（%2 张发票）至：%3")
                              .arg(vouchers)
                              .arg(rows.size())
                              .arg(*path));
}

void InfoSqlWindow::exportText()
{
    workbook_export::run(this, m_seams, m_ledger, DataRowName, *model,
                         QStringLiteral("查询结果已导出至："));
}
