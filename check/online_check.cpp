#include "check/online_check.h"

#include "ledger/ledger.h"

#include "check/user_agents.h"
#include "einvoice/invoice_data.h"
#include "ledger/plain_text.h"
#include "platform/console.h"

#include <QUrl>
#include <QVector>

#include <condition_variable>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

using nlohmann::json;

namespace {

std::string encoded(const QString& value)
{
    return QUrl::toPercentEncoding(value).toStdString();
}

// The last six characters (code points), or the whole text when shorter.
QString lastSix(const QString& text)
{
    const QVector<uint> points = text.toUcs4();
    if (points.size() <= 6)
        return text;
    return QString::fromUcs4(points.constData() + points.size() - 6, 6);
}

// Empty text, zero, false, null and empty arrays or objects count as empty.
bool isEmptyValue(const json& v)
{
    if (v.is_null())
        return true;
    if (v.is_boolean())
        return !v.get<bool>();
    if (v.is_number())
        return v.get<double>() == 0.0;
    if (v.is_string() || v.is_array() || v.is_object())
        return v.empty() || (v.is_string() && v.get_ref<const std::string&>().empty());
    return false;
}

// Said when the buyer named for a fully digital invoice is another company.
const char* const kNotOwnNotice = "当前发票信息非本企业发票请核对！";

bool sameText(const json& v, const std::string& text)
{
    return v.is_string() && v.get_ref<const std::string&>() == text;
}

// The same sum of money: codes write 100, 100.0 or 100.00 for one amount.
bool sameAmount(const json& v, const QString& amount)
{
    return v.is_string() &&
           InvoiceData::difference(QString::fromStdString(v.get_ref<const std::string&>()),
                                   amount) == QStringLiteral("0.00");
}

constexpr int kShownChars = 40;

// An amount as the answer writes it: a text, or a number with two places.
QString amountText(const json& v)
{
    if (v.is_string())
        return QString::fromStdString(v.get_ref<const std::string&>());
    if (v.is_number())
        return QString::number(v.get<double>(), 'f', 2);
    if (v.is_null())
        return QStringLiteral("无");
    return QString::fromStdString(v.dump());
}

// How fetch() says why there is no answer; uncheckedReason() tells them apart.
const QString kTimedOut = QStringLiteral("no answer within %1 ms");
const QString kTooLong = QStringLiteral("answer longer than %1 bytes");
const QString kStatus = QStringLiteral("HTTP status %1");
const QString kRequestFailed = QStringLiteral("request failed (%1)");

const QString kUnexpectedForm = QStringLiteral("核验服务应答格式不符");

// Whether the answer's data names, under `key`, a buyer other than `taxnum`.
bool namesOtherBuyer(const json& data, const char* key, const QString& taxnum)
{
    const auto v = data.find(key);
    return v != data.end() && !isEmptyValue(*v) && !sameText(*v, taxnum.toStdString());
}

// Whether the service's remark says it will not answer more today.
bool isDailyLimit(const QString& said)
{
    return said.contains(QStringLiteral("超过")) && said.contains(QStringLiteral("次数"));
}

// The state a code names: "0" to "4" as text or as an integer; empty for
// 0 (no state of note); nullopt for any other code or form.
std::optional<QString> stateOfCode(const json& code)
{
    std::string c;
    if (code.is_string())
        c = code.get<std::string>();
    else if (code.is_number_integer())
        c = std::to_string(code.get<long long>());
    else
        return std::nullopt;
    if (c == "0")
        return QString();
    const std::pair<const char*, const QString*> states[] = {{"1", &Ledger::kStateOutOfControl},
                                                             {"2", &Ledger::kStateVoided},
                                                             {"3", &Ledger::kStateReversed},
                                                             {"4", &Ledger::kStateAbnormal}};
    for (const auto& [number, name] : states)
        if (c == number)
            return *name;
    return std::nullopt;
}

// Whether the service says it does not know the invoice at all.
bool isNotFound(const QString& said)
{
    return said.contains(QStringLiteral("查无")) || said.contains(QStringLiteral("不存在")) ||
           said.contains(QStringLiteral("不一致"));
}

// The state the service's words on the invoice name; empty for none.
QString stateOfWords(const QString& said)
{
    if (said.contains(QStringLiteral("红冲")) || said.contains(QStringLiteral("红字")))
        return Ledger::kStateReversed;
    if (said.contains(QStringLiteral("作废")))
        return Ledger::kStateVoided;
    if (said.contains(QStringLiteral("失控")))
        return Ledger::kStateOutOfControl;
    if (isNotFound(said))
        return Ledger::kStateNotFound;
    if (said.contains(QStringLiteral("异常")))
        return Ledger::kStateAbnormal;
    return QString();
}

} // namespace

const QString OnlineCheck::kNotAsked = QStringLiteral("未核验：手动录入，未联网核验");

