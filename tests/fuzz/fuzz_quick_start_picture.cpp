// Quick Start card pictures: the first byte says whether the rest is a card's
// picture as a data URL, a picture file beside the prompt file, or a file
// dropped on the card, whose picture is then cut and encoded for the prompt
// file. A card shows exactly its target size, and an encoded picture is
// 800 x 450, whatever the picture's shape.
#include "fuzz_support.h"

#include "prompt_ui/QuickStartTileWidget.h"
#include "prompt_ui/quick_start_thumbnail.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace {

QuickStartTileWidget& card()
{
    static QuickStartTileWidget* made = [] {
        auto* w = new QuickStartTileWidget;
        w->setTitle(QStringLiteral("Card"));
        w->setEditingEnabled(true);
        w->setFixedSize(240, 220);
        w->show();
        return w;
    }();
    return *made;
}

void check_shown(const QuickStartTileWidget& w)
{
    const QPixmap shown = w.pictureLabel()->pixmap();
    if (shown.isNull() || !w.lastImageTargetSize().isValid())
        return;
    BL_FUZZ_CHECK(shown.size() == w.lastImageTargetSize(),
                  QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height()));
}

void check_encoded(const QImage& dropped)
{
    QString url;
    if (!quick_start_thumbnail::encodeDataUrl(dropped, &url, nullptr))
        return;
    const QImage encoded = QImage::fromData(QByteArray::fromBase64(url.mid(url.indexOf(',') + 1).toLatin1()));
    BL_FUZZ_CHECK(encoded.size() == QSize(800, 450),
                  QStringLiteral("%1 x %2").arg(encoded.width()).arg(encoded.height()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init_gui();
    if (size < 1)
        return 0;
    const QByteArray bytes = bl::fuzz::bytes_of(data + 1, size - 1);
    QuickStartTileWidget& w = card();
    const QString folder = bl::fuzz::fresh_folder();
    const QString prompt = bl::fuzz::write_file(folder, QStringLiteral("card.json"), "{}");
    switch (data[0] % 3) {
    case 0:
        w.setImagePath(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64()));
        check_shown(w);
        break;
    case 1:
        bl::fuzz::write_file(folder, QStringLiteral("picture.png"), bytes);
        w.setJsonPath(prompt);
        w.setImagePath(QStringLiteral("picture.png"));
        check_shown(w);
        break;
    default: {
        // Dropped on the card as a file, as a file manager drops it.
        const QString file = bl::fuzz::write_file(folder, QStringLiteral("dropped.png"), bytes);
        w.setJsonPath(prompt);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        QImage dropped;
        const auto connection = QObject::connect(&w, &QuickStartTileWidget::thumbnailChangeRequested,
                                                 [&dropped](const QImage& image) { dropped = image; });
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &drop);
        QObject::disconnect(connection);
        if (!dropped.isNull())
            check_encoded(dropped);
        break;
    }
    }
    // The next input starts from a card without a picture.
    w.setImagePath(QString());
    return 0;
}
