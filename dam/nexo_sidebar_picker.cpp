// The sidebar's DAM picker: connections grouped by state, a filter, and the row buttons.
#include "nexo_sidebar.h"

#include "nexo_provider_filter_keys.h"
#include "nexo_status_dot.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/label.h"
#include "vel/ui/lineedit.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"
#include "vel/ui/quillon_dialog.h"
#include "vel/ui/tinted_icons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These keys are also stored as the "group" property of the rows, where the filter reads them
// back.
const QString connected_group = QStringLiteral("connected");
const QString attention_group = QStringLiteral("attention");
const QString available_group = QStringLiteral("available");

// A login wins over login_needed, so an entry falls into exactly one group even if both flags are
// set.
QString group_of(const nexo_store::connection_entry& e)
{
    return e.logged_in ? connected_group : e.login_needed ? attention_group : available_group;
}

// Maps an empty or unknown group to "available", so a row without the property still gets a valid
// key in the filter.
QString known_group(const QString& group)
{
    return group == connected_group || group == attention_group ? group : available_group;
}

vel::button_dark_flat* quiet_button(const QString& text, QWidget* parent)
{
    auto* b = new vel::button_dark_flat(text, parent);
    b->set_type(QStringLiteral("blank"));
    b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton{background:transparent;color:%1;}"
                                                      "QPushButton::hover{color:%2;}")
                                           .arg(ui_color::css(ui_color::checkbox_quiet), ui_color::css(ui_color::text)));
    return b;
}

} // namespace

// Rebuilds the whole popup from the store: filter field, then connected, attention and available
// groups. Rows carry their kind, group and label as properties, which is how
// on_provider_filter_changed recognises them later. Without a usable session the old content
// stays.
void nexo_sidebar::fill_providers()
{
    if (!store || !dam_picker || !store->is_nexo_ready())
        return;
    // Taken before clear(), since the field is replaced below and the typed filter should survive
    // a refill.
    const QString filter_text = filter_field ? filter_field->text() : QString();
    dam_picker->clear();
    // Keeps the buttons at the right edge clear of the scroll bar, with 10 px to spare.
    const int right = dam_picker->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 10;

    auto* filter_row = new QWidget;
    auto* filter_layout = new QHBoxLayout(filter_row);
    filter_layout->setContentsMargins(10, 0, right, 4);
    auto* field = new QLineEdit(filter_row);
    field->setPlaceholderText(tr("Filter"));
    field->setClearButtonEnabled(true);
    field->setFixedHeight(22);
    field->setStyleSheet(QStringLiteral("QLineEdit{background-color:%1;color:%2;border:1px solid %3;border-radius:4px;"
                                        "padding:1px 5px;font-size:12px;}")
                             .arg(ui_color::css(ui_color::canvas), ui_color::css(ui_color::text),
                                  ui_color::css(ui_color::border)));
    connect(field, &QLineEdit::textChanged, this, &nexo_sidebar::on_provider_filter_changed);
    filter_layout->addWidget(field);
    filter_row->setProperty("kind", "filter");
    filter_row->setFixedHeight(26);
    dam_picker->add_widget(filter_row);
    filter_field = field;
    // The key filter is tied to this field, so each rebuild installs a new one for the new field.
    if (dam_picker->popup)
        dam_picker->popup->installEventFilter(new nexo_provider_filter_keys(field));

    const QList<nexo_store::connection_entry> entries = store->connections();
    bool any_connected = false;
    bool any_attention = false;
    bool any_available = false;
    // Find out first which groups have entries, so that no title is added for a missing group.
    for (const auto& e : entries) {
        any_connected |= e.logged_in;
        any_attention |= e.login_needed;
        any_available |= !e.logged_in && !e.login_needed;
    }
    // Adds the title and then the matching entries; walking the full list for each group keeps the
    // store's order within it.
    auto add_group = [&](const QString& group, const QString& title) {
        add_section_row(group, title, right);
        for (const auto& e : entries)
            if (group_of(e) == group)
                add_provider_row(group, e, right);
    };
    if (any_connected)
        add_group(connected_group, tr("Connected"));
    if (any_attention)
        add_group(attention_group, tr("Attention needed"));
    if (any_available) {
        // The line divides the available entries from those above, so it is left out when they
        // come first.
        if (any_connected || any_attention) {
            dam_picker->add_separator();
            // The separator is fetched back as the last layout item to tag it for the filter. This
            // has to happen before the next group adds rows.
            QLayout* layout = dam_picker->container_layout;
            if (QWidget* line = layout->itemAt(layout->count() - 1)->widget())
                line->setProperty("kind", "separator");
        }
        add_group(available_group, tr("Available"));
    }
    dam_picker->container_layout->addStretch(1);
    // The new field is empty, so setting a non-empty text emits textChanged and filters the rows.
    // It must come after all rows exist, or the later ones would stay unfiltered.
    if (!filter_text.isEmpty())
        field->setText(filter_text);
    const QString label = store->open_connection_label();
    dam_picker->caption = label.isEmpty() ? tr("Select DAM") : label;
    dam_picker->update();
}

