/*
 * Builds the settings dialog from the stored settings and writes the choices back when OK is
 * pressed. Until then they live only in the widgets and in custom_background_color, so leaving the
 * dialog another way drops them. accept validates the history limit before it stores anything and
 * emits settingsChanged once the values are written. The model catalogue and the set of disabled
 * ids belong to the caller and may be null; the catalogue is only read, while the set is rewritten
 * on OK.
 */
#include "dialog_settings.h"

#include "app_settings.h"
#include "dam/dam_settings.h"
#include "bridges/photoshop_api.h"
#include "vel/core/settings_save_notice.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/language.h"
#include "vel/ui/lineedit.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"
#include "vel/ui/scrollarea_with_events.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

// The validator and accept share these bounds. The error text in accept spells them out as words,
// so a change here needs a change there.
constexpr int history_limit_min = 10;
constexpr int history_limit_max = 10000;

// One vendor's section in the model list. The id is compared with each model's model_vendor_id, so
// a model of a vendor missing from the table below gets no checkbox.
struct provider
{
    const char* id;
    const char* heading;
    // The data-use terms page; a setting under "provider_terms_url/<id>" replaces it.
    const char* terms_url;
};

// The sections appear in the order of this table.
constexpr provider providers[] = {
    {"google", "<h3>Google</h3>", "https://ai.google.dev/gemini-api/terms"},
    {"openai", "<h3>Open AI</h3>", "https://openai.com/policies/row-terms-of-use/"},
    {"bytedance", "<h3>ByteDance</h3>", "https://docs.byteplus.com/en/docs/legal/docs-terms-of-service#data"},
    {"bfl", "<h3>Black Forest Labs</h3>", "https://bfl.ai/legal/terms-of-service"},
};

// Popup rows for every item, and the closed box showing the current item's text.
void add_dropdown_rows(vel::native_button_combobox* combo)
{
    ui_color::wire_dropdown(combo);
    // Counts the items present now, so the combo must be filled before this call; an item added
    // later would get no row.
    for (int i = 0; i < combo->count(); ++i)
        combo->add_button(combo->itemText(i), [combo, i] { combo->setCurrentIndex(i); });
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] {
        combo->caption = combo->currentText();
        combo->update();
    });
    // The first item became current when it was added, before the connection above existed, so no
    // signal sets its caption.
    combo->caption = combo->currentText();
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    combo->setFixedHeight(30);
    combo->setMinimumWidth(100);
}

// The second string of each pair is the item's data, the value that is stored; the first is only
// shown and may be translated. The combo has no parent until a layout takes it.
vel::native_button_combobox* make_combo(const QList<QPair<QString, QString>>& items)
{
    auto* combo = new vel::native_button_combobox(QString());
    for (const auto& [text, data] : items)
        combo->addItem(text, data);
    return combo;
}

