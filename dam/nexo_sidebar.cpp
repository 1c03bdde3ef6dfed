// The sidebar's frame: its rows, the store wiring, the action and search-row state, and the fold strip.
#include "nexo_sidebar.h"

#include "nexo_busy_spinner.h"
#include "connector/nexo_client.h"
#include "nexo_folder_tree.h"
#include "nexo_search_box.h"
#include "vel/ui/bind_tinted_icon_button.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/icon_hover_filter.h"
#include "vel/ui/label.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"
#include "vel/ui/style_appliers.h"
#include "vel/ui/tinted_icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace {

constexpr int unfolded_width = 210;
constexpr int folded_width = 12;

// Colors the Window role and lets the widget fill itself with it, alongside the style sheet rule
// from background_css.
void fill_background(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

// Ties the rule to one object name, so child widgets do not pick up the background as they would
// from a bare declaration. The widget must carry exactly this name or the rule matches nothing.
QString background_css(const QString& object_name, ui_color::rgb color)
{
    return QStringLiteral("#%1{background-color:%2;border:none;}").arg(object_name, ui_color::css(color));
}

} // namespace

// Builds the rows from top to bottom, then the fold button, and wires the store last. That order
// matters: wire_store at once runs update_actions, which uses the header, account, search and tree
// widgets, mostly without null checks.
nexo_sidebar::nexo_sidebar(nexo_store* s, vel::nexo::client* c, const QImage& unfolded_icon,
                           const QImage& folded_icon, const QFont& font, QWidget* parent)
    : QWidget(parent), store(s), client(c), unfolded_image(unfolded_icon), folded_image(folded_icon),
      title_font(font)
{
    setObjectName(QStringLiteral("widget_nexo_outer"));
    setStyleSheet(background_css(objectName(), ui_color::panel));
    fill_background(this, ui_color::panel);
    setFixedWidth(unfolded_width);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    content = new QWidget(this);
    content->setObjectName(QStringLiteral("widget_nexo_content"));
    content->setStyleSheet(background_css(content->objectName(), ui_color::panel));
    fill_background(content, ui_color::panel);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_connection_header());
    layout->addWidget(build_account_row());
    layout->addWidget(build_search_row());
    layout->addWidget(build_folder_header());
    layout->addWidget(build_folder_tree(), 1);
    // Takes up the free height when update_search_row hides the tree, so the rows above stay at
    // the top. While the tree is visible, its stretch of 1 wins and this spacer gets nothing.
    layout->addStretch(0);
    outer->addWidget(content, 1);
    build_fold_button();
    wire_store();
}

nexo_sidebar::~nexo_sidebar() = default;

// Makes a 28 px bar whose caption takes all the spare width, so a widget appended later lands at
// the right end. The layout must stay a QHBoxLayout, since the connection and folder headers cast
// it to that type to append their own widgets.
QWidget* nexo_sidebar::build_section_header(const QString& object_name, const QString& title)
{
    auto* header = new QWidget(content);
    header->setObjectName(object_name);
    header->setStyleSheet(background_css(object_name, ui_color::section));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(28);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 4, 10, 4);
    auto* label = new vel::label(title, header);
    label->setFont(title_font);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(ui_color::css(ui_color::text)));
    row->addWidget(label, 1);
    return header;
}

