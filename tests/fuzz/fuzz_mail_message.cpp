// A mail as a mailbox hands it over: read without harm; every attachment
// within the bound and named without a folder.
#include "fuzz_support.h"
#include "mail/mail_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Result<MailMessage> mail = MailMessage::parse(fuzzing::bytes(data, size), 4096);
    fuzzing::require(mail || !mail.error().isEmpty(), "a failure says why");
    if (mail)
        for (const MailMessage::Attachment& a : mail->attachments) {
            fuzzing::require(a.bytes.size() <= 4096, "an attachment within the bound");
            fuzzing::require(!a.name.contains(QLatin1Char('/')) &&
                                 !a.name.contains(QLatin1Char('\\')),
                             "a name without a folder");
        }
    return 0;
}
