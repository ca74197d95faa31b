#pragma once

#include "booking/cost_lists.h"
#include "capture/batch_check.h"
#include "capture/batch_sheet.h"
#include "capture/claim_batch.h"
#include "capture/claim_save.h"
#include "capture/name_completer.h"
#include "mail/mail_collector.h"
#include "mail/mailbox_settings.h"
#include "platform/background_work.h"
#include "platform/secret_store.h"
#include "platform/ui_seams.h"
#include "sheets/print_preview.h"

#include <QWidget>

#include <memory>
#include <vector>

class ActionRunner;
class QTimer;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// 批量报销: an employee's stack of invoices, scanned into its input line or
// added as files, checked beside the UI thread, claimed together with one
// claimant, checker and remark (and department and category, where the
// settings list them), and exported as the claim's cover sheet.
// Keyboard: scan, Tab to the fields, Enter on 全部报销; Delete removes
// the chosen lines, Ctrl+O adds files, Ctrl+M collects the mailbox's invoice
// files (收取邮件发票), Ctrl+P prints the claim sheet, Esc closes.
class BatchWindow final : public QWidget
{
    Q_OBJECT

public:
    // `company` heads the printed claim sheet; `costs` are the departments
    // and categories a batch may be booked to.
    // Where invoices arrive by mail: the [Mailbox] settings and the store of
    // its authorisation code.
    struct Mailbox
    {
        MailboxSettings settings;
        std::shared_ptr<SecretStore> secrets;
    };
    BatchWindow(Ledger ledger, CaptureDecision decision, InvoiceFile reader, InvoiceTypes types,
                UiSeams seams, QString company = QString(), CostLists costs = CostLists(),
                Mailbox mailbox = Mailbox());
    ~BatchWindow() override;

    const ClaimBatch& batch() const { return m_batch; }
    // The claim sheet Ctrl+P prints: the company, the claim number and the
    // batch's names, the lines with their subtotals and totals, and the
    // signature lines, as HTML.
    QString printedSheet() const;
    // The claimant, department and category the cover sheet names.
    BatchSheet::Names sheetNames() const;
    // The kept originals of the claim's invoices (the lines the totals
    // count), as Ctrl+P prints them after the sheet.
    print_preview::Originals claimOriginals() const;

public slots:
    // Shown and raised, the focus in the scan line.
    void openBatch();
    // Adds a line for each file; the window opens.
    void addFiles(const QStringList& paths);
    // Adds a line for a scanned or typed payload.
    void addPayload(const QString& payload);
    // 全部报销: every claimable line in one write, or none.
    void claimAll();
    // Writes the lines and the totals to a workbook.
    void exportBatch();
    // Ctrl+P: the claim sheet (printedSheet()) in Qt's print preview.
    void printBatch();
    // Removes the chosen lines.
    void removeChosen();
    // 收取邮件发票: the mailbox's mails not yet taken, collected beside the UI
    // thread (the authorisation code asked once, then kept in the system's
    // credential store); each invoice file a line named after its mail, a
    // mail with only a link a line naming the link.
    void collectMail();
    // The collected mails' lines, as if their files were opened together.
    void addMail(const MailCollector::Collected& collected);
    // Whether a collection (or the marking of mails read) runs.
    bool collecting() const;
    void openFiles();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter on 部门 or 费用类别 goes on, as it does in the fields.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void init_ui();
    void setKeyOrder();
    // A batch already claimed gives way to the next one.
    void startAnewIfStored();
    // An empty batch, its names, remark, department and category cleared.
    void startAnew();
    void settled(int id, std::vector<ClaimBatch::Checked> checked);
    // Where the settings ask for it (mark_read), the claimed mails marked read.
    void markRead(const std::vector<ClaimBatch::MailRef>& mails);
    void render();
    bool notice(const QString& text,
                platform::NoticeButtons buttons = platform::NoticeButtons::Ok) const;

    QLabel* labelHint = nullptr;
    QLineEdit* lineEdit_scan = nullptr;
    QTableWidget* batchTable = nullptr;
    QLabel* labelTotals = nullptr;
    QLineEdit* lineEdit_claimant = nullptr;
    QLineEdit* lineEdit_chker = nullptr;
    QLineEdit* lineEdit_remark = nullptr;
    QComboBox* comboDepartment = nullptr;
    QComboBox* comboCategory = nullptr;
    QPushButton* claimButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* closeButton = nullptr;

    Ledger m_ledger;
    InvoiceTypes m_types;
    UiSeams m_seams;
    QString m_company;
    CostLists m_costs;
    ClaimSave m_save;
    ClaimBatch m_batch;
    std::unique_ptr<BatchCheck> m_check;
    InvoiceFile m_reader; // reads an original's fields for its printed page
    NameCompleter* m_names = nullptr;
    BackgroundWork m_namesWork; // the names the register knows
    Mailbox m_mailbox;
    QTimer* m_renderSoon = nullptr;          // the lines shown again while a batch settles
    std::unique_ptr<ActionRunner> m_actions; // 收取邮件发票
};
