#include "history/history_window.h"

#include "platform/action_runner.h"

#include "check/recheck_run.h"
#include "history/archive_package.h"
#include "history/criteria_panel.h"
#include "history/criteria_text.h"
#include "history/reconcile_window.h"
#include "history/result_model.h"
#include "history/summary_window.h"
#include "ledger/compact_date.h"
#include "ledger/ledger_error.h"
#include "platform/on_screen.h"
#include "platform/paths.h"
#include "sheets/amount_words.h"
#include "sheets/print_preview.h"
#include "sheets/print_sheet.h"
#include "sheets/workbook_export.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

// The size the window is laid out for, and its smallest.
const QSize kDesigned(1100, 530);

} // namespace

const QString InfoSqlWindow::kSelectFirst = QStringLiteral("请先选择一条记录");
const QString InfoSqlWindow::kOneAtATime = QStringLiteral("撤销报销每次一张，请只选择一条记录");

const QStringList InfoSqlWindow::DataRowName = {
    QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("未税金额"),
    QStringLiteral("开票日期"), QStringLiteral("报销人"),   QStringLiteral("报销日期"),
    QStringLiteral("核验人"),   QStringLiteral("备注"),     Ledger::kWithTaxCaption,
    QStringLiteral("报销单号"), QStringLiteral("核验状态"), Ledger::kDepartmentCaption,
    Ledger::kCategoryCaption};

InfoSqlWindow::InfoSqlWindow(Ledger ledger, UiSeams seams, Options options)
    : QMainWindow(nullptr), m_ledger(std::move(ledger)), m_seams(std::move(seams)),
      m_corrections(options.corrections), m_company(std::move(options.company)),
      m_costs(std::move(options.costs)), m_recheckService(std::move(options.recheck))
{
    init_ui();
    m_search = std::make_unique<BackgroundWork>(this);
    m_search->onFailure(
        [this](const QString& why) { searchEnded(QStringLiteral("查询失败：") + why, false); });
    m_actions = std::make_unique<ActionRunner>(
        this, [this](const QString& title, const QString& text) { m_seams.notice(title, text); });
    m_claims = std::make_unique<ClaimActions>(this, m_ledger, m_seams, m_costs);
    ClaimActions::removeLeftOriginals(m_ledger.now()); // by a copy that crashed
}

InfoSqlWindow::InfoSqlWindow(Ledger ledger, UiSeams seams)
    : InfoSqlWindow(std::move(ledger), std::move(seams), Options())
{
}

InfoSqlWindow::~InfoSqlWindow()
{
    m_search.reset();  // a running search is dropped and waited for
    m_actions.reset(); // a running action is told to stop and waited for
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
                           verifyButton, voucherButton, reconcileButton})
        b->move(b->x(), 465 + dy);
    labelTotals->move(20, 495 + dy);
    labelStatus->setGeometry(420, 495 + dy, 660 + dx, 25);
}

void InfoSqlWindow::focusTable()
{
    if (!tableWidget->isVisible())
        return;
    tableWidget->setFocus();
    if (tableWidget->selectionModel()->selectedRows().isEmpty() && model->rowCount() > 0)
        tableWidget->selectRow(0);
}

void InfoSqlWindow::printResults()
{
    if (model->rowCount() == 0) {
        labelStatus->setText(QStringLiteral("没有可以打印的记录"));
        return;
    }
    // A claim's sheet is named by its claim number.
    print_preview::show(this, printedSheet(), m_shownCriteria.claimNo);
}

QString InfoSqlWindow::printedSheet() const
{
    QString title = QStringLiteral("报销记录");
    if (m_showingRevoked)
        title = QStringLiteral("已撤销的报销");
    // The total also in capital numerals, as a claim sheet is signed with it.
    const QString words = amount_words::of(QString::number(model->amount(), 'f', 2));
    const QString footer =
        words.isEmpty() ? labelTotals->text()
                        : labelTotals->text() + QStringLiteral("　　合计（大写）：人民币") + words;
    return print_sheet::html({m_company, title, criteria_text::of(m_shownCriteria), DataRowName,
                              *model, footer, m_seams.today().toString(Qt::ISODate),
                              kMaxPrintedRows});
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

    m_criteria = new CriteriaPanel(m_seams.today, m_costs, central);
    connect(m_criteria, &CriteriaPanel::searchAsked, this, &InfoSqlWindow::presssql);
    const auto button = [central](const QString& text, int x) {
        auto* b = new QPushButton(text, central);
        b->setGeometry(x, 80, 80, 25);
        return b;
    };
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
    reconcileButton = lower("reconcile", QStringLiteral("对账"), voucherButton->x() + 100, 90);
    reconcileButton->setToolTip(
        QStringLiteral("开票日期范围内的报销记录与税务平台的发票清单逐张核对"));
    connect(reconcileButton, &QPushButton::clicked, this, &InfoSqlWindow::showReconciliation);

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
    // The keyboard reaches everything: Esc closes, F6 goes to the table, and
    // in the table F2, Delete and Ctrl+E act on the selected row.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this,
            &InfoSqlWindow::focusTable);

    // Created after labelNoResult, so it lies over it.
    model = new ResultModel(this);
    tableWidget = new QTableView(central);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setGeometry(20, 130, 1060, 330);
    tableWidget->setModel(model);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows (a claim number's invoices) are corrected at once.
    tableWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns fit their texts, sampling at most the first 1,000 rows.
    tableWidget->horizontalHeader()->setResizeContentsPrecision(1000);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->hide();
    tableWidget->installEventFilter(this);
    // Tab leaves the table (the arrows move in it), to the buttons below it.
    tableWidget->setTabKeyNavigation(false);
    const auto rowKey = [this](QPushButton* target, const QKeySequence& key,
                               void (InfoSqlWindow::*act)()) {
        auto* shortcut = new QShortcut(key, tableWidget, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, target, act] {
            if (target->isVisible() && target->isEnabled())
                (this->*act)();
        });
        target->setToolTip(
            (target->toolTip().isEmpty() ? target->text() : target->toolTip()) +
            QStringLiteral("（表格中按 %1）").arg(key.toString(QKeySequence::NativeText)));
    };
    rowKey(correctButton, QKeySequence(Qt::Key_F2), &InfoSqlWindow::correctSelected);
    rowKey(revokeButton, QKeySequence(QKeySequence::Delete), &InfoSqlWindow::revokeSelected);
    rowKey(viewOriginalButton, QKeySequence(QStringLiteral("Ctrl+E")),
           &InfoSqlWindow::viewOriginal);
    rowKey(logButton, QKeySequence(QStringLiteral("Ctrl+L")), &InfoSqlWindow::showLog);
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
    }
    return QMainWindow::eventFilter(watched, event);
}

