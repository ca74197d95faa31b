#pragma once

#include <QString>
#include <QStringList>

class TextTable;

// A table as a printed claim sheet shows it: the company, a title, what the
// rows are (the criteria or the claim number), the caption row, the rows (at
// most `maxRows`, said in the title when more were left out), the totals,
// and lines for the signatures of 报销人, 审核人 and 批准人; as HTML for a text
// document. Every text is escaped.
namespace print_sheet {

struct Sheet
{
    QString company; // the company's name; left out when empty
    QString title;
    QString subject; // what the rows are; left out when empty
    QStringList captions;
    const TextTable& table;
    QString footer;    // the totals line
    QString printedOn; // yyyy-MM-dd
    int maxRows;
};

// The signature line at the foot of every sheet.
extern const QString kSignatures;

QString html(const Sheet& sheet);

} // namespace print_sheet