// Adds a group title. Its "group" property has to equal that of the rows below, because the filter
// shows the title only while one of them matches.
QWidget* nexo_sidebar::add_section_row(const QString& group, const QString& title, int right_margin)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 4, right_margin, 0);
    auto* label = new vel::label(title, row);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(ui_color::css(ui_color::text)));
    layout->addWidget(label);
    row->setProperty("kind", "section");
    row->setProperty("group", group);
    row->setFixedHeight(26);
    dam_picker->add_widget(row);
    return row;
}

// Builds one row whose buttons depend on the state: a connected entry with an id gets the pencil
// and Disconnect, one that needs login gets Reconnect and Remove, an available one only Connect.
void nexo_sidebar::add_provider_row(const QString& group, const nexo_store::connection_entry& e, int right_margin)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, right_margin, 0);
    layout->setSpacing(6);
    const QColor dot = e.login_needed ? QColor(ui_color::status_attention) : QColor(ui_color::status_on);
    // The first argument chooses disc or ring; for an available entry it is false and the colour
    // has no effect.
    layout->addWidget(new nexo_status_dot(e.logged_in || e.login_needed, dot, row), 0, Qt::AlignVCenter);

    auto* name = new vel::button_dark_flat(e.name, row);
    name->set_type(QStringLiteral("blank"));
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    name->setStyleSheet(name->styleSheet() + QStringLiteral("QPushButton{text-align:left;background:transparent;color:%1;}"
                                                            "QPushButton::hover{color:%2;}")
                                                 .arg(ui_color::css(ui_color::text), ui_color::css(ui_color::text_preview)));
    // The slots are shared by all rows and find their entry through sender(), so the ids travel as
    // properties on the button.
    name->setProperty("provider_id", e.provider_id);
    name->setProperty("connection_id", e.connection_id);
    // A click on the name of an entry that needs login therefore does the same as its Reconnect
    // button.
    name->setProperty("is_reconnect", e.login_needed);
    connect(name, &QPushButton::clicked, this, &nexo_sidebar::on_provider_clicked);
    layout->addWidget(name, 1);

    // Renaming works by connection id, so the pencil needs one.
    if (e.logged_in && !e.connection_id.isEmpty()) {
        auto* pencil = construct_untitled_button_dark_flat(row);
        pencil->set_type(QStringLiteral("blank"));
        pencil->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}") + ui_color::tooltip_css());
        pencil->setFixedSize(16, 16);
        pencil->setCursor(Qt::PointingHandCursor);
        pencil->setFocusPolicy(Qt::NoFocus);
        pencil->setToolTip(tr("Edit name"));
        const QImage image(QStringLiteral(":/images/icon_pencil.png"));
        // The image is captured by value because it must outlive this function; the raw pencil
        // pointer is valid since the painter function is held by the pencil itself.
        pencil->custom_paint = [pencil, image](QPainter& painter) {
            draw_image_fitted(painter, pencil->rect(), image,
                              pencil->underMouse() ? QColor(129, 136, 133) : QColor(240, 240, 240));
        };
        // Makes Qt repaint on enter and leave; otherwise the colour picked by underMouse() could
        // stay stale.
        pencil->setAttribute(Qt::WA_Hover);
        pencil->setProperty("connection_id", e.connection_id);
        pencil->setProperty("name", e.name);
        connect(pencil, &QPushButton::clicked, this, &nexo_sidebar::on_connection_name_clicked);
        layout->addWidget(pencil, 0, Qt::AlignVCenter);
    }
    if (e.login_needed) {
        auto* reconnect = quiet_button(tr("Reconnect"), row);
        // No provider_id is needed here: on_provider_clicked accepts either id and reconnects by
        // the connection's.
        reconnect->setProperty("connection_id", e.connection_id);
        reconnect->setProperty("is_reconnect", true);
        connect(reconnect, &QPushButton::clicked, this, &nexo_sidebar::on_provider_clicked);
        layout->addWidget(reconnect, 0, Qt::AlignVCenter);
    }
    auto* action = quiet_button(e.logged_in ? tr("Disconnect") : e.login_needed ? tr("Remove") : tr("Connect"), row);
    action->setProperty("provider_id", e.provider_id);
    action->setProperty("connection_id", e.connection_id);
    // Tells the slot whether to drop a connection or start one, independent of the translated
    // button text.
    action->setProperty("is_connection", !e.connection_id.isEmpty());
    connect(action, &QPushButton::clicked, this, &nexo_sidebar::on_provider_action_clicked);
    layout->addWidget(action, 0, Qt::AlignVCenter);

    row->setProperty("kind", "provider");
    row->setProperty("group", group);
    row->setProperty("label", e.name);
    row->setFixedHeight(22);
    dam_picker->add_widget(row);
}

