#pragma once

#include "ai/model_catalogue.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSettings>
#include <QString>

class checkbox_quillon;

namespace vel {
class button_dark;
class lineedit;
class native_button_combobox;
class photoshop_api;
} // namespace vel

// What the caller hands the settings dialog.
struct SettingsDialogParameters
{
    // The window's Photoshop bridge, not owned; null lists no Photoshop versions.
    vel::photoshop_api* photoshop = nullptr;
    // Prompts the history holds now; 0 without a history store.
    int prompt_history_count = 0;
    // The relay's models and the window's set of disabled ones, which OK rewrites.
    const vel::api_proxy::model_catalogue* available_models = nullptr;
    QSet<QString>* ai_models_disabled = nullptr;
};

// The modal "Settings" dialog: nothing is stored until OK, which validates, writes every value and
// rebuilds the set of disabled models.
class dialog_settings : public QDialog
{
    Q_OBJECT

public:
    dialog_settings(const SettingsDialogParameters& parameters, QWidget* parent);
    ~dialog_settings() override;

    // "always", "never" or "hover"; falls back to the older on/off key.
    static QString transfer_arrows_mode();
    static QString settings_link_html(const QString& target, const QString& text);

    QSettings settings;
    QColor custom_background_color;
    vel::button_dark* color_button = nullptr;
    vel::native_button_combobox* language_combo = nullptr;
    vel::native_button_combobox* thumbnail_sorting_combo = nullptr;
    vel::native_button_combobox* transfer_arrows_combo = nullptr;
    vel::native_button_combobox* file_delete_combo = nullptr;
    vel::lineedit* history_limit_edit = nullptr;
    checkbox_quillon* save_prompt_checkbox = nullptr;
    checkbox_quillon* save_model_checkbox = nullptr;
    // Null when no Photoshop is found.
    vel::native_button_combobox* photoshop_version_combo = nullptr;
    checkbox_quillon* full_res_checkbox = nullptr;
    QList<QPair<QString, checkbox_quillon*>> model_checkboxes;
    int prompt_history_count = 0;

signals:
    void settingsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

public slots:
    void accept() override;

private:
    int add_photoshop_rows(class QGridLayout* grid, int row);
    QWidget* build_model_list();
    void pick_background_color();
    int stored_history_limit() const;

    vel::photoshop_api* photoshop = nullptr;
    const vel::api_proxy::model_catalogue* available_models = nullptr;
    QSet<QString>* ai_models_disabled = nullptr;
};
