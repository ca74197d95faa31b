#pragma once

#include "platform/result.h"

#include <QString>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// What one request may cost: 3 s to connect and 3 s for each wait for
// data, at most 10 s in all and 1 MiB of body. Past any of them the
// answer is not read and the claim goes ahead, marked as not checked.
struct OnlineCheckLimits
{
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds read{3000};
    std::chrono::milliseconds total{10000};
    size_t maxBody = 1 << 20;
};

// Asks the check service whether a scanned invoice was issued to this company
// and with this amount, and reports what its answer says against the claim
// (findings), asking the user nothing: the capture's windows ask. Advisory
// and best-effort: when the service cannot be asked or answers in an
// unexpected form, there are no findings and the claim goes ahead.
class OnlineCheck
{
public:
    struct Invoice
    {
        QString code, number, amount, issueDate, checkCode;
    };

    using Limits = OnlineCheckLimits;

    OnlineCheck(QString host, quint16 port, Limits limits = Limits());

    // The service's answer for `invoice`, or why there is none. It may run
    // beside the UI thread.
    Result<std::string> fetch(const Invoice& invoice) const;

    // What an answer says against a claim, in the order the user is asked.
    struct Finding
    {
        enum class Kind
        {
            OtherBuyer,  // issued to another company: the last finding
            OtherAmount, // the service names another amount
            Anomaly,     // the service remarks on the invoice
        };
        Kind kind;
        QString notice;  // the question (or, for OtherBuyer, the notice) the user sees
        QString message; // the service's remark on the invoice, where it made one
        // A doubt the clerk claims through: what the log keeps of the answer
        // ("金额存疑：二维码 200.00，核验 180.00，仍报销"); empty for OtherBuyer.
        QString doubt{};
        QString amount{}; // OtherAmount: the amount the service names
    };
    // What an answer naming another buyer says, for a buyer known without
    // asking (an e-invoice file's data).
    static Finding otherBuyer();
    // The findings of a response body, so several invoices can be judged at
    // once beside the UI thread; none for an answer in an unexpected form.
    static std::vector<Finding> findings(const std::string& body, const Invoice& invoice,
                                         const QString& taxnum);
    // The same for what fetch() gave: none where no answer came, with a
    // diagnostic line saying why.
    std::vector<Finding> findings(const Result<std::string>& answer, const Invoice& invoice,
                                  const QString& taxnum) const;

    // Why an answer leaves the invoice not checked: the service could not be
    // asked, did not answer in time or as it should (HTTP 200 with a JSON
    // object holding its message and data), or said its daily limit is
    // reached. "未核验：" and the reason; empty when the service judged it.
    static QString uncheckedReason(const Result<std::string>& answer);
    // The same for an invoice the service is never asked about (typed by hand).
    static const QString kNotAsked; // "未核验：手动录入，未联网核验"

    // What an answer says of an invoice claimed earlier, asked again: its
    // state (Ledger's kState… names), the service's words, and whether the
    // service said its daily limit is reached (then the state is 未应答 and
    // no more should be asked today). The verification platform's state
    // code (data.fpztDm: 0 正常, 1 失控, 2 作废, 3 红冲, 4 异常) decides where
    // the answer has it, then another buyer, then the service's words.
    struct Status
    {
        QString state;
        QString message;
        bool dailyLimit = false;
    };
    static Status status(const Result<std::string>& answer, const QString& taxnum);

    // The request's path and query, every value percent-encoded.
    static std::string requestTarget(const Invoice& invoice);

private:
    // The response body, or why the request failed or ran past a limit.
    Result<std::string> fetchTarget(const std::string& target) const;

    QString m_host;
    quint16 m_port;
    Limits m_limits;
};
