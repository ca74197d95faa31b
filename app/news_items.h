#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// The news items from the service host, as the main window's labels show them.
namespace news_items {

constexpr int kShown = 5;
constexpr int kTitleChars = 30;

// The rich texts of the labels for a news reply: at most five, in the order
// received. nullopt when the reply is not an array of [title, link] items.
std::optional<QStringList> labels(const nlohmann::json& reply);

// One label: a link when the address is http or https, otherwise the title
// as plain text. The host's text is escaped, never taken as markup.
QString label(const QString& title, const QString& link);

} // namespace news_items
