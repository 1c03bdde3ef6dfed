// Paid relay replies: the envelope and field checks of an image or text model's
// answer (first byte), then the base64 images decoded as the client decodes them.
#include "fuzz_support.h"

#include "ai/image_transport.h"
#include "ai/relay_reply_fields.h"
#include "vel/image/image_freeimage.h"

#include <QJsonArray>

#include <FreeImage.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    bl::fuzz::use_pixel_cap();
    if (size < 1)
        return 0;
    namespace api = vel::api_proxy;
    const bool image_model = data[0] & 1;
    const auto result = vel::json_utils::check_base_derived_object_reply(
        bl::fuzz::bytes_of(data + 1, size - 1),
        image_model ? api::relay_reply_fields::image_reply() : api::relay_reply_fields::text_reply());
    if (!result.ok || !result.envelope_ok || !image_model)
        return 0;
    for (const QJsonValue& encoded : result.object.value("data").toObject().value("images").toArray()) {
        const QByteArray bytes = QByteArray::fromBase64(encoded.toString().toLatin1());
        FIBITMAP* bitmap = api::image_transport::load_bitmap(bytes, api::image_transport::detect_format(bytes));
        if (bitmap)
            FreeImage_Unload(bitmap);
    }
    return 0;
}
