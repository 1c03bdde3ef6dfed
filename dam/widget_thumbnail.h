#pragma once

#include "thumbnail_origin.h"
#include "vel/image/image_unified_crossbreed.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QMimeData;
class QPropertyAnimation;
class progress_spinner;
class thumbnail_button_events;

namespace vel {
class button_dark_flat;
}

// The one tile of the program: a local file in the project bar, a DAM asset in the asset bar, or
// the ghost of a running upload. Draws the preview, a format badge, a transfer arrow with its
// spinner, the selection frame and, for local files, five rating stars.
class widget_thumbnail : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(double download_arrow_opacity READ arrow_opacity WRITE set_download_arrow_opacity)

public:
    enum entry_kind { local = 0, cloud = 1, upload = 2 };

    widget_thumbnail(const QString& path_or_label, QWidget* parent = nullptr);
    ~widget_thumbnail() override;

    void set_entry_kind(entry_kind value);
    void set_star_rating(int rating);
    void set_chosen_rendition(const QString& id);
    std::optional<thumbnail_origin::rendition_entry> chosen_rendition() const;
    // The format badge's text: at most five letters or digits, upper case.
    QString file_ending() const;

    void set_transfer_active(bool on);
    void set_transfer_progress(qint64 received, qint64 total);
    void set_transfer_fraction(double fraction);
    void set_transfer_cancellable(bool on);
    void request_download();

    void set_download_arrow_at_rest();
    double download_arrow_rest_opacity() const;
    void animate_download_arrow(bool hot);
    void update_download_arrow_hover(const QPoint& pos);
    void apply_download_cursor();
    bool has_transfer_arrow() const;
    void set_download_arrow_opacity(double value);
    double arrow_opacity() const { return download_arrow_opacity; }

    QRect preview_rect() const;
    QRect transfer_arrow_rect() const;
    QRect transfer_arrow_hit_rect() const;
    QRect download_circle_rect() const;
    QRect star_rating_rect(int index) const;
    // Where the format badge is drawn; null without a badge.
    QRect badge_rect() const;

    // The rename dialog of the file menu.
    void action_rename();

    // The drag data of this tile, as a drag started from it would carry.
    QMimeData* make_drag_data() const;

    progress_spinner* transfer_spinner() const { return spinner; }
    vel::button_dark_flat* star_buttons() const { return star_row; }
    thumbnail_button_events* click_area() const { return click_layer; }

    static const QString cloud_asset_mime_type;
    static const QString local_asset_mime_type;

    QString path;
    thumbnail_origin origin;
    bool load_failed = false;
    QSize full_size{-1, -1};
    vel::image_unified<vel::image_crossbreed> image;
    bool multi_edit_mark = false;
    int star_rating = 0;
    int preview_height = 60;
    float star_width_fraction = 0.7f;
    std::function<void(const QString&)> on_click;
    QPoint press_pos;
    bool transfer_active = false;
    bool fetch_busy = false;
    entry_kind kind = local;
    bool drag_started = false;
    QString chosen_rendition_id;

    static QPointer<widget_thumbnail> widget_thumbnail_selected;
    static QPointer<widget_thumbnail> widget_thumbnail_newest_selected;
    static QPointer<widget_thumbnail> widget_being_dragged;
    static bool show_download_arrows;
    static bool show_upload_arrows;
    static bool transfer_arrows_on_hover;
    static QImage icon_waiting;
    static QImage icon_no_preview;
    static QImage icon_download;
    static QImage icon_upload;
    static QImage icon_image_format;
    static QImage icon_star;
    static QImage icon_star_highlight;
    static QHash<QString, QImage> badge_cache;

signals:
    void open_requested(widget_thumbnail* thumb, bool add_to_selection);
    void download_requested(widget_thumbnail* thumb);
    void upload_requested(widget_thumbnail* thumb);
    void hover_entered(widget_thumbnail* thumb);
    void hover_left(widget_thumbnail* thumb);
    void refresh_requested();
    // The tile's file was renamed from its menu; refresh_requested follows.
    void renamed(const QString& old_path, const QString& new_path);
    // The tile wrote tags (its star rating) into its file.
    void tags_written(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class thumbnail_button_events;

    static void load_icons();
    static QImage badge_for(const QString& text);
    void build_star_row();
    void paint_badge(QPainter& painter) const;
    void paint_arrow(QPainter& painter) const;
    void paint_stars(QPainter& painter) const;
    void on_star_clicked();
    void on_layer_clicked();
    void start_drag(QMouseEvent* event);
    void sync_download_spinner();
    bool pointer_over_tile() const;
    bool arrow_reacts() const;
    void show_file_menu(const QPoint& global_pos);
    void reveal_file();
    void choose_sorting(const QString& value);
    void delete_file();

    double download_arrow_opacity = 0.42;
    std::optional<QPointF> star_release_pos;
    vel::button_dark_flat* star_row = nullptr;
    thumbnail_button_events* click_layer = nullptr;
    QPropertyAnimation* arrow_animation = nullptr;
    progress_spinner* spinner = nullptr;
};