// Selects the item whose data equals the value exactly, including case. An unknown value changes
// nothing, so whatever the caller selected before remains as the fallback.
void select_data(QComboBox* combo, const QString& data)
{
    const int index = combo->findData(data, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

checkbox_quillon* make_checkbox(const QString& text, bool checked, const QString& tool_tip = QString())
{
    auto* box = new checkbox_quillon(text, nullptr, checked, ui_color::text);
    box->setToolTip(tool_tip);
    return box;
}

QLabel* make_label(const QString& text)
{
    return new QLabel(text);
}

} // namespace

dialog_settings::dialog_settings(const SettingsDialogParameters& parameters, QWidget* parent)
    : QDialog(parent),
      prompt_history_count(parameters.prompt_history_count),
      photoshop(parameters.photoshop),
      available_models(parameters.available_models),
      ai_models_disabled(parameters.ai_models_disabled)
{
    // The style sheet's "#dialog" selector needs this name. It confines the panel background to
    // the window itself, so the child widgets do not take it on.
    setObjectName("dialog");
    setStyleSheet(QStringLiteral("#dialog{background-color:%1;color:%2;}QLabel{color:%2;}")
                      .arg(ui_color::css(ui_color::panel), ui_color::css(ui_color::text_settings)));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(tr("Settings"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(3, 1);
    // The control spans columns 1 to 3. With an empty label column 0 stays free, which suits the
    // checkboxes because they carry their own text.
    const auto add_row = [grid](int row, const QString& label, QWidget* control) {
        if (!label.isEmpty())
            grid->addWidget(make_label(label), row, 0, Qt::AlignRight);
        grid->addWidget(control, row, 1, 1, 3);
    };

    language_combo = make_combo({{"Deutsch", "de"}, {"English", "en"}});
    add_dropdown_rows(language_combo);
    add_row(0, tr("Language:"), language_combo);

    color_button = new vel::button_dark();
    color_button->set_style(false, true, true, true, true);
    color_button->setFixedSize(24, 24);
    // The colour is read from the member at paint time, so after a new pick an update() is enough.
    // The inset of 4 leaves a 16 x 16 square in the 24 x 24 button.
    color_button->custom_paint = [this](QPainter& painter) {
        painter.fillRect(color_button->rect().adjusted(4, 4, -4, -4), custom_background_color);
    };
    connect(color_button, &QPushButton::clicked, this, &dialog_settings::pick_background_color);
    grid->addWidget(make_label(tr("Custom Background Color:")), 1, 0, Qt::AlignRight);
    grid->addWidget(color_button, 1, 1);

    history_limit_edit = new vel::lineedit();
    history_limit_edit->setFixedHeight(22);
    history_limit_edit->setMinimumWidth(100);
    // The validator lets an unfinished entry such as "5" stand, since more digits could follow.
    // That is why accept checks the range again.
    history_limit_edit->setValidator(new QIntValidator(history_limit_min, history_limit_max, history_limit_edit));
    add_row(2, tr("Prompt History Limit:"), history_limit_edit);

    save_prompt_checkbox = make_checkbox(
        tr("Save Prompt in Metadata"),
        settings.value(app_settings::metadata_save_prompt, app_settings::metadata_save_prompt_default)
            .toBool(),
        tr("If enabled, the prompt for the AI is saved into the image metadata."));
    add_row(3, QString(), save_prompt_checkbox);
    save_model_checkbox = make_checkbox(
        tr("Save AI Model in Metadata"),
        settings.value(app_settings::metadata_save_ai_model, app_settings::metadata_save_ai_model_default)
            .toBool(),
        tr("If enabled, the AI Model used to generate the image is saved into the image metadata."));
    add_row(4, QString(), save_model_checkbox);

    thumbnail_sorting_combo = make_combo({{tr("Name"), "name"},
                                          {tr("Creation time (youngest left)"), "creation"},
                                          {tr("Creation time (oldest left)"), "creation_rev"},
                                          {tr("Modification time (youngest left)"), "modification"},
                                          {tr("Modification time (oldest left)"), "modification_rev"},
                                          {tr("Rating (highest left)"), "rating"},
                                          {tr("Rating (lowest left)"), "rating_rev"}});
    add_dropdown_rows(thumbnail_sorting_combo);
    add_row(5, tr("Thumbnail sorting:"), thumbnail_sorting_combo);

    transfer_arrows_combo = make_combo(
        {{tr("Always on"), "always"}, {tr("Always off"), "never"}, {tr("Show on hover"), "hover"}});
    transfer_arrows_combo->setToolTip(
        tr("Cloud thumbnails show a download arrow and local thumbnails an upload arrow.\nWith \"Show on hover\", "
           "the arrow only appears while the mouse is over its thumbnail.\nDragging between the bars works either "
           "way."));
    add_dropdown_rows(transfer_arrows_combo);
    select_data(transfer_arrows_combo, transfer_arrows_mode());
    add_row(6, tr("Nexo transfer arrows:"), transfer_arrows_combo);

    file_delete_combo = make_combo({{tr("Move to trash"), "trash"}, {tr("Delete permanently"), "permanently"}});
    add_dropdown_rows(file_delete_combo);
    add_row(7, tr("When deleting a file:"), file_delete_combo);

    // The result is the last row in use: 9 with the Photoshop rows, 7 without them. The heading
    // below therefore lands on row 10 or 8, with no gap either way.
    const int last = add_photoshop_rows(grid, 8);

    grid->addWidget(make_label(tr("Activated AI Models:")), last + 1, 0, 1, 4, Qt::AlignLeft);
    grid->addWidget(build_model_list(), last + 2, 0, 1, 4, Qt::AlignTop);

    auto* ok_button = new vel::button_dark(tr("OK"));
    ok_button->set_extra_padding(20);
    ok_button->setFixedHeight(22);
    ok_button->setMinimumWidth(60);
    ok_button->setDefault(true);
    ok_button->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;border:none;text-align:center;background-color:%2;}"
                       "QPushButton::hover{color:%3;}")
            .arg(ui_color::css(ui_color::text_settings), ui_color::css(ui_color::control),
                 QColor(ui_color::text_preview).name())
        + ui_color::tooltip_css());
    connect(ok_button, &QPushButton::clicked, this, &dialog_settings::accept);
    grid->addWidget(ok_button, last + 3, 1, 1, 3, Qt::AlignRight);

    // The stored values are set after the combos have been wired, so each change of selection also
    // updates the caption of the closed box.
    history_limit_edit->setText(QString::number(stored_history_limit()));
    // The list offers two languages, so a suffix other than "de" is shown as English.
    select_data(language_combo, vel::get_language_suffix(vel::language_setting) == QLatin1String("de") ? "de" : "en");
    select_data(
        file_delete_combo,
        settings.value(dam_settings::on_file_delete, dam_settings::on_file_delete_default).toString() ==
                QLatin1String("trash")
            ? "trash"
            : "permanently");
    // Sorting by name stays selected when the stored value matches no item, because select_data
    // then leaves the index alone.
    thumbnail_sorting_combo->setCurrentIndex(0);
    select_data(
        thumbnail_sorting_combo,
        settings.value(dam_settings::thumbnail_sorting, dam_settings::thumbnail_sorting_default).toString());

    // Must come last: the size hint covers the rows only once they are all in the grid. The width
    // stays adjustable.
    setFixedHeight(sizeHint().height());
}