QWidget* nexo_sidebar::build_connection_header()
{
    QWidget* header = build_section_header(QStringLiteral("widget_nexo_connection_header"), tr("Connection"));
    auto* row = static_cast<QHBoxLayout*>(header->layout());
    row->setSpacing(6);
    menu_button = construct_untitled_button_dark_flat(header);
    menu_button->setFixedSize(22, 20);
    menu_button->setCursor(Qt::PointingHandCursor);
    menu_button->setFocusPolicy(Qt::NoFocus);
    menu_button->setToolTip(tr("Nexo menu"));
    menu_button->set_type(QStringLiteral("blank"));
    menu_button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}") +
                               ui_color::tooltip_css());
    new ui_color::icon_hover_filter(menu_button, menu_button);
    vel::button_dark_flat* button = menu_button;
    // Draws three bars, 14 px wide and 2 px high, placed from the button's size. At 22 by 20, x is
    // 10 - 7 = 3 and middle is 9, so the bars start at y 3, 8 and 13. The button holds this
    // callback, so the plain pointer to it stays valid whenever it paints.
    menu_button->custom_paint = [button](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(button->underMouse() ? ui_color::text_preview : ui_color::text));
        const int x = (button->width() - 1) / 2 - 7;
        const int middle = (button->height() - 1) / 2;
        for (int top : {middle - 6, middle - 1, middle + 4})
            painter.drawRoundedRect(QRectF(x, top, 14, 2), 1, 1);
    };
    connect(menu_button, &QPushButton::clicked, this, &nexo_sidebar::show_menu);
    row->addWidget(menu_button);
    // Stays out of the row's layout, hidden and deaf to the mouse, so it takes no room beside the
    // menu button.
    menu_host = new vel::native_button_combobox(QString(), header);
    menu_host->wheel_enabled = false;
    menu_host->setFocusPolicy(Qt::NoFocus);
    menu_host->setAttribute(Qt::WA_TransparentForMouseEvents);
    menu_host->hide();
    apply_popup_style(menu_host, QColor(ui_color::popup_border));
    return header;
}

QWidget* nexo_sidebar::build_account_row()
{
    auto* row = new QWidget(content);
    row->setFixedHeight(48);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    // Two pages share the same 28 px: Cancel while a login is busy, the DAM picker otherwise.
    // update_actions chooses the page by widget pointer, so the order in which they are added does
    // not matter to it.
    account_stack = new QStackedWidget(row);
    account_stack->setFixedHeight(28);
    cancel_button = new button_round_quillon(tr("Cancel"), QString(), account_stack);
    cancel_button->setFixedHeight(28);
    cancel_button->setToolTip(tr("Cancel browser login"));
    connect(cancel_button, &QPushButton::clicked, this, [this] {
        if (store)
            store->cancel_operation();
    });
    dam_picker = new vel::native_button_combobox(tr("Select DAM"), account_stack);
    dam_picker->setFixedHeight(28);
    dam_picker->wheel_enabled = false;
    apply_popup_style(dam_picker, QColor(ui_color::popup_border));
    vel::native_button_combobox* picker_button = dam_picker;
    // Captured as a guarded pointer, so a repaint after the store is gone just leaves out the dot.
    QPointer<nexo_store> guarded = store;
    dam_picker->paint_callback = [picker_button, guarded](QPainter& painter) {
        ui_color::paint_dropdown(painter, picker_button);
        // Marks the open connection as needing a login. At a height of 28 the dot's top is 9 + 1.5
        // = 10.5, which centers its 7 px on y 14.
        if (guarded && guarded->is_login_needed(guarded->open_connection_id())) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(ui_color::status_attention));
            painter.drawEllipse(QRectF(7.5, (picker_button->height() - 10) / 2 + 1.5, 7, 7));
        }
    };
    account_stack->addWidget(cancel_button);
    account_stack->addWidget(dam_picker);
    layout->addWidget(account_stack);
    return row;
}

// Puts the recent searches button and the search box on one line with the navigation notice below.
// What is visible is left to update_search_row, which may show the line, the notice, both or
// neither.
QWidget* nexo_sidebar::build_search_row()
{
    search_row = new QWidget(content);
    auto* layout = new QVBoxLayout(search_row);
    layout->setContentsMargins(10, 0, 10, 10);
    layout->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    recent_button = construct_untitled_button_dark_flat(search_row);
    ui_color::bind_tinted_icon_button(recent_button, QImage(QStringLiteral(":/images/icon_folder_tree.png")), 15,
                                      nullptr);
    recent_button->setToolTip(tr("Recent searches"));
    recent_button->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    connect(recent_button, &QPushButton::clicked, this, &nexo_sidebar::show_recent_searches);
    line->addWidget(recent_button, 0, Qt::AlignVCenter);
    search_box = new nexo_search_box(28, search_row);
    connect(search_box, &nexo_search_box::search_requested, this, &nexo_sidebar::on_search);
    connect(search_box, &nexo_search_box::cleared, this, [this] { on_search(QString()); });
    line->addWidget(search_box, 1);
    layout->addLayout(line);
    navigation_notice = new vel::label(QString(), search_row);
    navigation_notice->setWordWrap(true);
    navigation_notice->setTextFormat(Qt::PlainText); // holds a connection name from the service
    navigation_notice->setStyleSheet(QStringLiteral("color:%1;").arg(ui_color::css(ui_color::text)));
    layout->addWidget(navigation_notice);
    return search_row;
}

