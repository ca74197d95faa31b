#pragma once

#include <QString>

// The unified social credit code (统一社会信用代码) that serves as a
// company's taxpayer number: 18 characters of 0-9 and the capitals but
// I, O, Z, S and V, the last one a check character over the first 17.
namespace credit_code {

bool isValid(const QString& code);

} // namespace credit_code