dialog_settings::~dialog_settings() = default;

// Adds the version row and the checkbox row below it, and returns the last row used. Without a
// Photoshop object, or when no version is found, it adds nothing and returns row - 1. accept tests
// both widget pointers for that case, so settings that had no control here keep their stored
// values.
int dialog_settings::add_photoshop_rows(QGridLayout* grid, int row)
{
    if (!photoshop)
        return row - 1;
    const QMap<QString, QString> versions = photoshop->installed_versions();
    const vel::photoshop_api::version_entry fallback = photoshop->default_version();
    if (versions.isEmpty() && fallback.second.isEmpty())
        return row - 1;
    photoshop->log_ps_version_report();

    photoshop_version_combo = new vel::native_button_combobox(QString());
    // Empty data marks the default version. Choosing it stores an empty string, which the check
    // below reads as no particular version.
    photoshop_version_combo->addItem(vel::photoshop_api::default_version_label(fallback), QString());
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        photoshop_version_combo->addItem(it.key(), it.value());
    add_dropdown_rows(photoshop_version_combo);
    photoshop_version_combo->setCurrentIndex(0);
    const QString stored = settings.value(vel::photoshop_api::default_ps_version_key, QString()).toString();
    // A stored version that is no longer installed matches no item, so the default entry selected
    // above stays.
    if (!stored.isEmpty())
        select_data(photoshop_version_combo, stored);
    grid->addWidget(make_label(tr("Photoshop Version:")), row, 0, Qt::AlignRight);
    grid->addWidget(photoshop_version_combo, row, 1, 1, 3);

    full_res_checkbox = make_checkbox(
        tr("Transfer full resolution images from Photoshop"),
        settings
            .value(app_settings::photoshop_transfer_full_res,
                   app_settings::photoshop_transfer_full_res_default)
            .toBool(),
        tr("If you use the image only for color correction purposes uncheck this box for faster image "
           "transfer.\nIf you want to use the color graded image you can check this box to get the full "
           "resolution image from Photshop (be prepared to wait several seconds)."));
    grid->addWidget(full_res_checkbox, row + 1, 1, 1, 3);
    return row + 1;
}