// Sends the text to the store as a connection-wide search; a cleared box arrives here as an empty
// text. When the store returns false, the row is refreshed by hand to match the store again. That
// refresh leaves the text alone while the box has the focus.
void nexo_sidebar::on_search(const QString& text)
{
    if (store && !store->set_search_text(text, nexo_store::search_scope::connection))
        update_search_row();
}

QWidget* nexo_sidebar::build_folder_header()
{
    folders_header = build_section_header(QStringLiteral("widget_nexo_folders_header"), tr("Folders"));
    busy_spinner = new nexo_busy_spinner(folders_header);
    static_cast<QHBoxLayout*>(folders_header->layout())->addWidget(busy_spinner, 0, Qt::AlignVCenter);
    busy_spinner->bind_to(store);
    return folders_header;
}

// Puts the tree in a scroll area that resizes it to fit, with the area's horizontal bar switched
// off, so sideways scrolling is left to the tree. Palette, style and style sheet are all set, on
// the tree and on its viewport, because the viewport is a widget of its own that paints the rows'
// background.
QWidget* nexo_sidebar::build_folder_tree()
{
    tree_area = new QScrollArea(content);
    tree_area->setObjectName(QStringLiteral("scrollarea_widget"));
    tree_area->setContentsMargins(0, 0, 0, 0);
    tree_area->setWidgetResizable(true);
    tree_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree_area->horizontalScrollBar()->setEnabled(false);
    tree_area->setFrameShape(QFrame::NoFrame);
    tree_area->setStyleSheet(QStringLiteral("QScrollArea{border-style:none;}") +
                             background_css(tree_area->objectName(), ui_color::panel));
    vel::style_scroll_bars(tree_area);
    fill_background(tree_area, ui_color::panel);

    folder_tree = new nexo_folder_tree(store, tree_area);
    folder_tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QPalette p = folder_tree->palette();
    // All three groups get the same colors, so the tree keeps its look when the window loses the
    // focus or when update_actions disables it.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::AlternateBase, QPalette::Button})
            p.setColor(group, role, QColor(ui_color::panel));
        p.setColor(group, QPalette::Text, QColor(ui_color::text));
        p.setColor(group, QPalette::Highlight, QColor(ui_color::selected));
        p.setColor(group, QPalette::HighlightedText, QColor(ui_color::text_settings));
    }
    // setStyle does not take ownership, so the style is parented to the tree and goes away with
    // it. The factory returns null for a style it cannot make, and both widgets then keep the one
    // they have.
    QStyle* fusion = QStyleFactory::create(QStringLiteral("fusion"));
    for (QWidget* w : {static_cast<QWidget*>(folder_tree), folder_tree->viewport()}) {
        w->setPalette(p);
        w->setAutoFillBackground(true);
        w->setAttribute(Qt::WA_StyledBackground);
        if (fusion) {
            fusion->setParent(folder_tree);
            w->setStyle(fusion);
        }
    }
    folder_tree->viewport()->setStyleSheet(QStringLiteral("background-color:%1;").arg(ui_color::css(ui_color::panel)));
    vel::style_scroll_bars(folder_tree);
    const QString panel = ui_color::css(ui_color::panel);
    const QString text = ui_color::css(ui_color::text);
    // Appends to the sheet already on the tree, so rules set by style_scroll_bars just before are
    // kept. Assigning only the new rules would drop them.
    folder_tree->setStyleSheet(
        folder_tree->styleSheet() +
        QStringLiteral("QTreeView{background-color:%1;alternate-background-color:%1;color:%2;border:none;outline:none;}"
                       "QTreeView::item{background-color:%1;color:%2;}"
                       "QTreeView::item:selected{background-color:%3;color:%4;}")
            .arg(panel, text, ui_color::css(ui_color::selected), ui_color::css(ui_color::text_settings)) +
        ui_color::tooltip_css());
    tree_area->setWidget(folder_tree);
    return tree_area;
}

