#include "history/reconcile_window.h"

#include "ledger/compact_date.h"
#include "ledger/ledger_error.h"
#include "ledger/sha256.h"
#include "platform/action_runner.h"
#include "platform/background_work.h"
#include "platform/paths.h"
#include "reconcile/invoice_list.h"
#include "sheets/workbook_export.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTableView>

#include <utility>

namespace {

constexpr Reconciliation::Group kGroups[] = {
    Reconciliation::Group::ReceivedNotClaimed, Reconciliation::Group::ClaimedNotReceived,
    Reconciliation::Group::StatusDoubtful, Reconciliation::Group::NotBooked};

const QString kTitle = QStringLiteral("对账");

// A kept list's import as the window names it.
QString importText(const Ledger::ListImport& i)
{
    return QStringLiteral("发票清单：%1（%2 导入，%3 张发票）").arg(i.fileName, i.at).arg(i.rows);
}

// 导入清单's work: the file read (bounded as every list is), its digest and
// its invoices kept; the lines of its notice.
QStringList importFile(const Ledger& ledger, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LedgerError(QStringLiteral("无法打开 ") + path + QStringLiteral("：") +
                          file.errorString());
    if (file.size() > InvoiceList::kMaxBytes)
        throw LedgerError(QStringLiteral("文件过大，不是发票清单：") + path);
    const QByteArray bytes = file.readAll();
    const QString name = QFileInfo(path).fileName();
    const Result<InvoiceList> list = InvoiceList::read(name, bytes);
    if (!list)
        throw LedgerError(list.error());
    const auto flags = ledger.importList(name, Sha256::of(bytes), list->invoices());
    QStringList lines{
        QStringLiteral("已导入发票清单 %1：%2 张发票").arg(name).arg(list->invoices().size())};
    if (!flags.empty()) {
        lines << QStringLiteral("发票清单标记了 %1 条报销记录：").arg(flags.size());
        for (const Ledger::ListFlag& f : flags)
            lines << QStringLiteral("%1/%2：%3 → %4").arg(f.code, f.number, f.before, f.state);
    }
    return lines;
}

} // namespace

const QString ReconcileWindow::kNoList = QStringLiteral("尚未导入发票清单");

ReconcileWindow::ReconcileWindow(Ledger ledger, UiSeams seams, QString buyer, QWidget* owner)
    : QDialog(owner), m_ledger(std::move(ledger)), m_seams(std::move(seams)),
      m_buyer(std::move(buyer))
{
    init_ui();
    m_actions = std::make_unique<ActionRunner>(
        this, [this](const QString& title, const QString& text) { m_seams.notice(title, text); });
    m_work = std::make_unique<BackgroundWork>(this);
    m_work->onFailure([this](const QString& reason) {
        setBusy(false);
        labelStatus->setText(QStringLiteral("对账失败：") + reason);
    });
}

ReconcileWindow::~ReconcileWindow() = default;

void ReconcileWindow::init_ui()
{
    setWindowTitle(kTitle);
    resize(1100, 600);

    labelPeriod = new QLabel(this);
    labelPeriod->setObjectName(QStringLiteral("labelPeriod"));
    labelPeriod->setGeometry(20, 15, 300, 25);
    importButton = new QPushButton(QStringLiteral("导入清单"), this);
    importButton->setObjectName(QStringLiteral("importList"));
    importButton->setGeometry(330, 15, 90, 25);
    connect(importButton, &QPushButton::clicked, this, &ReconcileWindow::importList);
    exportButton = new QPushButton(QStringLiteral("导出"), this);
    exportButton->setObjectName(QStringLiteral("export"));
    exportButton->setGeometry(430, 15, 80, 25);
    connect(exportButton, &QPushButton::clicked, this, &ReconcileWindow::exportFindings);
    notBookedButton = new QPushButton(QStringLiteral("导出未入账"), this);
    notBookedButton->setObjectName(QStringLiteral("exportNotBooked"));
    notBookedButton->setGeometry(520, 15, 100, 25);
    connect(notBookedButton, &QPushButton::clicked, this, &ReconcileWindow::exportNotBooked);
    labelList = new QLabel(kNoList, this);
    labelList->setObjectName(QStringLiteral("labelList"));
    labelList->setGeometry(20, 45, 1060, 25);

    groups = new QTabBar(this);
    groups->setObjectName(QStringLiteral("groups"));
    groups->setGeometry(20, 75, 1060, 30);
    for (const Reconciliation::Group g : kGroups)
        groups->addTab(Reconciliation::groupWord(g));
    connect(groups, &QTabBar::currentChanged, this, &ReconcileWindow::showGroup);

    model = new ReconcileModel(this);
    findingsTable = new QTableView(this);
    findingsTable->setObjectName(QStringLiteral("findingsTable"));
    findingsTable->setGeometry(20, 105, 1060, 430);
    findingsTable->setModel(model);
    findingsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    findingsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    findingsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    findingsTable->setTabKeyNavigation(false);
    findingsTable->horizontalHeader()->setStretchLastSection(true);
    findingsTable->installEventFilter(this);

    labelTotals = new QLabel(this);
    labelTotals->setObjectName(QStringLiteral("labelTotals"));
    labelTotals->setGeometry(20, 540, 1060, 25);
    labelStatus = new QLabel(this);
    labelStatus->setObjectName(QStringLiteral("labelStatus"));
    labelStatus->setGeometry(20, 565, 1060, 25);

    // From the keyboard: the table, its groups, then the buttons; Ctrl+PgDn
    // and Ctrl+PgUp turn to the next and previous group wherever the focus is.
    setTabOrder(findingsTable, groups);
    setTabOrder(groups, importButton);
    setTabOrder(importButton, exportButton);
    setTabOrder(exportButton, notBookedButton);
    const auto turn = [this](int by) {
        groups->setCurrentIndex((groups->currentIndex() + by + groups->count()) % groups->count());
    };
    connect(new QShortcut(QKeySequence(Qt::CTRL | int(Qt::Key_PageDown)), this),
            &QShortcut::activated, this, [turn] { turn(1); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | int(Qt::Key_PageUp)), this),
            &QShortcut::activated, this, [turn] { turn(-1); });
}

