#pragma once

#include "platform/notice.h"

#include <QString>

#include <functional>
#include <string>

// Asks the check service whether a scanned invoice was issued to this company
// and with this amount. Advisory and best-effort: when the service cannot be
// asked or answers in an unexpected form, the claim goes ahead silently.
class OnlineCheck
{
public:
    enum class Outcome
    {
        Proceed,
        NotOwn,
        Abandon
    };

    struct Invoice
    {
        QString code, number, amount, issueDate, checkCode;
    };

    // Shows a notice and returns whether OK was pressed.
    using Ask = std::function<bool(const platform::NoticeRequest&)>;

    OnlineCheck(QString host, quint16 port, Ask ask);

    Outcome check(const Invoice& invoice, const QString& taxnum) const;

    // The request's path and query, every value percent-encoded.
    static std::string requestTarget(const Invoice& invoice);
    // Judges a response body, asking the user where the answer calls for it.
    Outcome judge(const std::string& body, const Invoice& invoice, const QString& taxnum) const;

private:
    QString m_host;
    quint16 m_port;
    Ask m_ask;
};