QWidget* nexo_sidebar::tree_area_widget() const
{
    return tree_area;
}

// Makes the fold button a child of the sidebar itself, outside both content and the layouts, so it
// stays visible when content is hidden. Its checked state means folded and picks the image to
// draw. As no layout places it, place_fold_button has to.
void nexo_sidebar::build_fold_button()
{
    fold_button = construct_untitled_button_dark_flat(this);
    fold_button->setFixedSize(9, 18);
    fold_button->setCheckable(true);
    fold_button->set_type(QStringLiteral("blank"));
    fold_button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"));
    vel::button_dark_flat* button = fold_button;
    const QImage unfolded = unfolded_image;
    const QImage folded = folded_image;
    fold_button->custom_paint = [button, unfolded, folded](QPainter& painter) {
        ::draw_image_fitted(painter, button->rect(), button->isChecked() ? folded : unfolded,
                                    QColor(ui_color::icon));
    };
    connect(fold_button, &QPushButton::clicked, this, &nexo_sidebar::on_fold_clicked);
    place_fold_button();
}

// Fills the widgets once by hand and then subscribes, so state the store already had is shown
// without waiting for a signal. Direct connections run in the order they were made: on
// providers_changed the picker is filled before the search row is updated. Without a store nothing
// is wired, the client's signals included.
void nexo_sidebar::wire_store()
{
    if (!store)
        return;
    fill_providers();
    update_actions();
    connect(store, &nexo_store::providers_changed, this, &nexo_sidebar::fill_providers);
    connect(store, &nexo_store::actions_changed, this, &nexo_sidebar::update_actions);
    connect(store, &nexo_store::actions_changed, this, &nexo_sidebar::fill_providers);
    connect(store, &nexo_store::status_changed, this, &nexo_sidebar::update_actions);
    connect(store, &nexo_store::providers_changed, this, &nexo_sidebar::update_search_row);
    connect(store, &nexo_store::asset_query_changed, this, &nexo_sidebar::update_search_row);
    connect(store, &nexo_store::cloud_switch_refused, this, [this] {
        vel::message_box::warning(window(), tr("Nexo"),
                                  tr("Downloads or uploads are running. Let them finish or cancel them first."));
    });
    if (client) {
        connect(client, &vel::nexo::client::nexo_session_changed, this, &nexo_sidebar::on_nexo_session_changed);
        connect(client, &vel::nexo::client::provider_session_changed, this, &nexo_sidebar::request_profile);
    }
}

// Applies one snapshot of the store's status to the rows. Signed out hides the account row's
// stack, busy shows an enabled Cancel button, and other phases show the picker, which is enabled
// only if browsing is possible. It ends with update_search_row, so a caller needs no second call
// for that.
void nexo_sidebar::update_actions()
{
    if (!store)
        return;
    const nexo_store::screen s = store->status();
    using phase = nexo_store::screen::login_phase;
    menu_button->setVisible(s.signed_in);
    account_stack->setVisible(s.login != phase::signed_out);
    // The cast gives both branches a common type, as the two classes do not convert to each other.
    account_stack->setCurrentWidget(s.login == phase::busy ? static_cast<QWidget*>(cancel_button) : dam_picker);
    cancel_button->setEnabled(s.login == phase::busy);
    dam_picker->setEnabled(s.can_browse);
    folder_tree->setEnabled(s.tree_enabled);
    update_search_row();
}

