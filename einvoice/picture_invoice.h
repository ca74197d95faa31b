#pragma once

#include "einvoice/payload_rule.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>

// Reads an invoice from a picture of the printed invoice (PNG, JPEG, a
// photo, screenshot or scan): its codes are decoded as a rendered page's,
// and where none is an invoice's, looked for as in a phone's photo
// (photo_codes), within the same 40 megapixels; the first the rule accepts
// is taken.
class PictureInvoice
{
public:
    explicit PictureInvoice(PayloadRule rule);

    // The payload, or why none was read.
    Result<QString> read(const QByteArray& bytes) const;

private:
    PayloadRule m_rule;
};
