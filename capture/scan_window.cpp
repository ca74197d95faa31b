#include "capture/scan_window.h"

#include "platform/status_line.h"

#include "capture/einvoice_paths.h"
#include "capture/my_line_edit.h"
#include "platform/on_screen.h"

#include <QGuiApplication>
#include <QLabel>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

const QString SmWindow::kHint =
    QStringLiteral("可将电子发票文件拖到此处，或按 Ctrl+O 打开；Ctrl+M 收取邮件发票");

SmWindow::SmWindow(UiSeams seams) : QMainWindow(nullptr), m_seams(std::move(seams))
{
    init_ui();
}

SmWindow::~SmWindow()
{
    disconnect(lineEdit_sm, nullptr, this, nullptr);
}

void SmWindow::init_ui()
{
    setFixedSize(400, 240);
    setWindowTitle(QStringLiteral("扫描发票二维码"));
    auto* central = new QWidget(this);
    setCentralWidget(central);

    smlabel1 = new QLabel(QStringLiteral("发票等待中。。。"), central);
    smlabel1->setObjectName(QStringLiteral("smlabel1"));
    smlabel1->setGeometry(120, 50, 200, 80);
    smlabel1->setFocusPolicy(Qt::NoFocus);
    smlabel2 = new QLabel(QStringLiteral("请将发票的二维码对准扫码台，开始扫描"), central);
    smlabel2->setObjectName(QStringLiteral("smlabel2"));
    smlabel2->setGeometry(80, 100, 240, 80);
    smlabel2->setFocusPolicy(Qt::NoFocus);

    labelHint = new QLabel(kHint, central);
    labelHint->setObjectName(QStringLiteral("labelHint"));
    labelHint->setGeometry(20, 160, 360, 20);
    labelHint->setAlignment(Qt::AlignCenter);
    labelHint->setFocusPolicy(Qt::NoFocus);
    labelStatus = new QLabel(central);
    labelStatus->setObjectName(QStringLiteral("labelStatus"));
    labelStatus->setGeometry(20, 185, 360, 45);
    labelStatus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labelStatus->setWordWrap(true);
    labelStatus->setFocusPolicy(Qt::NoFocus);
    status_line::show(labelStatus, QString(), status_line::Kind::Warning);

    // Zero wide and outside the window: never seen, but it holds the focus.
    lineEdit_sm = new MyLineEdit(central);
    lineEdit_sm->setObjectName(QStringLiteral("lineEdit_sm"));
    lineEdit_sm->setGeometry(455, 30, 0, 21);
    lineEdit_sm->setAttribute(Qt::WA_InputMethodEnabled, false);
    lineEdit_sm->setAccessibleName(QStringLiteral("扫描输入"));
    lineEdit_sm->setFocus();

    connect(lineEdit_sm, &QLineEdit::returnPressed, this, &SmWindow::takePayload);
    connect(lineEdit_sm, &MyLineEdit::misFocus_signal, this, &SmWindow::focusLost);

    setAcceptDrops(true);
    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, &SmWindow::openFiles);
    auto* mail = new QShortcut(QKeySequence(Qt::CTRL | int(Qt::Key_M)), this);
    connect(mail, &QShortcut::activated, this, &SmWindow::mailRequested);
}

void SmWindow::openFiles()
{
    // The dialog takes the focus: the scan window is not left for it, and
    // waits again when it is cancelled.
    m_choosingFiles = true;
    const QStringList paths = m_seams.askOpenPaths(this, einvoice_paths::openRequest());
    m_choosingFiles = false;
    if (!paths.isEmpty()) {
        emit filesChosen(paths);
        return;
    }
    if (isVisible())
        showWaiting();
}

void SmWindow::dragEnterEvent(QDragEnterEvent* event)
{
    einvoice_paths::acceptDrag(event);
}

void SmWindow::dropEvent(QDropEvent* event)
{
    if (const QStringList paths = einvoice_paths::takeDrop(event); !paths.isEmpty())
        emit filesChosen(paths);
}

void SmWindow::focusLost()
{
    if (m_choosingFiles)
        return;
    // A window that is no longer shown cannot be where the user went: its
    // activation arrived after it was hidden (the form, answered at once).
    // The scan window keeps waiting, and takes the focus back.
    const QWindow* now = QGuiApplication::focusWindow();
    if (isVisible() && now && !now->isVisible()) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                showWaiting();
        });
        return;
    }
    close();
}

void SmWindow::takePayload()
{
    const QString payload = lineEdit_sm->text();
    lineEdit_sm->clear();
    emit payloadEntered(payload);
}

void SmWindow::openScan()
{
    showWaiting();
    emit scanOpened();
}

void SmWindow::showWaiting()
{
    show();
    raise();
    activateWindow();
    lineEdit_sm->setFocus();
}

void SmWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    on_screen::keep(this);
    lineEdit_sm->setFocus();
}

void SmWindow::showStatus(const QString& text)
{
    status_line::show(labelStatus, text, status_line::Kind::Warning);
}

void SmWindow::showSaved(const QString& text)
{
    status_line::show(labelStatus, text, status_line::Kind::Done);
}