bool ReconcileWindow::busy() const
{
    return m_reading || m_actions->running();
}

QStringList ReconcileWindow::groupTitles() const
{
    QStringList titles;
    for (int i = 0; i < groups->count(); ++i)
        titles << groups->tabText(i);
    return titles;
}

QString ReconcileWindow::totalsText() const
{
    return labelTotals->text();
}

QString ReconcileWindow::listText() const
{
    return labelList->text();
}

void ReconcileWindow::showFor(const Ledger::SearchCriteria& criteria)
{
    m_from = criteria.issueFrom;
    m_to = criteria.issueTo;
    labelPeriod->setText(QStringLiteral("开票日期：%1 至 %2")
                             .arg(compact_date::shown(m_from), compact_date::shown(m_to)));
    show();
    raise();
    activateWindow();
    findingsTable->setFocus();
    refresh();
}

void ReconcileWindow::setBusy(bool busy)
{
    m_reading = busy;
    for (QPushButton* b : {importButton, exportButton, notBookedButton})
        b->setEnabled(!busy);
}

void ReconcileWindow::refresh()
{
    if (m_reading)
        return;
    setBusy(true);
    labelStatus->setText(QStringLiteral("正在对账……"));
    const Ledger ledger = m_ledger;
    const QString from = m_from;
    const QString to = m_to;
    const QString buyer = m_buyer;
    m_work->run<Read>(
        [ledger, from, to, buyer](const BackgroundWork::Job&) {
            Read read{Reconciliation::ofKept(ledger, from, to, buyer), {}, ledger.listImports(1)};
            read.totals = Reconciliation::totals(read.findings);
            return read;
        },
        [this](Read read) { shownFindings(std::move(read)); });
}

void ReconcileWindow::shownFindings(Read read)
{
    setBusy(false);
    m_findings = std::move(read.findings);
    m_totals = read.totals;
    labelList->setText(read.imports.empty() ? kNoList : importText(read.imports.front()));
    for (int i = 0; i < groups->count(); ++i)
        groups->setTabText(i, QStringLiteral("%1 %2")
                                  .arg(Reconciliation::groupWord(kGroups[i]))
                                  .arg(m_totals[size_t(kGroups[i])].count));
    labelStatus->clear();
    showGroup(groups->currentIndex());
    // Before any list is kept, importing one is what there is to do.
    if (read.imports.empty())
        importButton->setFocus();
    else
        findingsTable->setFocus();
}

void ReconcileWindow::showGroup(int index)
{
    if (index < 0)
        return;
    const Reconciliation::Group g = kGroups[index];
    model->setFindings(m_findings, g);
    findingsTable->resizeColumnsToContents();
    findingsTable->horizontalHeader()->setStretchLastSection(true);
    if (model->rows() > 0)
        findingsTable->selectRow(0);
    labelTotals->setText(Reconciliation::totalsText(g, m_totals[size_t(g)]));
}

bool ReconcileWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == findingsTable && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QModelIndex at = findingsTable->currentIndex();
            if (!at.isValid())
                return true;
            const Reconciliation::Finding& f = model->finding(at.row());
            if (f.group == Reconciliation::Group::ReceivedNotClaimed)
                labelStatus->setText(QStringLiteral("发票 %1 未报销").arg(f.number));
            else
                emit openClaim(f.code, f.number);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ReconcileWindow::importList()
{
    if (busy())
        return;
    const QStringList chosen = m_seams.askOpenPaths(
        this, {QStringLiteral("导入发票清单"), paths::inWorkingFolder(QString()),
               QStringLiteral("发票清单 (*.xlsx *.csv *.zip)")});
    if (chosen.isEmpty())
        return;
    const Ledger ledger = m_ledger;
    importButton->setEnabled(false);
    m_actions->start({QStringLiteral("导入清单"), QStringLiteral("正在导入发票清单……"), QString(),
                      0,
                      [ledger, path = chosen.first()](const LongAction::Control&) {
                          return importFile(ledger, path);
                      }},
                     [this](const QStringList&) {
                         importButton->setEnabled(true);
                         activateWindow(); // back from the notice
                         refresh();
                     });
}

void ReconcileWindow::exportFindings()
{
    if (busy())
        return;
    ReconcileModel all;
    all.setFindings(m_findings, std::nullopt);
    workbook_export::run(this, m_seams, m_ledger, ReconcileModel::kCaptions, all,
                         QStringLiteral("对账结果已导出至："),
                         compact_date::of(m_seams.today()) + QStringLiteral("对账.xlsx"));
}

void ReconcileWindow::exportNotBooked()
{
    if (busy())
        return;
    ReconcileModel notBooked;
    notBooked.setFindings(m_findings, Reconciliation::Group::NotBooked);
    if (notBooked.rows() == 0) {
        labelStatus->setText(QStringLiteral("没有已报销未入账的发票"));
        return;
    }
    workbook_export::run(this, m_seams, m_ledger, ReconcileModel::kCaptions, notBooked,
                         QStringLiteral("已报销未入账的发票已导出至："),
                         compact_date::of(m_seams.today()) + QStringLiteral("未入账.xlsx"));
}
