#include "platform/chinese_text.h"

#include <QTextCodec>

QString chinese_text::decoded(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QTextCodec::ConverterState state;
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return text;
    QTextCodec* gb = QTextCodec::codecForName("GB18030");
    return gb ? gb->toUnicode(bytes) : text;
}
