/*
 * Builds the asset bar's widgets, connects them to the store and the client, and handles folding
 * and hover events. The constructor builds the header, the body and the fold button in that order,
 * and only then connects the store, so its signals find the widgets in place. Listings arrive
 * through browse_result and become tiles in the scroller's row, while scrolling, resizing and
 * unfolding ask for more assets or thumbnails. The fold state lives in the fold button's checked
 * flag and nowhere else.
 */
#include "nexo_file_bar.h"

#include "nexo_asset_fetch.h"
#include "nexo_asset_upload.h"
#include "nexo_bar_style.h"
#include "nexo_search_box.h"
#include "nexo_thumbnail_relay.h"
#include "thumbnail_bar_icon.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/label.h"
#include "vel/ui/palette.h"
#include "vel/ui/scrollarea_with_events.h"
#include "vel/ui/tinted_icons.h"
#include "widget_thumbnail.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The open height is the 24 px header plus the 100 px scroller. Change either of those and this
// has to follow.
constexpr int open_height = 124;
// Leaves room for the 9 px high fold button, the only part still shown when folded.
constexpr int folded_height = 12;

// Re-elides the breadcrumb whenever its label changes size.
class resize_watch : public QObject
{
public:
    resize_watch(QObject* parent, std::function<void()> on_resize) : QObject(parent), run(std::move(on_resize)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            run();
        // Returning false lets the watched label handle its own resize as usual.
        return false;
    }

private:
    std::function<void()> run;
};

} // namespace

