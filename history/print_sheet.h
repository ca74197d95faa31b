#pragma once

#include <QString>
#include <QStringList>

class TextTable;

// A table as a printed page sees it: a title, the caption row, the rows
// (at most `maxRows`, said in the title when more were left out) and a
// line under them, as HTML for a text document. Every text is escaped.
namespace print_sheet {

QString html(const QString& title, const QStringList& captions, const TextTable& table,
             const QString& footer, int maxRows);

} // namespace print_sheet
