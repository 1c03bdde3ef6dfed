// Reference pictures from outside: bytes downloaded into a slot, the Base64
// picture of a stored prompt, and the previews of the prompt edit dialog. The
// first byte says which; a name for the picture follows up to a NUL. Slots
// decode within the pixel cap and keep their copy in the temporary image
// folder, a stored picture reads back at its size, and previews stay 52 pixels.
#include "fuzz_support.h"

#include "prompt_ui/DialogEditPrompt.h"
#include "prompts/TempImageFiles.h"
#include "prompt_ui/widget_reference.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>

namespace {

void check_slot(const widget_reference& slot)
{
    bl::fuzz::check_pixel_cap(slot.image.width(), slot.image.height());
    if (!slot.filePath.isEmpty())
        BL_FUZZ_CHECK(vel::isTempImageFile(slot.filePath) && QFileInfo(slot.filePath).isFile(),
                      slot.filePath);
}

DialogEditPrompt& dialog()
{
    static DialogEditPrompt* made =
        new DialogEditPrompt({QStringLiteral("Nature")}, QStringLiteral("Nature"), true, {}, {});
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init_gui();
    bl::fuzz::use_pixel_cap();
    if (size < 1)
        return 0;
    const bl::fuzz::split_input input = bl::fuzz::split_at(bl::fuzz::bytes_of(data + 1, size - 1), '\0');
    const QString name = QString::fromUtf8(input.head);
    switch (data[0] % 3) {
    case 0: {
        widget_reference slot(1);
        // The slot decodes on a worker and takes the picture in its own thread's event loop.
        QEventLoop loop;
        slot.loadImageFromData(input.tail, name, [&](bool taken) {
            if (taken)
                check_slot(slot);
            loop.quit();
        });
        loop.exec();
        break;
    }
    case 1: {
        widget_reference slot(1);
        slot.loadImageFromBase64(QString::fromLatin1(input.tail.toBase64()), name);
        check_slot(slot);
        if (!slot.hasImage())
            break;
        widget_reference again(2);
        again.loadImageFromBase64(slot.getImageAsBase64(), name);
        BL_FUZZ_CHECK(again.image.size() == slot.image.size(), name);
        break;
    }
    default: {
        vel::SnippetPicture picture;
        picture.base64image =
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(input.tail.toBase64());
        picture.slotNumber = 1;
        dialog().setReferencePicturesForPreview({{name.isEmpty() ? QStringLiteral("ref1") : name, picture}});
        for (const QLabel* thumb : dialog().findChildren<QLabel*>()) {
            const QPixmap shown = thumb->pixmap();
            if (thumb->size() == QSize(52, 52) && !shown.isNull())
                BL_FUZZ_CHECK(shown.width() <= 52 && shown.height() <= 52,
                              QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height()));
        }
        break;
    }
    }
    return 0;
}
