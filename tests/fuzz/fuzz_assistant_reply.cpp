// A text model's answer in the prompt assistant, cleaned of the relay's
// addresses and keys. Input: the relay's host, a line feed, then the answer.
// Nothing of either kind is left, and a second cleaning changes nothing.
#include "fuzz_support.h"

#include "assistant/AssistantReplyCleaning.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    const bl::fuzz::split_input input = bl::fuzz::split_at(bl::fuzz::bytes_of(data, size), '\n');
    const QString host = QString::fromUtf8(input.head).trimmed();
    const QString cleaned = cleanAssistantReply(QString::fromUtf8(input.tail), host);
    BL_FUZZ_CHECK(cleanAssistantReply(cleaned, host) == cleaned, cleaned);
    static const QRegularExpression key(QStringLiteral("/proxy/[a-zA-Z0-9]{40,}"),
                                        QRegularExpression::CaseInsensitiveOption);
    BL_FUZZ_CHECK(!key.match(cleaned).hasMatch(), cleaned);
    if (!host.isEmpty()) {
        const QRegularExpression address(QStringLiteral("https?://") + QRegularExpression::escape(host),
                                         QRegularExpression::CaseInsensitiveOption);
        BL_FUZZ_CHECK(!address.match(cleaned).hasMatch(), cleaned);
    }
    return 0;
}