nexo_file_bar::nexo_file_bar(nexo_store* s, vel::nexo::client* c, nexo_asset_fetch* fetch, const QImage& open_image,
                             const QImage& folded_image, QWidget* parent)
    : QWidget(parent), store(s), client(c), asset_fetch(fetch), fold_image_open(open_image),
      fold_image_folded(folded_image)
{
    // The name must be set before the style sheet is made, because the sheet selects this widget
    // by objectName().
    setObjectName(QStringLiteral("widget_cloud_bar"));
    setStyleSheet(nexo_bar_style::named_background_css(objectName(), ui_color::cloud_bar));
    nexo_bar_style::fill_background(this, ui_color::cloud_bar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build_header();
    build_body();
    build_fold_button();
    layout->addWidget(header);
    layout->addWidget(body);
    images_only_box->raise();
    center_fold_button();
    wire_store();
    connect(nexo_thumbnail_relay::instance(), &nexo_thumbnail_relay::ready, this,
            &nexo_file_bar::on_thumbnail_ready);
    apply_hint();
    // The stretch at the end of the row takes the spare width, so a few tiles stay together at the
    // left instead of spreading out.
    thumbnail_row->addStretch(1);
    setFixedHeight(open_height);
    // Created last, as its constructor is handed the bar itself and should find it fully built.
    uploader = new nexo_asset_upload(client, store, this, this);
}

// Children left to Qt are deleted in the QWidget base destructor, after this class's own members
// are gone. Both steps here run earlier, while those members can still be used.
nexo_file_bar::~nexo_file_bar()
{
    // The uploader goes while the bar is still whole: its filter sees the bar's last events.
    delete uploader;
    // Anything that asks for the uploader during the rest of the teardown gets null instead of a
    // dangling pointer.
    uploader = nullptr;
    // Running downloads would report into a dead bar.
    cancel_thumbnail_requests();
}

void nexo_file_bar::build_header()
{
    header = new QWidget(this);
    header->setObjectName(QStringLiteral("widget_cloud_bar_header"));
    header->setStyleSheet(nexo_bar_style::named_background_css(header->objectName(), ui_color::cloud_bar));
    nexo_bar_style::fill_background(header, ui_color::cloud_bar);
    header->setFixedHeight(24);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 2, 10, 2);
    row->setSpacing(8);

    busy_icon = new thumbnail_bar_icon(QStringLiteral(":/images/icon_cloud.png"), header, false);
    row->addWidget(busy_icon);

    breadcrumb = new vel::label(QStringLiteral("Nexo"), header);
    breadcrumb->setStyleSheet(QStringLiteral("color:%1;").arg(ui_color::css(ui_color::text)));
    breadcrumb->setTextFormat(Qt::PlainText);
    breadcrumb->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    breadcrumb->setMinimumWidth(0);
    // With Ignored, the text's natural width does not count, so a long folder path cannot push the
    // bar wider. The label takes what the row leaves over and the text is elided to that width on
    // each resize.
    breadcrumb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    breadcrumb->installEventFilter(new resize_watch(breadcrumb, [this] { elide_breadcrumb(); }));
    row->addWidget(breadcrumb, 1);

    filter_button = new vel::button_dark_flat(QString(), header);
    filter_button->set_type(QStringLiteral("blank"));
    ui_color::bind_hover_icon(filter_button, QImage(QStringLiteral(":/images/icon_filter.png")), 15, 0,
                              [b = filter_button](const QIcon& icon) { b->setIcon(icon); });
    filter_button->setIconSize(QSize(15, 15));
    filter_button->setFixedHeight(20);
    filter_button->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    filter_button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // setStyleSheet replaces the whole sheet, so the rules already set on the button are read back
    // and the new ones added behind them.
    filter_button->setStyleSheet(filter_button->styleSheet()
                                 + nexo_bar_style::filter_button_css(ui_color::checkbox_quiet, ui_color::text));
    add_tooltip_style(filter_button);
    filter_button->hide();
    connect(filter_button, &QPushButton::clicked, this, &nexo_file_bar::show_filter_menu);
    row->addWidget(filter_button);

    search_box = new nexo_search_box(20, header);
    search_box->setFixedWidth(180);
    search_box->hide();
    connect(search_box, &nexo_search_box::search_requested, this, &nexo_file_bar::on_search_entered);
    connect(search_box, &nexo_search_box::cleared, this, &nexo_file_bar::on_search_cleared);
    row->addWidget(search_box);

    // The box gets its first state from the store, or unchecked without one. The toggled signal is
    // connected afterwards, so this initial value is not sent back as a user's choice.
    images_only_box = new checkbox_quillon(tr("Show only images"), header, store && store->show_only_images(),
                                           ui_color::checkbox_quiet);
    fit_images_checkbox();
    connect(images_only_box, &QCheckBox::toggled, this, &nexo_file_bar::on_images_only_toggled);
    row->addWidget(images_only_box);

    recent_menu = new QMenu(this);
    recent_menu->setToolTipsVisible(true);
    // Filling on aboutToShow means the menu lists the folders known at the moment it opens.
    connect(recent_menu, &QMenu::aboutToShow, this, &nexo_file_bar::fill_recent_menu);
}

void nexo_file_bar::fit_images_checkbox()
{
    images_only_box->setFixedHeight(20);
    images_only_box->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    // The 32 px on top of the text width leave space for the box itself. A text 100 px wide asks
    // for at least 132, and the style's size hint wins only when it is larger.
    const int text_width = QFontMetrics(images_only_box->font()).horizontalAdvance(images_only_box->text()) + 32;
    images_only_box->setFixedWidth(std::max(images_only_box->sizeHint().width(), text_width));
}

void nexo_file_bar::build_body()
{
    body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget_cloud_bar_body"));
    nexo_bar_style::fill_background(body, ui_color::cloud_bar);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(4);
    build_side_column(row);
    build_scroller(row);
}

