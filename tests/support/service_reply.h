#pragma once

#include "service/service_client.h"

#include <QByteArray>

namespace testing_support {

// A service host reply as the client would return it: the parsed JSON text
// when `status` is Ok, otherwise that failure.
inline ServiceClient::Reply reply(ServiceClient::Status status, const QByteArray& json = {})
{
    if (status != ServiceClient::Status::Ok)
        return ServiceClient::Reply::failure({status, QStringLiteral("scripted failure")});
    return ServiceClient::Reply::success(nlohmann::json::parse(json.toStdString()));
}

} // namespace testing_support