QString OnlineCheck::uncheckedReason(const Result<std::string>& answer)
{
    const QString prefix = QStringLiteral("未核验：");
    if (!answer) {
        const QString& why = answer.error();
        if (why.startsWith(kTimedOut.section(QLatin1Char('%'), 0, 0)) ||
            why == kRequestFailed.arg(QStringLiteral("Read")))
            return prefix + QStringLiteral("核验服务未在时限内应答");
        if (why.startsWith(kStatus.section(QLatin1Char('%'), 0, 0)))
            return prefix + QStringLiteral("核验服务应答异常（%1）").arg(why);
        if (why.startsWith(kTooLong.section(QLatin1Char('%'), 0, 0)))
            return prefix + QStringLiteral("核验服务应答过长");
        return prefix + QStringLiteral("无法连接核验服务");
    }
    const json reply = json::parse(*answer, nullptr, false);
    const auto message = reply.is_object() ? reply.find("message") : reply.end();
    if (!reply.is_object() || message == reply.end() || !message->is_string())
        return prefix + kUnexpectedForm;
    // Without data the service names no fact of the invoice: its message says why.
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        return prefix + QString::fromStdString(message->get_ref<const std::string&>());
    const auto remark = data->find("message");
    const QString said = remark != data->end() && remark->is_string()
                             ? QString::fromStdString(remark->get_ref<const std::string&>())
                             : QString();
    if (isDailyLimit(said))
        return prefix + said;
    // A state code says something only in a known form; an answer with
    // neither a state nor a buyer nor words on the invoice says nothing.
    const auto code = data->find("fpztDm");
    const bool hasCode = code != data->end() && !code->is_null();
    if (hasCode && !stateOfCode(*code))
        return prefix + kUnexpectedForm;
    const bool namesBuyer =
        (data->contains("gfsbh_dzfp") && !isEmptyValue((*data)["gfsbh_dzfp"])) ||
        (data->contains("gfsbh_pp") && !isEmptyValue((*data)["gfsbh_pp"]));
    if (!hasCode && !namesBuyer && stateOfWords(said).isEmpty())
        return prefix + kUnexpectedForm;
    return QString();
}

OnlineCheck::Status OnlineCheck::status(const Result<std::string>& answer, const QString& taxnum)
{
    const QString unchecked = uncheckedReason(answer);
    if (!unchecked.isEmpty()) {
        const QString why = unchecked.mid(Ledger::kUncheckedPrefix.size());
        if (isNotFound(why))
            return {Ledger::kStateNotFound, why, false};
        return {Ledger::kStateNoAnswer, why, isDailyLimit(why)};
    }
    const json reply = json::parse(*answer, nullptr, false);
    const json& data = reply["data"];
    const auto remark = data.find("message");
    const QString said = remark != data.end() && remark->is_string()
                             ? QString::fromStdString(remark->get_ref<const std::string&>())
                             : QString();
    const auto code = data.find("fpztDm");
    QString state;
    if (code != data.end() && !code->is_null())
        state = *stateOfCode(*code);
    if (state.isEmpty() &&
        (namesOtherBuyer(data, "gfsbh_dzfp", taxnum) || namesOtherBuyer(data, "gfsbh_pp", taxnum)))
        state = Ledger::kStateOtherBuyer;
    if (state.isEmpty())
        state = stateOfWords(said);
    if (state.isEmpty() && !said.isEmpty() && said != Ledger::kStateNormal &&
        (code == data.end() || code->is_null()))
        state = Ledger::kStateAbnormal; // a remark without a state code
    return {state.isEmpty() ? Ledger::kStateNormal : state, said, false};
}

OnlineCheck::OnlineCheck(QString host, quint16 port, Limits limits)
    : m_host(std::move(host)), m_port(port), m_limits(limits)
{
}

std::string OnlineCheck::requestTarget(const Invoice& inv)
{
    return "/check?fpdm=" + encoded(inv.code) + "&fphm=" + encoded(inv.number) +
           "&date=" + encoded(inv.issueDate) + "&code=" + encoded(lastSix(inv.checkCode)) +
           "&channel=";
}

Result<std::string> OnlineCheck::fetch(const Invoice& invoice) const
{
    return fetchTarget(requestTarget(invoice));
}

std::vector<OnlineCheck::Finding> OnlineCheck::findings(const Result<std::string>& answer,
                                                        const Invoice& invoice,
                                                        const QString& taxnum) const
{
    if (!answer) {
        // Advisory: the claim goes ahead, and the line says why unchecked.
        console::line(QStringLiteral("Online check skipped: %1:%2: ").arg(m_host).arg(m_port) +
                      answer.error());
        return {};
    }
    if (uncheckedReason(answer).endsWith(kUnexpectedForm))
        console::line(QStringLiteral("Online check skipped: %1:%2: ").arg(m_host).arg(m_port) +
                      QStringLiteral("answer not in the expected form"));
    return findings(*answer, invoice, taxnum);
}