void nexo_file_bar::build_side_column(QHBoxLayout* layout)
{
    auto* column = new QWidget(body);
    // 23 px less the 4 px margins on both sides leaves 15, the size of the icons.
    column->setFixedSize(23, 100);
    nexo_bar_style::fill_background(column, ui_color::cloud_bar);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(4, 0, 4, 0);
    stack->setSpacing(8);
    // This stretch and the one after the buttons share the free height, which centres the three
    // buttons in the column.
    stack->addStretch();
    auto add = [&](const QString& image, const QString& tooltip) {
        auto* button = new vel::button_dark_flat(QString(), column);
        nexo_bar_style::make_flat_icon_button(button, QImage(image), 15);
        button->setToolTip(tooltip);
        stack->addWidget(button, 0, Qt::AlignHCenter);
        return button;
    };
    recent_button = add(QStringLiteral(":/images/icon_folder_tree.png"), tr("Recent cloud folders"));
    sidebar_button = add(QStringLiteral(":/images/icon_folder.png"), tr("Show / hide Nexo sidebar"));
    refresh_button = add(QStringLiteral(":/images/button_reset.png"), tr("Refresh"));
    stack->addStretch();
    connect(recent_button, &QPushButton::clicked, this, &nexo_file_bar::show_recent_menu);
    connect(sidebar_button, &QPushButton::clicked, this, &nexo_file_bar::toggle_sidebar_requested);
    connect(refresh_button, &QPushButton::clicked, this, &nexo_file_bar::refresh_listing);
    layout->addWidget(column, 0, Qt::AlignVCenter);
}

void nexo_file_bar::build_scroller(QHBoxLayout* layout)
{
    thumbnail_row = new QHBoxLayout;
    thumbnail_row->setContentsMargins(10, 8, 10, 8);
    thumbnail_row->setSpacing(10);
    scroller = new vel::scrollarea_with_events(body);
    scroller->setFixedHeight(100);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->verticalScrollBar()->setEnabled(false);
    scroller->setObjectName(QStringLiteral("scrollarea_widget"));
    scroller->setStyleSheet(nexo_bar_style::scroller_css(ui_color::cloud_bar));
    nexo_bar_style::fill_background(scroller, ui_color::cloud_bar);

    // Has no parent here; scroller->setWidget below takes ownership. The layout goes in before
    // that call, as QScrollArea expects.
    thumbnail_host = new QWidget;
    thumbnail_host->setLayout(thumbnail_row);
    thumbnail_host->setObjectName(QStringLiteral("scrollarea_widget"));
    nexo_bar_style::fill_background(thumbnail_host, ui_color::cloud_bar);
    // The id selector outranks `*`, so the host keeps its colour while the widgets inside it turn
    // transparent.
    thumbnail_host->setStyleSheet(QStringLiteral("#scrollarea_widget{background-color:%1;}*{background:transparent;}")
                                      .arg(ui_color::css(ui_color::cloud_bar))
                                  + ui_color::tooltip_css());
    // Without tracking, move events arrive only while a mouse button is held, and eventFilter
    // could not follow the hover.
    thumbnail_host->setMouseTracking(true);
    scroller->viewport()->setMouseTracking(true);
    thumbnail_host->installEventFilter(this);
    scroller->setWidget(thumbnail_host);
    layout->addWidget(scroller, 1);
    wire_scroller();
}

void nexo_file_bar::wire_scroller()
{
    scroller->on_move = [this](QMoveEvent*) { center_fold_button(); };
    // Scrolling and resizing both change which tiles are in view, so each may call for the next
    // page and for thumbnails not yet fetched.
    scroller->on_scroll = [this](int, int) {
        maybe_load_more();
        pump_queue();
    };
    scroller->on_resize = [this](QResizeEvent*) {
        center_fold_button();
        maybe_load_more();
        pump_queue();
    };
}

void nexo_file_bar::build_fold_button()
{
    fold_button = new vel::button_dark_flat(QString(), this);
    fold_button->move(10, 0);
    fold_button->setFixedSize(18, 9);
    fold_button->setCheckable(true);
    fold_button->set_type(QStringLiteral("blank"));
    fold_button->custom_paint = [this](QPainter& painter) {
        draw_image_fitted(painter, fold_button->rect(), fold_button->isChecked() ? fold_image_folded : fold_image_open,
                          QColor(ui_color::icon));
    };
    // Listens to clicked, not toggled, so setChecked calls from code do not come back through
    // on_fold_clicked.
    connect(fold_button, &QPushButton::clicked, this, &nexo_file_bar::on_fold_clicked);
}

