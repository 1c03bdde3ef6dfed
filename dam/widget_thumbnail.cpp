/*
 * Builds a thumbnail tile and keeps its state: rating, transfer progress, arrow opacity and the
 * rectangles used for drawing and hit testing. The constructor loads the shared icons, then puts a
 * click layer over the preview area and a star row below it. Switching a transfer on or off
 * updates spinner, arrow and cursor together, with transfer_active set first because the helpers
 * read it. Arrow fades run through a property animation whose steps end in
 * set_download_arrow_opacity. Rectangles are computed on demand from the current image and icons,
 * so only the spinner has to be moved when those change.
 */
#include "widget_thumbnail.h"

#include "thumbnail_button_events.h"
#include "vel/image/metadata_bridge.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/progress_spinner.h"

#include <QCursor>
#include <QEasingCurve>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include <algorithm>

// These are QPointers, so each turns null by itself when its tile is destroyed.
QPointer<widget_thumbnail> widget_thumbnail::widget_thumbnail_selected;
QPointer<widget_thumbnail> widget_thumbnail::widget_thumbnail_newest_selected;
QPointer<widget_thumbnail> widget_thumbnail::widget_being_dragged;
bool widget_thumbnail::show_download_arrows = true;
bool widget_thumbnail::show_upload_arrows = true;
bool widget_thumbnail::transfer_arrows_on_hover = false;
QImage widget_thumbnail::icon_waiting;
QImage widget_thumbnail::icon_no_preview;
QImage widget_thumbnail::icon_download;
QImage widget_thumbnail::icon_upload;
QImage widget_thumbnail::icon_image_format;
QImage widget_thumbnail::icon_star;
QImage widget_thumbnail::icon_star_highlight;
QHash<QString, QImage> widget_thumbnail::badge_cache;

const QString widget_thumbnail::cloud_asset_mime_type = QStringLiteral("application/x-quillon-cloud-asset");
const QString widget_thumbnail::local_asset_mime_type = QStringLiteral("application/x-quillon-local-asset");

namespace {

Q_LOGGING_CATEGORY(thumbnail_log, "thumbnails")

constexpr int tile_width = 85;
constexpr int tile_height = 81;
constexpr double arrow_rest = 0.42;
constexpr int arrow_hit_margin = 8;

// Each channel times the tint's channel / 255, alpha kept.
QImage tinted(const QImage& source, QColor tint)
{
    // A missing resource stays a null image, which the painting code skips.
    if (source.isNull())
        return {};
    // ARGB32 holds straight, not premultiplied, colour, so the rows can be read as QRgb and scaled
    // without touching alpha. A channel of 200 under a tint of 129 becomes 200 * 129 / 255 = 101.
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(qRed(p) * tint.red() / 255, qGreen(p) * tint.green() / 255,
                           qBlue(p) * tint.blue() / 255, qAlpha(p));
        }
    }
    return out;
}

bool same_opacity(double a, double b)
{
    // qFuzzyCompare is relative and fails to match values near zero with zero itself. Opacities do
    // reach 0, so both sides are shifted by one first.
    return qFuzzyCompare(a + 1.0, b + 1.0);
}

int at_least_one(int v)
{
    return std::max(1, v);
}

} // namespace

// Runs for each new tile, but an icon is loaded only while it is still null, so a failed load is
// tried again with the next tile.
void widget_thumbnail::load_icons()
{
    if (icon_waiting.isNull()) {
        icon_waiting = QImage(QStringLiteral(":/images/preview_waiting.png"));
        icon_waiting.setDevicePixelRatio(2);
    }
    if (icon_no_preview.isNull()) {
        icon_no_preview = QImage(QStringLiteral(":/images/no_preview.png"));
        icon_no_preview.setDevicePixelRatio(2);
    }
    if (icon_download.isNull())
        icon_download = QImage(QStringLiteral(":/images/icon_cloud_download.png"));
    // The upload arrow is the download arrow flipped upside down, so it has to come after it.
    if (icon_upload.isNull() && !icon_download.isNull())
        icon_upload = icon_download.mirrored(false, true);
    if (icon_image_format.isNull())
        icon_image_format = QImage(QStringLiteral(":/images/icon_image_format.png"));
    if (icon_star.isNull())
        icon_star = tinted(QImage(QStringLiteral(":/images/icon_star.png")), QColor(129, 136, 133));
    if (icon_star_highlight.isNull())
        icon_star_highlight = tinted(QImage(QStringLiteral(":/images/icon_star_filled.png")), QColor(159, 166, 163));
}

