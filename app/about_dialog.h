#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Names the software, links to the maker's site and shows the client version.
class AboutUs : public QDialog
{
    Q_OBJECT

public:
    AboutUs(const QString& makerUrl, QWidget* owner);

    QLabel* label_SoftName = nullptr;
    QLabel* label_http = nullptr;
    QLabel* label_vision = nullptr;
    QPushButton* btn_update = nullptr;
    QLabel* label_CopyRight = nullptr;
    QLabel* label_SoftwareCopyRight = nullptr;

private:
    void retranslateUi(const QString& makerUrl);
};