Result<std::string> OnlineCheck::fetchTarget(const std::string& target) const
{
    using namespace std::chrono;
    const auto client = std::make_shared<httplib::Client>(m_host.toStdString(), m_port);
    client->set_connection_timeout(duration_cast<microseconds>(m_limits.connect));
    client->set_read_timeout(duration_cast<microseconds>(m_limits.read));
    client->set_url_encode(false);
    const httplib::Headers headers = {{"User-Agent", user_agents::random()}};

    // The transfer runs beside this thread only so that the wait can end at
    // the total limit: this thread waits for it, then stops it.
    struct Transfer
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<std::string> body;
        QString failure;
    };
    const auto transfer = std::make_shared<Transfer>();
    const size_t maxBody = m_limits.maxBody;
    std::thread worker([client, transfer, target, headers, maxBody] {
        std::string body;
        const auto receive = [&body, maxBody](const char* data, size_t length) {
            if (body.size() + length > maxBody)
                return false; // cancels the request
            body.append(data, length);
            return true;
        };
        const httplib::Result result = client->Get(target, headers, receive);
        const std::lock_guard<std::mutex> lock(transfer->mutex);
        if (result && result->status == 200)
            transfer->body = std::move(body);
        else if (result) // a redirect or an error page is no answer
            transfer->failure = kStatus.arg(result->status);
        else if (result.error() == httplib::Error::Canceled)
            transfer->failure = kTooLong.arg(maxBody);
        else
            transfer->failure =
                kRequestFailed.arg(QString::fromStdString(httplib::to_string(result.error())));
        transfer->finished = true;
        transfer->done.notify_all();
    });

    std::unique_lock<std::mutex> lock(transfer->mutex);
    const bool inTime =
        transfer->done.wait_for(lock, m_limits.total, [&transfer] { return transfer->finished; });
    lock.unlock();
    if (!inTime)
        client->stop(); // shuts the socket: the transfer ends at once
    worker.join();
    if (!inTime)
        return Result<std::string>::failure(kTimedOut.arg(m_limits.total.count()));
    if (!transfer->body)
        return Result<std::string>::failure(transfer->failure);
    return Result<std::string>::success(std::move(*transfer->body));
}

OnlineCheck::Finding OnlineCheck::otherBuyer()
{
    return {Finding::Kind::OtherBuyer, QString::fromUtf8(kNotOwnNotice), QString()};
}

std::vector<OnlineCheck::Finding>
OnlineCheck::findings(const std::string& body, const Invoice& invoice, const QString& taxnum)
{
    // Parsing rejects ill-formed UTF-8, whatever the headers claimed.
    const json reply = json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object())
        return {};
    const auto message = reply.find("message");
    if (message == reply.end() || !message->is_string())
        return {};
    console::line(QStringLiteral("操作结果：") +
                  QString::fromStdString(message->get_ref<const std::string&>()));

    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        return {};

    // The service's own word on the invoice, shown with the question.
    const auto remark = data->find("message");
    const bool remarked = remark != data->end() && remark->is_string();
    const QString said =
        remarked ? QString::fromStdString(remark->get_ref<const std::string&>()) : QString();
    const QString saidLine = said.isEmpty() ? QString() : QStringLiteral("\n核验结果：") + said;

    const std::pair<const char*, const char*> buyers[] = {
        {"gfsbh_dzfp", kNotOwnNotice}, {"gfsbh_pp", "当前发票信息非本企业发票请核对!!"}};
    for (const auto& [key, notice] : buyers) {
        const auto v = data->find(key);
        if (namesOtherBuyer(*data, key, taxnum)) {
            const QString buyer = v->is_string()
                                      ? QStringLiteral("\n购买方纳税人识别号：") +
                                            QString::fromStdString(v->get_ref<const std::string&>())
                                      : QString();
            return {
                {Finding::Kind::OtherBuyer, QString::fromUtf8(notice) + buyer + saidLine, said}};
        }
    }

    std::vector<Finding> found;
    const std::string amount = invoice.amount.toStdString();
    for (const char* key : {"je_dzfp", "je_pp"}) {
        const auto v = data->find(key);
        if (v == data->end() || sameText(*v, amount) || sameAmount(*v, invoice.amount))
            continue;
        // The service's text, on one line and short: it is shown and logged.
        const QString named = plain_text::oneLine(amountText(*v)).left(kShownChars);
        found.push_back(
            {Finding::Kind::OtherAmount,
             QStringLiteral("提示信息：检测到发票金额可能有误！是否仍要进行报销操作") +
                 QStringLiteral("\n二维码金额：%1，核验金额：%2").arg(invoice.amount, named),
             QString(),
             QStringLiteral("金额存疑：二维码 %1，核验 %2").arg(invoice.amount, named) +
                 Ledger::kClaimedStill,
             InvoiceData::plainAmount(named).value_or(QString())});
    }

    if (remarked) {
        if (!isDailyLimit(said))
            found.push_back(
                {Finding::Kind::Anomaly,
                 QStringLiteral("提示信息：检测到该发票可能存在异常！是否仍要进行报销操作") +
                     saidLine,
                 said,
                 QStringLiteral("核验存疑：") + plain_text::oneLine(said).left(200) +
                     Ledger::kClaimedStill});
    }
    return found;
}