widget_thumbnail::widget_thumbnail(const QString& path_or_label, QWidget* parent)
    : QPushButton(parent), path(path_or_label)
{
    load_icons();
    // The size must be fixed before the children are made: the click layer and the star row take
    // their measures from it.
    setFixedSize(tile_width, tile_height);
    setToolTip(tr("Load %1").arg(path_or_label));
    setFlat(true);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"));

    click_layer = new thumbnail_button_events(this);
    click_layer->set_type(QStringLiteral("blank"));
    click_layer->setMouseTracking(true);
    click_layer->setFixedSize(width(), preview_height);
    // At the tile's origin, so a position inside the layer is the same position in the tile and
    // can be tested against the tile's rectangles.
    click_layer->move(0, 0);
    connect(click_layer, &QPushButton::clicked, this, &widget_thumbnail::on_layer_clicked);

    set_download_arrow_at_rest();
    build_star_row();
}

widget_thumbnail::~widget_thumbnail()
{
    // The animation is a child and would outlive this destructor body; stopping it keeps it from
    // writing to a tile that is being torn down.
    if (arrow_animation)
        arrow_animation->stop();
}

void widget_thumbnail::build_star_row()
{
    star_row = new vel::button_dark_flat(QString(), this);
    star_row->setToolTip(tr("Rate the current image with 1 to 5 stars.\nRatings can be removed by selecting the "
                            "same rating again.\nThe rating is written into in the EXIF and XMP metadata."));
    // With a width of 85 and a fraction of 0.7 the row is 59 pixels wide and starts at x = 12. At
    // height 81 its top is 81 - 12 - 3 = 66, below the 60 pixels of the preview area.
    const int w = int(width() * star_width_fraction);
    star_row->setFixedSize(w, 12);
    star_row->move(int((width() - width() * star_width_fraction) * 0.5), height() - star_row->height() - 3);
    star_row->set_type(QStringLiteral("blank"));
    star_row->setMouseTracking(true);
    connect(star_row, &QPushButton::clicked, this, &widget_thumbnail::on_star_clicked);
    star_row->custom_paint = [this](QPainter& painter) { paint_stars(painter); };
    // The highlighted stars follow the pointer, so each move needs a repaint.
    star_row->on_mouse_move = [this](QMouseEvent*) { star_row->update(); };
    star_row->on_release = [this](QMouseEvent* e) { star_release_pos = e->position(); };
    star_row->setVisible(kind == local);
}

void widget_thumbnail::set_entry_kind(entry_kind value)
{
    // Done before the check for an unchanged kind, so the row's visibility is set in either case.
    star_row->setVisible(value == local);
    if (kind == value)
        return;
    kind = value;
    if (kind == upload)
        setToolTip(QString());
    update();
}

// Writes the rating into the file first and changes the tile only when that worked. Tiles other
// than local ones are left alone, and a value outside 0 to 5 counts as 0, which writes both tags
// as empty strings.
void widget_thumbnail::set_star_rating(int rating)
{
    if (kind != local)
        return;
    if (rating < 0 || rating > 5)
        rating = 0;
    const QString value = rating > 0 ? QString::number(rating) : QString();
    // The percentages run 1, 25, 50, 75, 100 for one to five stars: a rating of 4 gives 25 * 4 -
    // 25 = 75. One star is a case of its own because the formula would give 0.
    const QString percent = rating == 1 ? QStringLiteral("1") : rating > 1 ? QString::number(25 * rating - 25)
                                                                           : QString();
    vel::exif_tag_map tags;
    tags.insert(QStringLiteral("Rating"), value);
    tags.insert(QStringLiteral("RatingPercent"), percent);
    // A rating the file does not carry would come back wrong on the next visit: keep the old one.
    if (!vel::metadata_write_tags(path, tags)) {
        qCWarning(thumbnail_log).noquote() << "Could not write the rating to" << path;
        star_row->update();
        return;
    }
    star_rating = rating;
    star_row->update();
    emit tags_written(path);
}

void widget_thumbnail::set_chosen_rendition(const QString& id)
{
    if (chosen_rendition_id == id)
        return;
    chosen_rendition_id = id;
    update();
}

// Looks the id up anew each time and returns a copy. An id that is no longer among the renditions
// counts as no choice.
std::optional<thumbnail_origin::rendition_entry> widget_thumbnail::chosen_rendition() const
{
    if (chosen_rendition_id.isEmpty())
        return std::nullopt;
    for (const auto& r : origin.renditions)
        if (r.id == chosen_rendition_id)
            return r;
    return std::nullopt;
}