void nexo_file_bar::wire_store()
{
    if (store) {
        // The tiles are brought in line with the new listing first; finish_listed_changes then
        // works on the updated row.
        connect(store, &nexo_store::browse_result, this,
                [this](const QString& connection_id, const QList<vel::nexo::folder>&,
                       const QList<vel::nexo::asset>& assets, bool append, bool complete) {
                    show_assets(connection_id, assets, append, complete);
                    finish_listed_changes();
                });
        connect(store, &nexo_store::cloud_error_occurred, this, &nexo_file_bar::show_cloud_error);
        connect(store, &nexo_store::status_changed, this, &nexo_file_bar::on_status_changed);
        connect(store, &nexo_store::loading_more_changed, this, [this](bool) {
            apply_load_more();
            sync_icon();
        });
        connect(store, &nexo_store::listed_asset_changed, this, &nexo_file_bar::on_listed_asset_changed);
        connect(store, &nexo_store::recent_folders_changed, this, &nexo_file_bar::fill_recent_menu);
        connect(store, &nexo_store::asset_query_changed, this, &nexo_file_bar::on_asset_query_changed);
        connect(store, &nexo_store::providers_changed, this, &nexo_file_bar::update_search_box);
        connect(store, &nexo_store::actions_changed, this, &nexo_file_bar::update_search_box);
        connect(store, &nexo_store::providers_changed, this, &nexo_file_bar::update_filter_button);
        connect(store, &nexo_store::actions_changed, this, &nexo_file_bar::update_filter_button);
        // Qt runs slots in the order they were connected, so on_status_changed has finished before
        // the filter button is updated.
        connect(store, &nexo_store::status_changed, this, &nexo_file_bar::update_filter_button);
    }
    if (client)
        connect(client, &vel::nexo::client::session_state_changed, this, &nexo_file_bar::on_session_state);
}

// ---- folding ----

bool nexo_file_bar::is_collapsed() const
{
    return fold_button && fold_button->isChecked();
}

// Folds without emitting collapsed_changed and without asking collapse_blocked, unlike a click.
// Does nothing when the state already matches.
void nexo_file_bar::set_collapsed(bool folded)
{
    if (!fold_button || fold_button->isChecked() == folded)
        return;
    fold_button->setChecked(folded);
    apply_collapsed(folded);
}

// Unlike set_collapsed, this announces the change, because listeners did not ask for it
// themselves.
void nexo_file_bar::open_if_collapsed()
{
    if (!is_collapsed())
        return;
    fold_button->setChecked(false);
    apply_collapsed(false);
    emit collapsed_changed(false);
}

void nexo_file_bar::set_collapse_blocked(std::function<bool()> predicate)
{
    collapse_blocked = std::move(predicate);
}

void nexo_file_bar::on_fold_clicked()
{
    // The click has already flipped the button by now. When folding is blocked it is set back to
    // open, and collapsed_changed(false) is still emitted, so listeners may hear a state they
    // already know.
    if (collapse_blocked && collapse_blocked())
        fold_button->setChecked(false);
    apply_collapsed(fold_button->isChecked());
    emit collapsed_changed(fold_button->isChecked());
}

void nexo_file_bar::apply_collapsed(bool folded)
{
    setFixedHeight(folded ? folded_height : open_height);
    header->setVisible(!folded);
    body->setVisible(!folded);
    scroller->setHorizontalScrollBarPolicy(folded ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Thumbnail work left waiting gets a new chance once the tiles can be seen again.
    if (!folded)
        pump_queue();
    center_fold_button();
}

void nexo_file_bar::center_fold_button()
{
    // build_body connects the scroller before the fold button exists, so a move or resize may
    // arrive too early.
    if (!fold_button)
        return;
    // In a bar 800 px wide the 18 px button lands at x = 400 - 9 = 391.
    fold_button->move(width() / 2 - fold_button->width() / 2, 0);
    // The button overlaps the header and has to be stacked above it to be seen and clicked.
    fold_button->raise();
}

void nexo_file_bar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    center_fold_button();
}

void nexo_file_bar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    center_fold_button();
}

// Watches the tile host to keep the hovered tile up to date. Events are only observed and go on to
// the base class, so the host still receives them.
bool nexo_file_bar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == thumbnail_host) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::Leave:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
            sync_hover(thumbnail_host);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