// Lists, per provider, a heading, the link to its terms and one checkbox for each of its models.
// It also fills model_checkboxes, the pairs of id and box that accept evaluates. Without a
// catalogue the headings and links appear alone.
QWidget* dialog_settings::build_model_list()
{
    auto* scroll = new vel::scrollarea_with_events();
    scroll->setFixedHeight(280);
    scroll->setObjectName("scrollarea_widget");
    scroll->setStyleSheet(scrollarea_widget_css(ui_color::canvas));
    scroll->setWidgetResizable(true);
    auto* content = new QWidget();
    content->setObjectName("scrollarea_widget");
    content->setStyleSheet(scrollarea_widget_css(ui_color::canvas) + ui_color::tooltip_css());
    auto* list = new QGridLayout(content);
    list->setContentsMargins(10, 10, 10, 10);
    list->setSpacing(9);

    QStringList ids = available_models ? available_models->keys() : QStringList();
    // One sort by display name serves all sections: the loop below only picks out each vendor's
    // ids and keeps their order.
    std::stable_sort(ids.begin(), ids.end(), [this](const QString& a, const QString& b) {
        return available_models->value(a).display_name.compare(available_models->value(b).display_name,
                                                               Qt::CaseInsensitive)
               < 0;
    });

    int row = 0;
    for (const provider& p : providers) {
        list->addWidget(new QLabel(QString::fromLatin1(p.heading)), row++, 0);
        if (QLatin1String(p.id) == QLatin1String("bfl")) {
            // The colour is replaced after translation, so the source text stays the same when the
            // palette changes. Translations must keep "#FF8080" literally for this to work.
            auto* warning = new QLabel(
                tr("<div style=\"color:#FF8080;\">Warning: Black Forest Labs reserves very extensive rights<br>to the "
                   "images you send to their Flux AI models.<br>This includes, among other things, AI model "
                   "training. See:</div>")
                    .replace("#FF8080", QColor(ui_color::warning_banner).name()));
            list->addWidget(warning, row++, 0);
        }
        const QString url =
            settings.value(QStringLiteral("provider_terms_url/") + p.id, QString::fromLatin1(p.terms_url)).toString();
        QString text = url;
        // Only the visible text is broken before the "#"; the link target keeps the address in one
        // piece. This keeps a long address from widening the list.
        if (QLatin1String(p.id) == QLatin1String("bytedance") && text.contains('#'))
            text.replace(text.indexOf('#'), 1, QStringLiteral("<br>#"));
        auto* link = new QLabel(settings_link_html(url.toHtmlEscaped(), text));
        link->setOpenExternalLinks(true);
        list->addWidget(link, row++, 0);
        for (const QString& id : ids) {
            // The ids come from the catalogue itself, so the pointer is not null here and the
            // entry exists.
            const vel::api_proxy::ai_model_info& info = (*available_models)[id];
            if (info.model_vendor_id != QLatin1String(p.id))
                continue;
            // Without a set of disabled ids every model counts as enabled.
            const bool enabled = !ai_models_disabled || !ai_models_disabled->contains(id);
            auto* box = make_checkbox(info.display_name, enabled);
            list->addWidget(box, row++, 0);
            model_checkboxes.append({id, box});
        }
    }
    scroll->setWidget(content);
    // Comes after setWidget because the size hint depends on the content.
    scroll->setMinimumWidth(scroll->sizeHint().width() + 15);
    return scroll;
}

void dialog_settings::pick_background_color()
{
    QColorDialog picker(custom_background_color);
    picker.setWindowTitle(QString());
    if (vel::message_box::run_modal(&picker) != QDialog::Accepted)
        return;
    const QColor chosen = picker.selectedColor();
    if (!chosen.isValid())
        return;
    // Changes only the preview in the button; the colour reaches the settings in accept. A
    // cancelled picker or an invalid colour has returned above and keeps the previous one.
    custom_background_color = chosen;
    color_button->update();
}

int dialog_settings::stored_history_limit() const
{
    return settings.value(app_settings::prompt_history_limit, app_settings::prompt_history_limit_default)
        .toInt();
}

// Returns the stored mode when it is one of the three known words. Otherwise the yes/no setting
// "nexo_transfer_arrows" decides, which counts as true when missing: with neither key stored the
// result is "always", with false it is "never".
QString dialog_settings::transfer_arrows_mode()
{
    QSettings settings;
    const QString mode = settings.value("nexo_transfer_arrows_mode").toString();
    if (mode == QLatin1String("always") || mode == QLatin1String("never") || mode == QLatin1String("hover"))
        return mode;
    return settings.value("nexo_transfer_arrows", true).toBool() ? QStringLiteral("always") : QStringLiteral("never");
}