// ---- transfer state ----

void widget_thumbnail::set_transfer_active(bool on)
{
    if (transfer_active == on)
        return;
    transfer_active = on;
    // Made on first need and then kept for later transfers.
    if (on && !spinner)
        spinner = new progress_spinner(this);
    if (spinner) {
        sync_download_spinner();
        spinner->set_running(on);
        // A spinner that still shows its cross stays visible after the transfer has stopped.
        spinner->setVisible(on || spinner->cross_is_shown());
    }
    if (on) {
        animate_download_arrow(false);
    } else {
        // No mouse move may follow the end of a transfer, so the pointer is looked up here to
        // decide whether the arrow lights up at once.
        const QPoint p = mapFromGlobal(QCursor::pos());
        animate_download_arrow(pointer_over_tile() && transfer_arrow_hit_rect().contains(p));
    }
    apply_download_cursor();
    update();
}

void widget_thumbnail::set_transfer_progress(qint64 received, qint64 total)
{
    if (!transfer_active || !spinner)
        return;
    // A total below 1 means the size is not known and is passed on as -1. Otherwise 30 of 120
    // bytes gives 0.25, and more bytes than announced stay at 1.
    spinner->set_progress(total < 1 ? -1.0 : std::clamp(double(received) / double(total), 0.0, 1.0));
}

// Unlike set_transfer_progress, this neither clamps the value nor asks for an active transfer; it
// needs only a spinner.
void widget_thumbnail::set_transfer_fraction(double fraction)
{
    if (spinner)
        spinner->set_progress(fraction);
}

void widget_thumbnail::set_transfer_cancellable(bool on)
{
    // The cross may be wanted before a transfer starts, so the spinner can be created here as
    // well.
    if (on && !spinner)
        spinner = new progress_spinner(this);
    if (!spinner)
        return;
    spinner->set_cross(on);
    sync_download_spinner();
}

// Centres the spinner on the preview, whose rectangle changes when an image arrives. paintEvent
// calls this too, so the geometry is set only when it differs; raising keeps it above the click
// layer.
void widget_thumbnail::sync_download_spinner()
{
    if (!spinner)
        return;
    const QRect bounds = progress_spinner::bounds_for(download_circle_rect());
    if (spinner->geometry() != bounds)
        spinner->setGeometry(bounds);
    spinner->raise();
}

// Only asks: the work is left to whoever is connected to download_requested. A second request
// during a transfer is dropped.
void widget_thumbnail::request_download()
{
    if (kind == cloud && !transfer_active)
        emit download_requested(this);
}

// ---- transfer arrow ----

bool widget_thumbnail::has_transfer_arrow() const
{
    switch (kind) {
    case local:
        return show_upload_arrows && !path.isEmpty();
    case cloud:
        return show_download_arrows;
    case upload:
        return false;
    }
    return false;
}

bool widget_thumbnail::arrow_reacts() const
{
    return has_transfer_arrow() && !transfer_active;
}

bool widget_thumbnail::pointer_over_tile() const
{
    return underMouse() || (click_layer && click_layer->underMouse());
}

double widget_thumbnail::download_arrow_rest_opacity() const
{
    return transfer_arrows_on_hover && !pointer_over_tile() ? 0.0 : arrow_rest;
}

// Jumps to the resting opacity without a fade. It does nothing while the pointer is on the tile,
// where hovering decides the opacity.
void widget_thumbnail::set_download_arrow_at_rest()
{
    if (kind == upload || transfer_active || pointer_over_tile())
        return;
    if (arrow_animation)
        arrow_animation->stop();
    set_download_arrow_opacity(transfer_arrows_on_hover ? 0.0 : arrow_rest);
}

void widget_thumbnail::animate_download_arrow(bool hot)
{
    if (!has_transfer_arrow())
        return;
    const double target = hot ? 1.0 : download_arrow_rest_opacity();
    if (!arrow_animation) {
        // The name must match the Q_PROPERTY in the header, through which each step reaches
        // set_download_arrow_opacity.
        arrow_animation = new QPropertyAnimation(this, "download_arrow_opacity", this);
        arrow_animation->setDuration(280);
        arrow_animation->setEasingCurve(QEasingCurve::InOutSine);
    }
    const bool running = arrow_animation->state() == QAbstractAnimation::Running;
    // Mouse moves call this again and again. A fade already heading for the target goes on, since
    // restarting it each time would keep it from finishing.
    if (running && same_opacity(arrow_animation->endValue().toDouble(), target))
        return;
    if (!running && same_opacity(download_arrow_opacity, target))
        return;
    arrow_animation->stop();
    // Starts from the opacity shown now, so a fade that turns round halfway does not jump.
    arrow_animation->setStartValue(download_arrow_opacity);
    arrow_animation->setEndValue(target);
    arrow_animation->start();
}

