/*
 * Ties a store and a client to a panel of widgets that is built once, in the constructor. After
 * that, store signals refresh the widgets through update_actions, update_search_row and
 * fill_providers, while the user's searches and cancellations go back to the store. Store and
 * client are held as guarded pointers and may go away before the panel, so code that uses them has
 * to check first. The plain widget pointers belong to Qt's parent tree.
 */
#pragma once

#include "nexo_store.h"

#include <QFont>
#include <QImage>
#include <QLineEdit>

#include "vel/ui/label.h"
#include <QPointer>
#include <QWidget>

#include <functional>


class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class button_round_quillon;
class nexo_busy_spinner;
class nexo_folder_tree;
class nexo_search_box;

namespace vel {
class button_dark_flat;
class label;
class native_button_combobox;
namespace nexo {
class client;
class handle;
} // namespace nexo
} // namespace vel

// The DAM browser's left panel: connection header and menu, the account row with the
// DAM picker, the connection search, the "Folders" header with its spinner, and the
// folder tree. A strip at its right edge folds it to 12 px.
class nexo_sidebar : public QWidget
{
    Q_OBJECT

public:
    // A null store is accepted: the rows are built but stay unwired. The two images are drawn on
    // the fold button, and the font is used for the section captions.
    nexo_sidebar(nexo_store* store, vel::nexo::client* client, const QImage& unfolded_icon,
                 const QImage& folded_icon, const QFont& title_font, QWidget* parent = nullptr);
    ~nexo_sidebar() override;

    // The predicate is kept and called at later attempts to fold, so whatever it captures must
    // stay valid until it is replaced or the panel is gone.
    void set_collapse_blocked(std::function<bool()> predicate);
    // Folds or unfolds without emitting collapsed_changed; a fold may be refused by the predicate,
    // so read is_collapsed for the result.
    void set_collapsed(bool collapsed);
    void toggle_collapsed();
    bool is_collapsed() const;

    // The signed-in line of the connection menu.
    QString logged_in_text() const;
    // The accessors lend out the panel's own widgets, which callers must not delete. They are set
    // once the constructor returns, except picker_filter.
    vel::button_dark_flat* menu_button_widget() const { return menu_button; }
    vel::native_button_combobox* picker() const { return dam_picker; }
    vel::native_button_combobox* menu() const { return menu_host; }
    QStackedWidget* account_pages() const { return account_stack; }
    nexo_search_box* search() const { return search_box; }
    vel::button_dark_flat* recents_button() const { return recent_button; }
    vel::label* notice() const { return navigation_notice; }
    QWidget* folders_header_widget() const { return folders_header; }
    QWidget* tree_area_widget() const;
    nexo_folder_tree* tree() const { return folder_tree; }
    nexo_busy_spinner* spinner() const { return busy_spinner; }
    // Can be null: the pointer starts empty and clears itself when the field is destroyed.
    QLineEdit* picker_filter() const { return filter_field; }

    void show_menu();
    void show_recent_searches();
    void update_actions();
    void update_search_row();
    void fill_providers();
    void open_provider_picker();
    void rename_connection(const QString& connection_id, const QString& name);

signals:
    // Sent after a click on the fold button or toggle_collapsed, with the state that holds after
    // the predicate was asked. It can repeat the old state when a fold was refused.
    void collapsed_changed(bool collapsed);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_section_header(const QString& object_name, const QString& title);
    QWidget* build_connection_header();
    QWidget* build_account_row();
    QWidget* build_search_row();
    QWidget* build_folder_header();
    QWidget* build_folder_tree();
    void build_fold_button();
    void wire_store();
    void place_fold_button();
    void on_fold_clicked();
    void apply_fold(bool folded);
    void on_search(const QString& text);
    void on_nexo_session_changed();
    void request_profile();
    void on_profile(vel::nexo::handle* h);
    void release_profile_handle(vel::nexo::handle* h);

    // The DAM picker's popup.
    QWidget* add_section_row(const QString& group, const QString& title, int right_margin);
    void add_provider_row(const QString& group, const nexo_store::connection_entry& entry, int right_margin);
    void on_provider_filter_changed(const QString& text);
    void on_provider_clicked();
    void on_provider_action_clicked();
    void on_connection_name_clicked();

    QPointer<nexo_store> store;
    QPointer<vel::nexo::client> client;
    QImage unfolded_image;
    QImage folded_image;
    QFont title_font;
    // Empty by default, in which case folding is not blocked.
    std::function<bool()> collapse_guard;
    // Parent of all the rows but not of fold_button, so hiding it folds the panel without losing
    // the button that opens it again.
    QWidget* content = nullptr;
    vel::button_dark_flat* menu_button = nullptr;
    vel::native_button_combobox* menu_host = nullptr;
    QPointer<vel::label> account_label;
    button_round_quillon* cancel_button = nullptr;
    vel::native_button_combobox* dam_picker = nullptr;
    QStackedWidget* account_stack = nullptr;
    QWidget* search_row = nullptr;
    vel::button_dark_flat* recent_button = nullptr;
    nexo_search_box* search_box = nullptr;
    vel::label* navigation_notice = nullptr;
    QWidget* folders_header = nullptr;
    QScrollArea* tree_area = nullptr;
    nexo_folder_tree* folder_tree = nullptr;
    nexo_busy_spinner* busy_spinner = nullptr;
    // Checked means folded; there is no separate flag to keep in step.
    vel::button_dark_flat* fold_button = nullptr;
    QPointer<QLineEdit> filter_field;
    QString user;
    QString account;
    bool profile_loaded = false;
};
