#include "ledger/listed_invoice.h"

#include "ledger/ledger.h"

QString ListedInvoice::key() const
{
    return code + QLatin1Char('/') + number;
}

bool ListedInvoice::sound() const
{
    const auto fine = [](const QString& word) {
        return word.isEmpty() || word == QStringLiteral("正常");
    };
    return fine(status) && fine(risk);
}

QString ListedInvoice::claimState() const
{
    if (status == QStringLiteral("已作废"))
        return Ledger::kStateVoided;
    if (status == QStringLiteral("已红冲") || status == QStringLiteral("部分红冲"))
        return Ledger::kStateReversed;
    return QString();
}
