#include "app/about_dialog.h"

#include "app/rich_text.h"

#include "app/version_file.h"
#include "platform/paths.h"

#include <QBrush>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

namespace {
const QString kWhite = QStringLiteral("color:white");
}

AboutUs::AboutUs(const QString& makerUrl, const QString& versionFile, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("Dialog"));
    setFixedSize(400, 220);
    setWindowIcon(QIcon(paths::windowIcon()));
    QPalette palette = this->palette();
    palette.setBrush(backgroundRole(), QBrush(QPixmap(paths::aboutBackground())));
    setPalette(palette);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral(
        "QDialog{border:1px solid gray;width:300px;border-radius:5px;padding:2px 4px;}"));
    setWindowOpacity(1);

    const auto label = [this](const char* name, int x, int y, int w, bool white) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(x, y, w, 30);
        if (white)
            l->setStyleSheet(kWhite);
        return l;
    };
    label_SoftName = label("label_SoftName", 10, 120, 300, true);
    label_http = label("label_http", 120, 120, 300, false);
    label_http->setTextFormat(Qt::RichText);
    label_http->setOpenExternalLinks(true);
    label_vision = label("label_vision", 10, 140, 140, true);
    btn_update = new QPushButton(this); // connected to nothing
    btn_update->setObjectName(QStringLiteral("btn_update"));
    btn_update->setGeometry(160, 145, 80, 20);
    btn_update->setStyleSheet(QStringLiteral(
        "QPushButton{border:1px solid gray;width:300px;border-radius:10px;padding:2px 4px;}"));
    label_CopyRight = label("label_CopyRight", 10, 160, 300, true);
    label_SoftwareCopyRight = label("label_SoftwareCopyRight", 10, 180, 300, true);

    retranslateUi(makerUrl, versionFile);
}

void AboutUs::retranslateUi(const QString& makerUrl, const QString& versionFile)
{
    setWindowTitle(QStringLiteral("关于我们："));
    label_SoftName->setText(QStringLiteral("软件名称：Kovira"));
    label_http->setText(rich_text::link(makerUrl, makerUrl));
    // Read afresh for every dialog.
    label_vision->setText(QStringLiteral("版本号  ：") +
                          version_file::firstLine(version_file::read(versionFile)));
    btn_update->setText(QStringLiteral("检查更新"));
    label_CopyRight->setText(QStringLiteral("Copyright © 2026 Kovira 软件工作室"));
    label_SoftwareCopyRight->setText(QStringLiteral("本软件受著作权法保护，保留所有权利。"));
}
