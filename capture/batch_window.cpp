#include "capture/batch_window.h"

#include "capture/batch_sheet.h"
#include "capture/einvoice_paths.h"
#include "ledger/compact_date.h"
#include "ledger/ledger_error.h"
#include "mail/imap_mailbox.h"
#include "platform/action_runner.h"
#include "platform/on_screen.h"
#include "sheets/print_preview.h"
#include "sheets/print_sheet.h"
#include "sheets/workbook_export.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

const QString kTitle = QStringLiteral("批量报销");

} // namespace

BatchWindow::BatchWindow(Ledger ledger, CaptureDecision decision, InvoiceFile reader,
                         InvoiceTypes types, UiSeams seams, QString company, CostLists costs,
                         Mailbox mailbox)
    : QWidget(nullptr), m_ledger(ledger), m_types(types), m_seams(std::move(seams)),
      m_company(std::move(company)), m_costs(std::move(costs)),
      m_save(std::move(ledger), std::move(types), m_costs.requireCategory), m_reader(reader),
      m_namesWork(this), m_mailbox(std::move(mailbox))
{
    if (!m_mailbox.secrets)
        m_mailbox.secrets = SecretStore::inMemory();
    m_renderSoon = new QTimer(this);
    m_renderSoon->setSingleShot(true);
    m_renderSoon->setInterval(200);
    connect(m_renderSoon, &QTimer::timeout, this, &BatchWindow::render);
    m_actions = std::make_unique<ActionRunner>(
        this, [this](const QString& title, const QString& text) { m_seams.notice(title, text); });
    m_check =
        std::make_unique<BatchCheck>(std::move(decision), std::move(reader), this,
                                     [this](int id, std::vector<ClaimBatch::Checked> checked) {
                                         settled(id, std::move(checked));
                                     });
    init_ui();
}

BatchWindow::~BatchWindow()
{
    m_actions.reset(); // stops a collection and waits for it
    m_check.reset();   // waits for the checks still running
}