// Decides what the search row shows from the selected provider and the store's query. A provider
// with asset search and folder navigation gets the search line and the tree. If navigation is
// disabled, the notice appears and the Folders header and tree go. With nothing selected the row
// is hidden and the tree stays.
void nexo_sidebar::update_search_row()
{
    if (!store || !search_row)
        return;
    const nexo_store::provider_item item = store->selected_provider_item();
    // An empty id stands for no selection and forces both flags below to false, whatever the
    // item's other members hold.
    const bool selected = !item.id.isEmpty();
    // A provider that always searches within a folder gets no connection-wide search line here.
    const bool searching = selected && item.asset_search && !item.always_search_in_folder;
    const bool no_navigation = selected && item.folder_navigation_disabled;
    const bool ready = store->status().access_state == nexo_store::screen::access::ready;
    recent_button->setVisible(searching);
    search_box->setVisible(searching);
    // Visibility follows what the provider supports, while enabling follows access: the line stays
    // in view but grayed out until the store reports ready.
    recent_button->setEnabled(ready);
    search_box->setEnabled(ready);
    search_box->set_help(item.help);
    // A box with the focus is left alone, because a store signal that arrives during typing would
    // otherwise replace the unfinished text. A query of another scope shows as empty, since this
    // box stands for the connection search.
    if (!search_box->has_focus())
        search_box->show_text(store->query().scope == nexo_store::search_scope::connection ? store->query().text
                                                                                           : QString());
    navigation_notice->setVisible(no_navigation);
    navigation_notice->setText(tr("Folder navigation is not supported by %1. Please use the search instead.")
                                   .arg(store->open_connection_label()));
    search_row->setVisible(searching || no_navigation);
    folders_header->setVisible(!no_navigation);
    tree_area->setVisible(!no_navigation);
}

// The predicate returns true to keep the panel open. It is asked when a fold is attempted, so
// setting it does not open a panel that is already folded. An empty function lifts the block.
void nexo_sidebar::set_collapse_blocked(std::function<bool()> predicate)
{
    collapse_guard = std::move(predicate);
}

// The button's checked state is the one record of folding, so the code that changes it must also
// call apply_fold to keep width and content in step.
bool nexo_sidebar::is_collapsed() const
{
    return fold_button && fold_button->isChecked();
}

// Does nothing if the state already matches. setChecked does not emit clicked, so on_fold_clicked
// is not run: the fold is applied here directly, and collapsed_changed is not emitted.
void nexo_sidebar::set_collapsed(bool collapsed)
{
    if (!fold_button || fold_button->isChecked() == collapsed)
        return;
    // The guard keeps the panel open for every caller, not only for clicks.
    if (collapsed && collapse_guard && collapse_guard())
        return;
    fold_button->setChecked(collapsed);
    apply_fold(collapsed);
}

// Goes through a real click, so unlike set_collapsed it runs on_fold_clicked and emits
// collapsed_changed.
void nexo_sidebar::toggle_collapsed()
{
    if (fold_button)
        fold_button->click();
}

// Qt has already flipped the checked state when this runs, so a blocked fold is undone by
// unchecking the button. With an open panel and a guard that returns true, the state goes from
// true back to false, the width stays 210 and the signal still goes out, carrying false.
void nexo_sidebar::on_fold_clicked()
{
    if (collapse_guard && collapse_guard())
        fold_button->setChecked(false);
    apply_fold(fold_button->isChecked());
    emit collapsed_changed(fold_button->isChecked());
}

// Switches between 210 px with the rows and 12 px without them. Hiding content leaves just the
// strip with the fold button, which is moved at once; resizeEvent places it again when a new size
// arrives.
void nexo_sidebar::apply_fold(bool folded)
{
    setFixedWidth(folded ? folded_width : unfolded_width);
    content->setVisible(!folded);
    place_fold_button();
}

// Puts the 9 by 18 button at the right edge, centered in height. At 210 by 600 it sits at x 201, y
// 291; folded to 12 px, x is 3. The lower bound of 0 keeps its top in view when the panel is
// shorter than the button. Raising it keeps it above content, which covers the same area.
void nexo_sidebar::place_fold_button()
{
    if (!fold_button)
        return;
    fold_button->move(std::max(0, width() - fold_button->width()), std::max(0, (height() - fold_button->height()) / 2));
    fold_button->raise();
    fold_button->show();
}

void nexo_sidebar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place_fold_button();
}

// Places the button again on show, when the panel's size may differ from the one it had during
// construction.
void nexo_sidebar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    place_fold_button();
}
