#pragma once

#include "thumbnail_origin.h"
#include "vel/image/image_unified_crossbreed.h"

#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// One tile of a thumbnail row: a local file, a connector asset or an upload placeholder. This form
// paints the preview, the selection frame and the multi-edit mark; the asset bar grows it.
class widget_thumbnail : public QPushButton
{
    Q_OBJECT

public:
    enum entry_kind { local = 0, cloud = 1, upload = 2 };

    widget_thumbnail(const QString& path_or_label, QWidget* parent = nullptr);
    ~widget_thumbnail() override;

    void set_entry_kind(entry_kind value);
    // Returns the transfer arrow to its resting look; nothing for placeholders or running transfers.
    void set_download_arrow_at_rest();
    void set_transfer_active(bool on);
    // Bytes of a running transfer; a total below 1 means unknown (-1).
    void set_transfer_progress(qint64 received, qint64 total);
    double transfer_fraction() const { return transfer_progress; }
    void set_chosen_rendition(const QString& id);
    // The origin's rendition whose id is chosen_rendition_id, or none.
    std::optional<thumbnail_origin::rendition_entry> chosen_rendition() const;

    QString path;
    thumbnail_origin origin;
    bool load_failed = false;
    QSize full_size{-1, -1};
    vel::image_unified<vel::image_crossbreed> image;
    bool multi_edit_mark = false;
    int star_rating = 0;
    std::function<void(const QString&)> on_click;
    bool transfer_active = false;
    // Set and cleared by the asset fetch while it fetches this tile's asset.
    bool fetch_busy = false;
    entry_kind kind = local;
    QString chosen_rendition_id;

    static QPointer<widget_thumbnail> widget_thumbnail_selected;
    static QPointer<widget_thumbnail> widget_thumbnail_newest_selected;
    static QPointer<widget_thumbnail> widget_being_dragged;
    static bool show_download_arrows;
    static bool show_upload_arrows;
    static bool transfer_arrows_on_hover;

signals:
    void hover_entered(widget_thumbnail* tile);
    void hover_left(widget_thumbnail* tile);
    void upload_requested(widget_thumbnail* tile);
    void refresh_requested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect preview_rect() const;
    double download_arrow_opacity = 0.0;
    double transfer_progress = -1.0;
};
