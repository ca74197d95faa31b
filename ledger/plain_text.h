#pragma once

#include <QString>

// Texts that leave the program (workbooks, CSV and text imports) or are
// typed into a claim, held to what their readers take.
namespace plain_text {

// Without the characters XML 1.0 does not allow: controls other than TAB,
// LF and CR, U+FFFE and U+FFFF, and lone surrogates.
QString forXml(const QString& text);

// On one line: CR, LF, TAB and NUL each a blank.
QString oneLine(const QString& text);

// Whether `text` holds a control character (C0, DEL, C1), U+FFFE, U+FFFF or
// a lone surrogate: what a name or a remark typed for a claim must not hold.
bool hasControlCharacter(const QString& text);

// The notice a claim form gives for such a field, naming its caption
// the field's caption.
QString controlCharacterNotice(const QString& caption);

} // namespace plain_text