void InfoSqlWindow::openHistory()
{
    m_criteria->clear(false);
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

void InfoSqlWindow::pressclear()
{
    m_criteria->clear(true);
}

std::optional<Ledger::SearchCriteria> InfoSqlWindow::criteria()
{
    QString why;
    auto c = m_criteria->criteria(&why);
    if (!c)
        labelStatus->setText(why);
    return c;
}

void InfoSqlWindow::recheck()
{
    if (!m_recheckService || m_actions->running())
        return; // none configured, or an action runs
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
    const RecheckRun run(m_recheckService->check, m_recheckService->taxnum, m_ledger);
    startAction(recheckButton, run.action(std::move(targets)), [this](const QStringList& lines) {
        labelStatus->setText(lines.first());
        presssql(); // the states as they are now
    });
}

void InfoSqlWindow::exportArchive()
{
    if (m_actions->running())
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
    startAction(
        archiveButton,
        ArchivePackage::exportAction(
            m_ledger, *c, criteria_text::of(*c).mid(QStringLiteral("查询条件：").size()), *path));
}

void InfoSqlWindow::verifyArchive()
{
    if (m_actions->running())
        return;
    const QStringList chosen =
        m_seams.askOpenPaths(this, {QStringLiteral("归档校验"), paths::inWorkingFolder(QString()),
                                    QStringLiteral("归档包 (*.zip)")});
    if (!chosen.isEmpty())
        startAction(verifyButton, ArchivePackage::verifyAction(chosen.first()));
}

void InfoSqlWindow::startAction(QPushButton* button, LongAction action,
                                const std::function<void(const QStringList&)>& ended)
{
    button->setEnabled(false);
    m_actions->start(std::move(action), [button, ended](const QStringList& lines) {
        button->setEnabled(true);
        if (ended && !lines.isEmpty())
            ended(lines);
    });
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

void InfoSqlWindow::showReconciliation()
{
    const auto criteria = this->criteria();
    if (!criteria)
        return;
    if (!m_reconcile) {
        m_reconcile = std::make_unique<ReconcileWindow>(
            m_ledger, m_seams, m_recheckService ? m_recheckService->taxnum : QString(), this);
        connect(m_reconcile.get(), &ReconcileWindow::openClaim, this, &InfoSqlWindow::showClaim);
    }
    m_reconcile->showFor(*criteria);
}

void InfoSqlWindow::showClaim(const QString& code, const QString& number)
{
    raise();
    activateWindow();
    m_criteria->showInvoice(code, number); // asks for the search
    tableWidget->setFocus();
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

void InfoSqlWindow::ended(const ClaimActions::Outcome& outcome)
{
    if (outcome.changed)
        presssql(); // the changed rows as they are now
    if (!outcome.status.isEmpty())
        labelStatus->setText(outcome.status);
}

void InfoSqlWindow::revokeSelected()
{
    const auto invoice = changeableInvoice();
    if (!invoice)
        return;
    // Each revocation has its own reason: one invoice at a time.
    if (tableWidget->selectionModel()->selectedRows().size() > 1) {
        labelStatus->setText(kOneAtATime);
        return;
    }
    ended(m_claims->revoke(invoice->first, invoice->second));
}

void InfoSqlWindow::correctSelected()
{
    if (!changeableInvoice())
        return;
    QModelIndexList rows = tableWidget->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end()); // in the table's order, the first prefilled
    std::vector<ClaimActions::ShownClaim> claims;
    for (const QModelIndex& index : rows) {
        const int row = index.row();
        QStringList shown;
        for (int column = 0; column < ResultModel::kColumns; ++column)
            shown << model->text(row, column);
        claims.push_back({shown[0], shown[1], shown});
    }
    ended(m_claims->correct(claims));
}

void InfoSqlWindow::showLog()
{
    if (const auto invoice = selectedInvoice())
        ended({false, m_claims->showLog(invoice->first, invoice->second)});
}

void InfoSqlWindow::viewOriginal()
{
    if (const auto invoice = selectedInvoice())
        ended({false, m_claims->viewOriginal(invoice->first, invoice->second)});
}

void InfoSqlWindow::exportVouchers()
{
    if (m_actions->running())
        return;
    if (m_showingRevoked || model->rowCount() == 0) {
        m_seams.notice(ClaimActions::kVouchersTitle,
                       QStringLiteral("请先查询要导出为凭证的报销记录"));
        return;
    }
    voucherButton->setEnabled(false);
    m_claims->exportVouchers(*m_actions, m_shownCriteria,
                             [this] { voucherButton->setEnabled(true); });
}

void InfoSqlWindow::exportText()
{
    workbook_export::run(this, m_seams, m_ledger, DataRowName, *model,
                         QStringLiteral("查询结果已导出至："));
}