void BatchWindow::init_ui()
{
    setWindowTitle(kTitle);
    resize(1000, 520);
    auto* layout = new QVBoxLayout(this);

    labelHint = new QLabel(QStringLiteral("扫描发票二维码，或拖入电子发票文件、按 Ctrl+O "
                                          "打开、Ctrl+M 收取邮件；Delete 删除所选行"),
                           this);
    labelHint->setObjectName(QStringLiteral("labelHint"));
    layout->addWidget(labelHint);

    lineEdit_scan = new QLineEdit(this);
    lineEdit_scan->setObjectName(QStringLiteral("lineEdit_scan"));
    lineEdit_scan->setPlaceholderText(QStringLiteral("扫描输入，回车添加"));
    lineEdit_scan->setAccessibleName(QStringLiteral("扫描输入"));
    lineEdit_scan->setAttribute(Qt::WA_InputMethodEnabled, false);
    layout->addWidget(lineEdit_scan);
    connect(lineEdit_scan, &QLineEdit::returnPressed, this, [this] {
        const QString payload = lineEdit_scan->text();
        lineEdit_scan->clear();
        if (!payload.isEmpty())
            addPayload(payload);
    });

    batchTable = new QTableWidget(0, BatchSheet::kColumns, this);
    batchTable->setObjectName(QStringLiteral("batchTable"));
    batchTable->setHorizontalHeaderLabels(BatchSheet::kCaptions);
    batchTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    batchTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    batchTable->setTabKeyNavigation(false);
    batchTable->horizontalHeader()->setStretchLastSection(true);
    batchTable->verticalHeader()->setVisible(false);
    // Columns are sized to their first lines (and those in view): a batch of
    // a thousand stays quick. The horizontal header's precision is the one
    // that sizing the columns reads.
    batchTable->horizontalHeader()->setResizeContentsPrecision(200);
    layout->addWidget(batchTable, 1);
    auto* remove =
        new QShortcut(QKeySequence::Delete, batchTable, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &BatchWindow::removeChosen);

    labelTotals = new QLabel(this);
    labelTotals->setObjectName(QStringLiteral("labelTotals"));
    labelTotals->setToolTip(Ledger::kAmountMeaning);
    layout->addWidget(labelTotals);

    auto* fields = new QHBoxLayout();
    const auto field = [this, fields](const QString& caption, const QString& name) {
        auto* label = new QLabel(caption, this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        label->setBuddy(edit);
        fields->addWidget(label);
        fields->addWidget(edit, 1);
        return edit;
    };
    lineEdit_claimant = field(QStringLiteral("报销人"), QStringLiteral("lineEdit_claimant"));
    lineEdit_chker = field(QStringLiteral("核验人"), QStringLiteral("lineEdit_chker"));
    m_names = new NameCompleter(this);
    m_names->attachTo(lineEdit_claimant);
    m_names->attachTo(lineEdit_chker);
    lineEdit_remark = field(QStringLiteral("备注"), QStringLiteral("lineEdit_remark"));
    const auto choice = [this, fields](const QString& caption, const QString& name,
                                       const QStringList& names) {
        auto* label = new QLabel(caption, this);
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->addItem(QString()); // none chosen
        box->addItems(names);
        box->setAccessibleName(caption);
        box->installEventFilter(this);
        label->setBuddy(box);
        label->setVisible(!names.isEmpty());
        box->setVisible(!names.isEmpty());
        fields->addWidget(label);
        fields->addWidget(box);
        return box;
    };
    comboDepartment =
        choice(Ledger::kDepartmentCaption, QStringLiteral("comboDepartment"), m_costs.departments);
    comboCategory =
        choice(Ledger::kCategoryCaption, QStringLiteral("comboCategory"), m_costs.categoryNames());
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    const auto button = [this, buttons](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(true); // Enter on the focused button presses it
        buttons->addWidget(b);
        return b;
    };
    claimButton = button(QStringLiteral("全部报销"), QStringLiteral("claimAll"));
    exportButton = button(QStringLiteral("导出"), QStringLiteral("exportBatch"));
    closeButton = button(QStringLiteral("关闭"), QStringLiteral("closeBatch"));
    layout->addLayout(buttons);
    connect(claimButton, &QPushButton::clicked, this, &BatchWindow::claimAll);
    connect(exportButton, &QPushButton::clicked, this, &BatchWindow::exportBatch);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    // Enter in a field goes on to the next, the last one to 全部报销.
    const std::pair<QLineEdit*, QWidget*> next[] = {{lineEdit_claimant, lineEdit_chker},
                                                    {lineEdit_chker, lineEdit_remark}};
    for (const auto& [from, to] : next) {
        QWidget* target = to;
        connect(from, &QLineEdit::returnPressed, target, [target] { target->setFocus(); });
    }
    connect(lineEdit_remark, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });

    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, &BatchWindow::openFiles);
    auto* mail = new QShortcut(QKeySequence(Qt::CTRL | int(Qt::Key_M)), this);
    connect(mail, &QShortcut::activated, this, &BatchWindow::collectMail);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, this, &BatchWindow::printBatch);
    setAcceptDrops(true);
    setKeyOrder();
    render();
}

