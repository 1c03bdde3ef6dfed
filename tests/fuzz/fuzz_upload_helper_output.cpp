// The upload helper's standard output, fed in two pieces split at the first byte's value: every
// line is handled or ignored, progress stays within -1..100, and nothing else is emitted.
#include "fuzz_support.h"

#include "dam/nexo_upload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    const QByteArray input = bl::fuzz::bytes_of(data, size);
    nexo_upload upload;
    bool ended = false;
    QObject::connect(&upload, &nexo_upload::progress, &upload,
                     [](int percent) { BL_FUZZ_CHECK(percent >= -1 && percent <= 100, QString::number(percent)); });
    QObject::connect(&upload, &nexo_upload::succeeded, &upload, [&ended] { ended = true; });
    QObject::connect(&upload, &nexo_upload::failed, &upload, [&ended] { ended = true; });
    QObject::connect(&upload, &nexo_upload::log_line, &upload, [](const QString& line) {
        BL_FUZZ_CHECK(line.size() <= 4000 + 20, QString::number(line.size()));
    });
    const qsizetype cut = input.isEmpty() ? 0 : qsizetype(std::uint8_t(input[0])) % (input.size() + 1);
    upload.take_output(input.left(cut));
    upload.take_output(input.mid(cut));
    BL_FUZZ_CHECK(!ended, QStringLiteral("an outcome without a finished helper"));
    return 0;
}
