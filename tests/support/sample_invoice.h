#pragma once

#include <QString>

// The invoice and the company most capture tests scan and check.
namespace testing_support {

inline const QString kSamplePayload =
    QStringLiteral("01,10,033001900211,12345678,100.00,20210316,12345678901234567890,ABCD,");
inline const QString kSampleTaxnum = QStringLiteral("91330106MA2H8K3L7Q");

} // namespace testing_support