// The scan line, the three fields, the buttons, then the lines.
void BatchWindow::setKeyOrder()
{
    QWidget* const order[] = {lineEdit_scan,   lineEdit_claimant, lineEdit_chker, lineEdit_remark,
                              comboDepartment, comboCategory,     claimButton,    exportButton,
                              closeButton,     batchTable};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void BatchWindow::openBatch()
{
    // The names to complete from, read beside the UI thread each time the
    // window opens: other clerks' claims may have added some.
    const ClaimSave names = m_save;
    m_namesWork.run<QStringList>([names](const BackgroundWork::Job&) { return names.knownNames(); },
                                 [this](const QStringList& known) { m_names->setNames(known); });
    show();
    on_screen::fit(this); // a small screen: the whole window, 状态 included
    raise();
    activateWindow();
    lineEdit_scan->setFocus();
}

void BatchWindow::startAnewIfStored()
{
    if (m_batch.totals().stored)
        startAnew();
}

void BatchWindow::startAnew()
{
    // Another batch is another person's claim: nothing of the last one is
    // filled in (its names stay offered by the completer).
    m_batch.clear();
    lineEdit_claimant->clear();
    lineEdit_chker->clear();
    lineEdit_remark->clear();
    comboDepartment->setCurrentIndex(0);
    comboCategory->setCurrentIndex(0);
}

void BatchWindow::addFiles(const QStringList& paths)
{
    startAnewIfStored();
    for (const QString& path : paths)
        m_check->checkFile(m_batch.add(QFileInfo(path).fileName()), path);
    render();
    openBatch();
}

void BatchWindow::addPayload(const QString& payload)
{
    startAnewIfStored();
    m_check->checkPayload(m_batch.add(QString(), QrPayload::parse(payload, m_types)), payload);
    render();
    batchTable->scrollToBottom();
}

void BatchWindow::openFiles()
{
    const QStringList paths = m_seams.askOpenPaths(this, einvoice_paths::openRequest());
    if (!paths.isEmpty())
        addFiles(paths);
}

bool BatchWindow::collecting() const
{
    return m_actions->running();
}

void BatchWindow::collectMail()
{
    openBatch();
    const MailboxSettings& settings = m_mailbox.settings;
    if (!settings.configured()) {
        notice(QStringLiteral(
            "尚未设置邮箱：请在 config/user.ini 的 [Mailbox] 中填写 host（邮箱服务器）"
            "和 user（邮箱账号）"));
        return;
    }
    if (m_actions->running())
        return;
    const QString key = settings.key();
    std::optional<QString> code = m_mailbox.secrets->read(key);
    if (!code || code->isEmpty()) {
        code = m_seams.askText(
            this, {QStringLiteral("收取邮件发票"),
                   QStringLiteral("邮箱 %1 的授权码（或密码）：").arg(settings.imap.user),
                   QString(),
                   {},
                   true});
        if (!code || code->isEmpty())
            return;
    }
    ImapMailbox::Settings imap = settings.imap;
    imap.password = *code;
    const Ledger ledger = m_ledger;
    auto collected = std::make_shared<std::optional<MailCollector::Collected>>();
    m_actions->start({QStringLiteral("收取邮件发票"), QStringLiteral("正在收取邮件发票……"),
                      QStringLiteral("取消"), 0,
                      [ledger, imap, settings, key, collected](const LongAction::Control& control) {
                          ImapMailbox mailbox(imap);
                          const auto taken = [&ledger, &key](quint32 validity) {
                              QSet<quint32> uids;
                              for (const quint32 uid : ledger.mailsTaken(key, validity))
                                  uids.insert(uid);
                              return uids;
                          };
                          auto got = MailCollector::collect(mailbox, settings, taken, control);
                          if (!got)
                              throw LedgerError(got.error());
                          *collected = std::move(got.value());
                          return QStringList();
                      }},
                     [this, key, code = *code, collected](const QStringList& lines) {
                         if (!*collected) {
                             // A refused code is asked for again next time.
                             if (!lines.isEmpty() &&
                                 lines.front().contains(QStringLiteral("拒绝登录")))
                                 m_mailbox.secrets->forget(key);
                             return;
                         }
                         m_mailbox.secrets->write(key, code);
                         addMail(**collected);
                     });
}

void BatchWindow::markRead(const std::vector<ClaimBatch::MailRef>& mails)
{
    const MailboxSettings& settings = m_mailbox.settings;
    const auto code = m_mailbox.secrets->read(settings.key());
    if (!settings.markRead || mails.empty() || !code || m_actions->running())
        return;
    ImapMailbox::Settings imap = settings.imap;
    imap.password = *code;
    std::vector<quint32> uids;
    for (const ClaimBatch::MailRef& m : mails)
        if (m.mailbox == settings.key())
            uids.push_back(m.uid);
    m_actions->start({QStringLiteral("标记邮件已读"), QStringLiteral("正在标记已报销的邮件……"),
                      QString(), 0, [imap, uids](const LongAction::Control&) {
                          ImapMailbox mailbox(imap);
                          if (const auto done = mailbox.markRead(uids); !done)
                              throw LedgerError(done.error());
                          return QStringList();
                      }});
}

void BatchWindow::addMail(const MailCollector::Collected& collected)
{
    if (collected.mails.empty()) {
        notice(QStringLiteral("没有新的邮件发票（查看了 %1 封邮件）").arg(collected.looked));
        return;
    }
    startAnewIfStored();
    const QString mailbox = m_mailbox.settings.key();
    for (const MailCollector::Mail& mail : collected.mails) {
        const ClaimBatch::MailRef ref{mailbox, collected.uidValidity, mail.uid};
        if (mail.files.empty()) {
            const int id = m_batch.add(mail.source, std::nullopt, ref);
            ClaimBatch::Checked onlyLinks;
            onlyLinks.reason = QStringLiteral("邮件中没有发票文件，只有链接：") +
                               mail.links.join(QStringLiteral(" "));
            m_batch.settle(id, onlyLinks);
            continue;
        }
        for (const MailCollector::File& file : mail.files)
            m_check->checkBytes(
                m_batch.add(file.name + QStringLiteral("（") + mail.source + QStringLiteral("）"),
                            std::nullopt, ref),
                file.name, file.bytes);
    }
    render();
    openBatch();
    // What the mails held besides invoice files, or too large to take, is named.
    QStringList passed;
    for (const MailCollector::Mail& mail : collected.mails)
        for (const QString& item : mail.skipped)
            passed << QStringLiteral("%1（%2）").arg(item, mail.source);
    if (!passed.isEmpty()) {
        constexpr int kShown = 20;
        const int more = passed.size() - kShown;
        if (more > 0)
            passed = passed.mid(0, kShown) << QStringLiteral("…… 另有 %1 项").arg(more);
        notice(QStringLiteral("以下附件不是发票文件或过大，未收取：\n") +
               passed.join(QLatin1Char('\n')));
    }
}

void BatchWindow::settled(int id, std::vector<ClaimBatch::Checked> checked)
{
    m_batch.settle(id, std::move(checked));
    // A long batch settles line by line: shown now and then while it does,
    // at once when its last line is settled.
    if (!m_batch.checking()) {
        m_renderSoon->stop();
        render();
    } else if (!m_renderSoon->isActive()) {
        m_renderSoon->start();
    }
}

void BatchWindow::removeChosen()
{
    std::set<int> rows;
    for (const QModelIndex& index : batchTable->selectionModel()->selectedRows())
        rows.insert(index.row());
    if (rows.empty() && batchTable->currentRow() >= 0)
        rows.insert(batchTable->currentRow());
    if (rows.empty())
        return;
    const int next = *rows.begin();
    // A mail whose every line goes may be set aside for good (不报销), or be
    // offered again the next time the mailbox is collected.
    std::vector<ClaimBatch::MailRef> gone;
    const ClaimBatch::Mails chosen = m_batch.mails({rows.begin(), rows.end()});
    for (const ClaimBatch::MailRef& m : chosen.with) {
        bool whole = true;
        for (int row = 0; row < m_batch.size() && whole; ++row) {
            const auto& other = m_batch.line(row).mail;
            whole = rows.count(row) != 0 || !other || other->mailbox != m.mailbox ||
                    other->uidValidity != m.uidValidity || other->uid != m.uid;
        }
        if (whole)
            gone.push_back(m);
    }
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        m_batch.remove(*row);
    render();
    if (!gone.empty() &&
        notice(QStringLiteral("删除的行来自 %1 封邮件：是否将这些邮件记为不报销？"
                              "（确定：以后收取邮件发票时不再列出；取消：下次仍会列出）")
                   .arg(gone.size()),
               platform::NoticeButtons::YesNo)) {
        try {
            for (const ClaimBatch::MailRef& m : gone)
                m_ledger.markMailsTaken(m.mailbox, m.uidValidity, {m.uid}, Ledger::kMailSetAside);
        } catch (const LedgerError& e) {
            notice(QStringLiteral("邮件的收取记录未能保存：") + e.noticeText());
        }
    }
    if (m_batch.size() > 0)
        batchTable->selectRow(std::min(next, m_batch.size() - 1));
}

namespace {

constexpr int kStatusRoom = 200; // what 状态 keeps of the table's width
constexpr int kNarrowest = 80;   // a column cut no narrower

} // namespace

void BatchWindow::render()
{
    batchTable->setRowCount(m_batch.size());
    for (int row = 0; row < m_batch.size(); ++row)
        for (int column = 0; column < BatchSheet::kColumns; ++column) {
            const QString text = BatchSheet::lineText(m_batch, row, column);
            QTableWidgetItem* item = batchTable->item(row, column);
            if (!item) {
                item = new QTableWidgetItem(text);
                item->setToolTip(text); // whole, where its column cuts it
                batchTable->setItem(row, column, item);
            } else if (item->text() != text) {
                item->setText(text);
                item->setToolTip(text);
            }
        }
    // Codes and 20-digit numbers are read whole; sizing ends the last column's stretch.
    batchTable->resizeColumnsToContents();
    // Where the lines are wider than the table, a long file name or trip,
    // then a long type, give way (whole in their tooltips), so 状态 stays in view.
    int excess = -(batchTable->viewport()->width() - kStatusRoom);
    for (int column = 0; column < BatchSheet::ColumnStatus; ++column)
        excess += batchTable->columnWidth(column);
    for (const int column : {BatchSheet::ColumnSource, BatchSheet::ColumnType}) {
        if (excess <= 0)
            break;
        const int width = batchTable->columnWidth(column);
        const int narrower = std::max(kNarrowest, width - excess);
        batchTable->setColumnWidth(column, narrower);
        excess -= width - narrower;
    }
    batchTable->horizontalHeader()->setStretchLastSection(false);
    batchTable->horizontalHeader()->setStretchLastSection(true);
    labelTotals->setText(m_batch.totalsText());
    claimButton->setEnabled(!m_batch.totals().stored);
}

bool BatchWindow::notice(const QString& text, platform::NoticeButtons buttons) const
{
    return m_seams.notice(QString::fromUtf8(platform::kInfoTitle), text, buttons);
}

void BatchWindow::claimAll()
{
    if (m_batch.checking()) {
        notice(QStringLiteral("仍有发票正在核验，请稍候再报销"));
        return;
    }
    std::vector<int> rows;
    std::vector<Ledger::NewClaim> claims =
        m_batch.claims({lineEdit_claimant->text(), lineEdit_chker->text(), lineEdit_remark->text(),
                        comboDepartment->currentText(), comboCategory->currentText()},
                       compact_date::of(m_seams.today()), &rows);
    // A ticket goes to the travel category where the batch names none.
    for (Ledger::NewClaim& c : claims)
        if (c.claim.category.isEmpty() && CostLists::isTravelTicket(c.claim.fptype))
            c.claim.category = m_costs.travelCategory();
    if (claims.empty()) {
        notice(ClaimSave::kNothingToClaim);
        return;
    }
    if (lineEdit_claimant->text().trimmed().isEmpty()) { // asked before any doubt
        notice(ClaimSave::kClaimantMissing);
        lineEdit_claimant->setFocus();
        return;
    }
    if (m_costs.requireCategory &&
        std::any_of(claims.begin(), claims.end(),
                    [](const Ledger::NewClaim& c) { return c.claim.category.isEmpty(); })) {
        notice(CostLists::kCategoryMissing);
        comboCategory->setFocus();
        return;
    }
    if (const int remarked = m_batch.remarked();
        remarked > 0 &&
        !notice(QStringLiteral("其中 %1 张发票核验时提示异常，是否仍要全部报销？").arg(remarked),
                platform::NoticeButtons::Doubt))
        return;
    // As a single scan would be: claimed unchecked only when the clerk says so.
    if (const int unchecked = m_batch.unchecked();
        unchecked > 0 &&
        !notice(QStringLiteral("其中 %1 张发票未能联网核验，是否仍要全部报销？").arg(unchecked),
                platform::NoticeButtons::Doubt))
        return;

    // The batch's mails are taken with its claims: those it claims from, and
    // the rest set aside.
    const ClaimBatch::Mails mails = m_batch.mails(rows);
    std::vector<Ledger::MailTaken> taken;
    for (const ClaimBatch::MailRef& m : mails.with)
        taken.push_back({m.mailbox, m.uidValidity, m.uid, Ledger::kMailClaimed});
    for (const ClaimBatch::MailRef& m : mails.without)
        taken.push_back({m.mailbox, m.uidValidity, m.uid, Ledger::kMailSetAside});
    const ClaimSave::BatchDecision decision = m_save.saveAll(claims, taken);
    switch (decision.outcome) {
    case ClaimSave::Outcome::Saved: {
        m_names->add(lineEdit_claimant->text());
        m_names->add(lineEdit_chker->text());
        m_batch.markStored(rows, decision.claimNo);
        render();
        markRead(mails.with);
        const ClaimBatch::Totals t = m_batch.totals();
        notice(QStringLiteral("已报销 %1 张，%2 %3 元，报销单号 %4")
                   .arg(t.counted)
                   .arg(Ledger::kAmountTotal, t.amount, decision.claimNo));
        exportButton->setFocus(); // the cover sheet is what comes next
        return;
    }
    case ClaimSave::Outcome::AlreadyClaimed: {
        const int row = rows.at(*decision.duplicate);
        m_batch.markClaimed(row, decision.claimedOn, decision.claimant);
        render();
        batchTable->selectRow(row);
        notice(decision.notice + QStringLiteral("\n本批次未报销任何发票。"));
        return;
    }
    case ClaimSave::Outcome::Refused:
    case ClaimSave::Outcome::LedgerFailed:
        notice(decision.notice);
        return;
    }
}

void BatchWindow::exportBatch()
{
    if (m_batch.size() == 0) {
        notice(QStringLiteral("批次中没有发票"));
        return;
    }
    const BatchSheet sheet(m_batch, sheetNames());
    // Named by its claim number once claimed, so each batch of a day has its own.
    workbook_export::run(this, m_seams, m_ledger, BatchSheet::kCaptions, sheet,
                         QStringLiteral("批量报销清单已导出至："), m_batch.claimNo());
}

void BatchWindow::printBatch()
{
    if (m_batch.size() == 0) {
        notice(QStringLiteral("批次中没有发票"));
        return;
    }
    // One print is what the office files: the sheet, then the invoices.
    print_preview::show(this, printedSheet(), m_batch.claimNo(), claimOriginals());
}

print_preview::Originals BatchWindow::claimOriginals() const
{
    const ClaimBatch::Status counted =
        m_batch.totals().stored ? ClaimBatch::Status::Stored : ClaimBatch::Status::Claimable;
    print_preview::Originals pages;
    for (int row = 0; row < m_batch.size(); ++row) {
        const ClaimBatch::Checked& c = m_batch.line(row).checked;
        if (m_batch.status(row) != counted || !c.invoice)
            continue;
        // Claimed, the original is the one the register keeps.
        std::optional<Ledger::OriginalFile> original = c.original;
        if (counted == ClaimBatch::Status::Stored) {
            try {
                original = m_ledger.findOriginal(c.invoice->code, c.invoice->number);
            } catch (const LedgerError& e) {
                pages.push_back({QImage(), {c.invoice->number, e.noticeText()}});
                continue;
            }
        }
        if (!original)
            continue; // a paper invoice, scanned
        for (original_pages::Page& page :
             original_pages::of(original->name, original->bytes, m_reader))
            pages.push_back(std::move(page));
    }
    return pages;
}

BatchSheet::Names BatchWindow::sheetNames() const
{
    return {lineEdit_claimant->text(), comboDepartment->currentText(),
            comboCategory->currentText()};
}

QString BatchWindow::printedSheet() const
{
    QStringList subject = {m_batch.claimNo().isEmpty()
                               ? QStringLiteral("尚未报销")
                               : QStringLiteral("报销单号：") + m_batch.claimNo()};
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("报销人："), lineEdit_claimant->text()},
        {QStringLiteral("核验人："), lineEdit_chker->text()},
        {QStringLiteral("备注："), lineEdit_remark->text()},
        {Ledger::kDepartmentCaption + QStringLiteral("："), comboDepartment->currentText()},
        {Ledger::kCategoryCaption + QStringLiteral("："), comboCategory->currentText()}};
    for (const auto& [caption, text] : fields)
        if (!text.trimmed().isEmpty())
            subject << caption + text.trimmed();
    const BatchSheet sheet(m_batch);
    return print_sheet::html({m_company, QStringLiteral("报销单"),
                              subject.join(QStringLiteral("　　")), BatchSheet::kCaptions, sheet,
                              QString(), m_seams.today().toString(Qt::ISODate), sheet.rows()});
}

void BatchWindow::closeEvent(QCloseEvent* event)
{
    const ClaimBatch::Totals t = m_batch.totals();
    if (!t.stored && t.counted > 0 &&
        !notice(QStringLiteral("本批次还有 %1 张可报销的发票未报销，确定关闭吗？").arg(t.counted),
                platform::NoticeButtons::OkCancel)) {
        event->ignore();
        return;
    }
    // Closed, the batch is over: its checks still running are not heard.
    m_check->dropAll();
    startAnew();
    render();
    event->accept();
}

bool BatchWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == comboDepartment || watched == comboCategory)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BatchWindow::dragEnterEvent(QDragEnterEvent* event)
{
    einvoice_paths::acceptDrag(event);
}

void BatchWindow::dropEvent(QDropEvent* event)
{
    if (const QStringList paths = einvoice_paths::takeDrop(event); !paths.isEmpty())
        addFiles(paths);
}
