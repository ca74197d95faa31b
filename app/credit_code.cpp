#include "app/credit_code.h"

namespace credit_code {

bool isValid(const QString& code)
{
    static const QString kAlphabet = QStringLiteral("0123456789ABCDEFGHJKLMNPQRTUWXY");
    static const int kWeights[17] = {1,  3,  9,  27, 19, 26, 16, 17, 20,
                                     29, 25, 13, 8,  24, 10, 30, 28};
    if (code.size() != 18)
        return false;
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        const int value = kAlphabet.indexOf(code[i]);
        if (value < 0)
            return false;
        sum += value * kWeights[i];
    }
    const int check = (31 - sum % 31) % 31;
    return code[17] == kAlphabet[check];
}

} // namespace credit_code
