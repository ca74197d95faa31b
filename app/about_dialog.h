#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Names the software, links to the maker's site and shows the client version.
// Its widgets carry their member names as object names.
class AboutUs final : public QDialog
{
    Q_OBJECT

public:
    // `versionFile` is read afresh for every dialog.
    AboutUs(const QString& makerUrl, const QString& versionFile, QWidget* owner);

private:
    void retranslateUi(const QString& makerUrl, const QString& versionFile);

    QLabel* label_SoftName = nullptr;
    QLabel* label_http = nullptr;
    QLabel* label_vision = nullptr;
    QPushButton* btn_update = nullptr;
    QLabel* label_CopyRight = nullptr;
    QLabel* label_SoftwareCopyRight = nullptr;
};