// Shows the rows whose label contains the trimmed text, ignoring case: " arch " finds "Archive",
// and blank text shows everything. Titles and separator follow from what stayed visible.
void nexo_sidebar::on_provider_filter_changed(const QString& raw)
{
    if (!dam_picker)
        return;
    const QString text = raw.trimmed();
    // A title stands before its rows, so its visibility is known only after the loop; the titles
    // are collected first.
    QHash<QString, QWidget*> headers;
    QSet<QString> visible_groups;
    QWidget* separator = nullptr;
    QLayout* layout = dam_picker->container_layout;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* row = layout->itemAt(i)->widget();
        // Layout items such as the closing stretch have no widget.
        if (!row)
            continue;
        const QString kind = row->property("kind").toString();
        const QString group = known_group(row->property("group").toString());
        if (kind == QLatin1String("section")) {
            headers.insert(group, row);
        } else if (kind == QLatin1String("provider")) {
            const bool shown = text.isEmpty() || row->property("label").toString().contains(text, Qt::CaseInsensitive);
            row->setVisible(shown);
            if (shown)
                visible_groups.insert(group);
        } else if (kind == QLatin1String("separator")) {
            separator = row;
        }
    }
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        it.value()->setVisible(visible_groups.contains(it.key()));
    // The line needs a visible available row below it and a visible row of another group above: if
    // only available entries match, it disappears.
    if (separator)
        separator->setVisible(visible_groups.contains(available_group) &&
                              (visible_groups.contains(connected_group) || visible_groups.contains(attention_group)));
    // Hiding rows changes the needed height, so an open popup is measured again.
    layout->invalidate();
    if (dam_picker->is_popup_visible())
        dam_picker->update_popup_geometry();
}

// Serves both the name and the Reconnect button. A button with neither id does nothing, not even
// close the popup.
void nexo_sidebar::on_provider_clicked()
{
    QObject* button = sender();
    if (!store || !button)
        return;
    // Copy the ids before the popup closes and the store acts, since either may lead to a rebuild
    // of the rows.
    const QString provider_id = button->property("provider_id").toString();
    const QString connection_id = button->property("connection_id").toString();
    if (provider_id.isEmpty() && connection_id.isEmpty())
        return;
    dam_picker->hidePopup();
    // Checked first, because an entry that needs login can also have a connection id and would
    // otherwise merely be selected.
    if (button->property("is_reconnect").toBool())
        store->reconnect(connection_id);
    else if (!connection_id.isEmpty())
        store->select_connection(connection_id, true);
    else
        store->connect_available(provider_id);
    update_actions();
}

// Disconnect and Remove take the same path by connection id; Connect has none and goes by provider
// id. With no usable id the popup just closes.
void nexo_sidebar::on_provider_action_clicked()
{
    QObject* button = sender();
    if (!store || !button)
        return;
    const QString provider_id = button->property("provider_id").toString();
    const QString connection_id = button->property("connection_id").toString();
    dam_picker->hidePopup();
    if (button->property("is_connection").toBool())
        store->disconnect_connection(connection_id);
    else if (!provider_id.isEmpty())
        store->connect_available(provider_id);
    update_actions();
}

void nexo_sidebar::on_connection_name_clicked()
{
    QObject* button = sender();
    if (!store || !button)
        return;
    const QString connection_id = button->property("connection_id").toString();
    const QString name = button->property("name").toString();
    if (connection_id.isEmpty())
        return;
    dam_picker->hidePopup();
    // Runs the modal dialog after the click handler has returned and the popup is closed. Id and
    // name are copied, so the button may be gone by then.
    QTimer::singleShot(0, this, [this, connection_id, name] { rename_connection(connection_id, name); });
}

// Asks for a new name and stores it only after OK with a free name; cancelling changes nothing.
void nexo_sidebar::rename_connection(const QString& connection_id, const QString& name)
{
    if (!store)
        return;
    QDialog dialog(window());
    QVBoxLayout* layout = start_quillon_dialog(&dialog, tr("Connection name"), tr("Name shown for this connection."));
    auto* field = new vel::lineedit(&dialog);
    field->setText(name);
    field->setMaxLength(80);
    field->selectAll();
    layout->addWidget(field);
    button_round_quillon* ok = add_dialog_buttons(&dialog, layout, tr("OK"), true);
    // OK does not close the dialog by itself: a name that is taken shows the message and returns
    // to the field with the text selected. Capturing the dialog by reference works because it
    // outlives its modal run.
    connect(ok, &QPushButton::clicked, &dialog, [this, &dialog, field, connection_id] {
        if (store && store->is_connection_name_free(connection_id, field->text())) {
            dialog.accept();
            return;
        }
        vel::message_box::information(&dialog, tr("Nexo"), tr("A connection with this name already exists."));
        field->setFocus();
        field->selectAll();
    });
    // The store is tested again because events are handled while the dialog is open.
    if (vel::message_box::run_modal(&dialog) == QDialog::Accepted && store)
        store->set_connection_name(connection_id, field->text());
}
