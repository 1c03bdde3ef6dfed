// The prompt and model kept in an image's "XMP-dc:Description": any text read
// back gives strings, and what the program writes for any prompt and model
// (the input cut at its first NUL) reads back unchanged.
#include "fuzz_support.h"

#include "app/ai_result_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    const QByteArray bytes = bl::fuzz::bytes_of(data, size);
    ai_result_files::read_description(QString::fromUtf8(bytes));

    const bl::fuzz::split_input input = bl::fuzz::split_at(bytes, '\0');
    const QString prompt = QString::fromUtf8(input.head);
    const QString model = QString::fromUtf8(input.tail);
    for (const bool with_model : {false, true}) {
        const QString text = ai_result_files::description_text(ai_result_files::description(
            true, with_model, prompt, with_model ? std::optional<QString>(model) : std::nullopt));
        BL_FUZZ_CHECK(!text.contains(QLatin1Char('\n')), text);
        const ai_result_files::description_fields back = ai_result_files::read_description(text);
        BL_FUZZ_CHECK(back.prompt == prompt, text);
        BL_FUZZ_CHECK(back.model == (with_model ? model : QString()), text);
    }
    return 0;
}
