#pragma once

#include <QString>

// An amount of money in capital Chinese numerals, as a claim sheet writes
// its total beside the figures (人民币大写): "壹仟零伍元整", "叁拾元零伍分".
namespace amount_words {

// `amount` a plain decimal with at most two places ("1005", "-30.05");
// empty for anything else, or beyond a trillion yuan.
QString of(const QString& amount);

} // namespace amount_words