// target must already be escaped for an HTML attribute. text goes in as HTML, so a "<br>" in it
// takes effect. The arg() call with three values fills all markers in one pass, so a "%20" in an
// address is not mistaken for a marker.
QString dialog_settings::settings_link_html(const QString& target, const QString& text)
{
    return QStringLiteral("<a style=\"color:%1;\" href=\"%2\">%3</a>").arg(QColor(ui_color::link).name(), target, text);
}

void dialog_settings::closeEvent(QCloseEvent* event)
{
    language_combo->hidePopup();
    file_delete_combo->hidePopup();
    QDialog::closeEvent(event);
}

// Checks first, then asks, then writes. Both early returns leave the settings, the set of disabled
// models and the open dialog as they are; only the limit field goes back to the stored number.
void dialog_settings::accept()
{
    bool valid = false;
    const int limit = history_limit_edit->text().toInt(&valid, 10);
    const int current = stored_history_limit();
    // valid is false for an empty field and for a number too large for int, so neither reaches the
    // comparison with the history count.
    if (!valid || limit < history_limit_min || limit > history_limit_max) {
        vel::message_box::critical(this, tr("Invalid Prompt History Limit"),
                                   tr("Prompt History Limit must be a number between 10 and 10000."),
                                   QMessageBox::Ok);
        history_limit_edit->setText(QString::number(current));
        return;
    }
    // Asks only when entries would be lost. With 150 entries and a stored limit of 200, a new
    // limit of 100 asks about 50 items, while 160 passes without a question. Nothing is deleted
    // here; only the new limit is stored.
    if (limit != current && prompt_history_count > 0 && limit < prompt_history_count) {
        // History is deleted only on an explicit Yes; a dismissed box keeps it.
        const auto answer = vel::message_box::question(
            this, tr("Delete Prompt History Items"),
            tr("Reducing the prompt history limit to %1 will delete %2 history items.\n\nDo you want to continue?")
                .arg(limit)
                .arg(prompt_history_count - limit),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes) {
            history_limit_edit->setText(QString::number(current));
            return;
        }
    }

    // The same ids go into the stored list and into the caller's set, so both agree without the
    // settings being read again.
    QStringList disabled;
    // Emptied before the loop, which only adds ids; a model that was switched on again would
    // otherwise stay disabled.
    if (ai_models_disabled)
        ai_models_disabled->clear();
    for (const auto& [id, box] : model_checkboxes) {
        if (box->isChecked())
            continue;
        disabled << id;
        if (ai_models_disabled)
            ai_models_disabled->insert(id);
    }

    settings.setValue(app_settings::ai_models_disabled, disabled);
    settings.setValue(vel::language_setting, language_combo->currentData().toString());
    settings.setValue(dam_settings::on_file_delete, file_delete_combo->currentData().toString());
    settings.setValue(app_settings::view_background_color_custom, custom_background_color);
    settings.setValue(app_settings::prompt_history_limit, limit);
    settings.setValue(dam_settings::thumbnail_sorting, thumbnail_sorting_combo->currentData().toString());
    settings.setValue(app_settings::metadata_save_prompt, save_prompt_checkbox->isChecked());
    settings.setValue(app_settings::metadata_save_ai_model, save_model_checkbox->isChecked());
    // From now on this value takes precedence over the yes/no setting in transfer_arrows_mode.
    settings.setValue("nexo_transfer_arrows_mode", transfer_arrows_combo->currentData().toString());
    if (full_res_checkbox)
        settings.setValue(app_settings::photoshop_transfer_full_res, full_res_checkbox->isChecked());
    if (photoshop_version_combo)
        settings.setValue(vel::photoshop_api::default_ps_version_key,
                          photoshop_version_combo->currentData().toString());
    // A full disk must not lose the choices silently.
    vel::settings_save_notice::sync(settings);
    // Comes after the writes, so a slot that reads the settings finds the new values, and before
    // the dialog closes.
    emit settingsChanged();
    QDialog::accept();
}
