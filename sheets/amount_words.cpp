#include "sheets/amount_words.h"

#include <QRegularExpression>

namespace {

const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
const QChar kPlaces[] = {QChar(), u'拾', u'佰', u'仟'};
const QString kGroups[] = {QString(), QStringLiteral("万"), QStringLiteral("亿")};

// Whole yuan, read from the highest digit in groups of four (万, 亿): a run
// of zeros before a digit is read as one 零, zeros at the end as nothing.
QString yuan(qint64 whole)
{
    const QString digits = QString::number(whole);
    QString out;
    bool zero = false;
    bool groupHasDigit = false;
    for (int i = 0; i < digits.size(); ++i) {
        const int position = static_cast<int>(digits.size()) - 1 - i;
        const int digit = digits.at(i).digitValue();
        if (digit == 0) {
            zero = !out.isEmpty();
        } else {
            if (zero)
                out += kDigits[0];
            zero = false;
            groupHasDigit = true;
            out += kDigits[digit];
            if (!kPlaces[position % 4].isNull())
                out += kPlaces[position % 4];
        }
        if (position % 4 == 0) {
            if (groupHasDigit)
                out += kGroups[position / 4];
            groupHasDigit = false;
        }
    }
    return out;
}

} // namespace

QString amount_words::of(const QString& amount)
{
    static const QRegularExpression plain(QStringLiteral("^(-?)(\\d{1,13})(?:\\.(\\d{1,2}))?$"));
    const auto m = plain.match(amount.trimmed());
    if (!m.hasMatch())
        return QString();
    const qint64 whole = m.captured(2).toLongLong();
    if (whole >= 1000000000000LL)
        return QString();
    const QString cents = (m.captured(3) + QStringLiteral("00")).left(2);
    const int jiao = cents.at(0).digitValue();
    const int fen = cents.at(1).digitValue();
    QString out = whole == 0 ? QString() : yuan(whole);
    if (!out.isEmpty())
        out += QChar(u'元');
    if (jiao == 0 && fen == 0)
        out = (out.isEmpty() ? QStringLiteral("零元") : out) + QChar(u'整');
    else {
        // 零 where a zero stands between the yuan and the first fraction.
        if (!out.isEmpty() && (jiao == 0 || whole % 10 == 0))
            out += kDigits[0];
        if (jiao > 0)
            out += QString(kDigits[jiao]) + QChar(u'角');
        if (fen > 0)
            out += QString(kDigits[fen]) + QChar(u'分');
        else
            out += QChar(u'整');
    }
    const bool negative = !m.captured(1).isEmpty() && out != QStringLiteral("零元整");
    return negative ? QChar(u'负') + out : out;
}
