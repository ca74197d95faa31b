#include "capture/online_check.h"

#include "capture/user_agents.h"
#include "platform/console.h"

#include <QUrl>
#include <QVector>

#include <httplib.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

constexpr time_t kConnectSeconds = 3;
constexpr time_t kReadSeconds = 3;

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

bool sameText(const json& v, const std::string& text)
{
    return v.is_string() && v.get_ref<const std::string&>() == text;
}

} // namespace

OnlineCheck::OnlineCheck(QString host, quint16 port, Ask ask)
    : m_host(std::move(host)), m_port(port), m_ask(std::move(ask))
{
}

std::string OnlineCheck::requestTarget(const Invoice& inv)
{
    return "/check?fpdm=" + encoded(inv.code) + "&fphm=" + encoded(inv.number) +
           "&date=" + encoded(inv.issueDate) + "&code=" + encoded(lastSix(inv.checkCode)) +
           "&channel=";
}

OnlineCheck::Outcome OnlineCheck::check(const Invoice& invoice, const QString& taxnum) const
{
    httplib::Client client(m_host.toStdString(), m_port);
    client.set_connection_timeout(kConnectSeconds, 0);
    client.set_read_timeout(kReadSeconds, 0);
    client.set_url_encode(false);
    const httplib::Headers headers = {{"User-Agent", user_agents::random()}};
    const httplib::Result result = client.Get(requestTarget(invoice).c_str(), headers);
    if (!result)
        return Outcome::Proceed;
    return judge(result->body, invoice, taxnum);
}

OnlineCheck::Outcome OnlineCheck::judge(const std::string& body, const Invoice& invoice,
                                        const QString& taxnum) const
{
    // Parsing rejects ill-formed UTF-8, whatever the headers claimed.
    const json reply = json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object())
        return Outcome::Proceed;
    const auto message = reply.find("message");
    if (message == reply.end() || !message->is_string())
        return Outcome::Proceed;
    console::line(QStringLiteral("操作结果：") +
                  QString::fromStdString(message->get_ref<const std::string&>()));

    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        return Outcome::Proceed;

    const auto ask = [this](const char* text, platform::NoticeButtons buttons) {
        return m_ask({platform::kInfoTitle, text, buttons, true});
    };

    const std::string ourNumber = taxnum.toStdString();
    const std::pair<const char*, const char*> buyers[] = {
        {"gfsbh_dzfp", "当前发票信息非本企业发票请核对！"},
        {"gfsbh_pp", "当前发票信息非本企业发票请核对!!"}};
    for (const auto& [key, notice] : buyers) {
        const auto v = data->find(key);
        if (v != data->end() && !isEmptyValue(*v) && !sameText(*v, ourNumber)) {
            ask(notice, platform::NoticeButtons::Ok);
            return Outcome::NotOwn;
        }
    }

    const std::string amount = invoice.amount.toStdString();
    for (const char* key : {"je_dzfp", "je_pp"}) {
        const auto v = data->find(key);
        if (v != data->end() && !sameText(*v, amount) &&
            !ask("提示信息：检测到发票金额可能有误！是否仍要进行报销操作",
                 platform::NoticeButtons::OkCancel))
            return Outcome::Abandon;
    }

    const auto remark = data->find("message");
    if (remark != data->end() && remark->is_string()) {
        const std::string& text = remark->get_ref<const std::string&>();
        const bool tooOften =
            text.find("超过") != std::string::npos && text.find("次数") != std::string::npos;
        if (!tooOften && !ask("提示信息：检测到该发票可能存在异常！是否仍要进行报销操作",
                              platform::NoticeButtons::OkCancel))
            return Outcome::Abandon;
    }
    return Outcome::Proceed;
}