void widget_thumbnail::set_download_arrow_opacity(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (same_opacity(value, download_arrow_opacity))
        return;
    download_arrow_opacity = value;
    update();
}

// Expects pos in tile coordinates.
void widget_thumbnail::update_download_arrow_hover(const QPoint& pos)
{
    if (arrow_reacts())
        animate_download_arrow(transfer_arrow_hit_rect().contains(pos));
}

void widget_thumbnail::apply_download_cursor()
{
    // The layer covers the preview and a cursor of its own would win over the tile's, so both get
    // the same shape.
    const Qt::CursorShape shape = kind == cloud && !transfer_active ? Qt::PointingHandCursor : Qt::ArrowCursor;
    setCursor(shape);
    if (click_layer)
        click_layer->setCursor(shape);
}

// ---- geometry ----

QRect widget_thumbnail::preview_rect() const
{
    const QImage& placeholder = load_failed ? icon_no_preview : icon_waiting;
    const QSize source = image.isNull() ? placeholder.size() : image.size();
    if (source.width() < 1 || source.height() < 1)
        return {0, 0, 0, 0};
    const double a = double(source.width()) / source.height();
    // Fits the picture into 75 by 50 and centres it. 3000x1500 has a ratio of 2 and becomes 75x37
    // at (5, 11); 1000x1500 becomes 33x50 at (26, 5). At exactly 1.5 both branches would give
    // 75x50.
    const int w = a > 1.5 ? 75 : int(a * 50);
    const int h = a > 1.5 ? int(75 / a) : 50;
    return {(width() - w) / 2, (preview_height - h) / 2, w, h};
}

QRect widget_thumbnail::transfer_arrow_rect() const
{
    if (icon_download.isNull())
        return {};
    // Each step rounds down, so the order of the factors matters: 40 gives 24, then 28, then 21.
    // The floor of one keeps a tiny icon from vanishing.
    auto side = [](int n) { return at_least_one(at_least_one((n * 3 / 5) * 6 / 5) * 3 / 4); };
    const int w = side(icon_download.width());
    const int h = side(icon_download.height());
    // Cloud tiles have the arrow in the lower left of the preview area, others in the upper right
    // of the tile. At a side of 21 that is (1, 38) or (63, 1).
    if (kind == cloud)
        return {1, std::max(0, preview_height - h - 1), w, h};
    return {std::max(0, width() - 1 - w), 1, w, h};
}

QRect widget_thumbnail::transfer_arrow_hit_rect() const
{
    const QRect arrow = transfer_arrow_rect();
    // Without this check the margin would turn the null rectangle into a live 8 by 8 corner.
    if (!arrow.isValid())
        return {};
    return arrow.adjusted(-arrow_hit_margin, -arrow_hit_margin, arrow_hit_margin, arrow_hit_margin) & rect();
}

QRect widget_thumbnail::download_circle_rect() const
{
    int s = 36;
    if (!icon_download.isNull()) {
        // An icon 48 pixels wide gives 32, then 24. The 36 above serves when there is no icon.
        s = (icon_download.width() * 2 / 3) * 3 / 4;
        if (s < 2)
            s = 1;
    }
    const QRect p = preview_rect();
    const int cx = (p.left() + p.right()) / 2;
    const int cy = (p.top() + p.bottom()) / 2;
    return {cx - (s - 1) / 2, cy - (s - 1) / 2, s, s};
}

QRect widget_thumbnail::star_rating_rect(int index) const
{
    const int w = star_row->width();
    const int h = star_row->height();
    const double r = icon_star.isNull() || icon_star.height() == 0 ? 43.0 / 41.0
                                                                    : double(icon_star.width()) / icon_star.height();
    // The star fits into a fifth of the row without distortion: the longer side takes the row
    // height. At height 12 and the fallback ratio of 43/41 it is 12x11.
    const int sw = int(std::min(r, 1.0) * h);
    const int sh = int(h / std::max(r, 1.0));
    return {int(index * (w / 5.0)), (h - 1) / 2 - sh / 2, sw, sh};
}
