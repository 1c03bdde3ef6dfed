/*
 * Serves thumbnail images on the connector without authentication. Each request is answered from
 * the current settings, so they may change after install(), but the object must outlive the route
 * because the handler captures this. url() encodes the asset id that answer() decodes again to
 * find its reply.
 */
#include "fake_dam_thumbnails.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QUrl>

namespace bl::test {

namespace {

QByteArray encoded(QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved. Its rectangle covers the top left quarter: 150 by 100 of a 300 by 200 image.
    QPainter(&image).fillRect(QRect(QPoint(0, 0), size / 2), QColor(220, 180, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

void fake_dam_thumbnails::install(fake_connector& nexo)
{
    nexo.on("/thumbs/*", fake_connector::auth::none, [this](const recorded_request& r) { return answer(r); });
}

scripted_reply fake_dam_thumbnails::answer(const recorded_request& r) const
{
    // Stalling comes first and so overrides an asset's own reply.
    if (stall_all)
        return scripted_reply::failing(fault::stall);
    const QString id = QUrl::fromPercentEncoding(r.path().section('/', -1).toUtf8());
    const auto own = replies.constFind(id);
    if (own != replies.constEnd())
        return *own;
    return scripted_reply::raw(png(default_size), 200, "image/png");
}

QString fake_dam_thumbnails::url(const fake_connector& nexo, const QString& asset_id)
{
    return nexo.base_url() + QStringLiteral("/thumbs/") + QString::fromUtf8(QUrl::toPercentEncoding(asset_id));
}

int fake_dam_thumbnails::count(const fake_connector& nexo)
{
    return nexo.count(QStringLiteral("/thumbs/*"));
}

QByteArray fake_dam_thumbnails::png(QSize size)
{
    return encoded(size, "PNG");
}

QByteArray fake_dam_thumbnails::jpeg(QSize size)
{
    return encoded(size, "JPG");
}

} // namespace bl::test
