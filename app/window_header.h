#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QSize>

class MainWindow;
class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QWidget;
class button_round_quillon;
class checkbox_quillon;
class widget_resize_handle;

namespace vel {
class PromptBox;
class button_dark;
class button_dark_flat;
class native_button_combobox;
class widget_with_events;
} // namespace vel

// The window's header: the prompt box, the model and ratio choosers, Create and Edit with the
// Selection and True Size checkboxes, the settings and information buttons, the fold button and
// the resize handle that set its height; and the update notice button of the token panel. Other
// concerns reach its widgets through the accessors; what the widgets do is wired where it belongs.
class window_header : public QObject
{
    // Texts keep the window's translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    explicit window_header(MainWindow& window);
    window_header(const window_header&) = delete;
    window_header& operator=(const window_header&) = delete;
    ~window_header() override;

    // Builds the header at the height kept in the settings; called once by the window's construction.
    QWidget* setup_layout_header();
    // The hidden "Update Available" button; the token panel places it.
    QPushButton* make_update_button(QWidget* parent);

    // The widgets, null until built.
    vel::widget_with_events* widget() const { return header; }
    vel::widget_with_events* content() const { return header_content; }
    widget_resize_handle* resize_handle() const { return header_resize_handle; }
    vel::button_dark_flat* fold_button() const { return header_fold_button; }
    vel::PromptBox* prompt_box() const { return prompt_box_; }
    vel::native_button_combobox* model_combo() const { return model_combo_; }
    vel::native_button_combobox* aspect_combo() const { return aspect_combo_; }
    button_round_quillon* create_button() const { return create_button_; }
    button_round_quillon* edit_button() const { return edit_button_; }
    checkbox_quillon* selection_checkbox() const { return selection_checkbox_; }
    checkbox_quillon* true_size_checkbox() const { return true_size_checkbox_; }
    vel::button_dark* settings_button() const { return settings_button_; }
    vel::button_dark* info_button() const { return info_button_; }
    QPushButton* update_button() const { return update_button_; }
    // The size of the window's fold buttons across a bar's edge.
    QSize fold_button_size() const { return fold_button_size_; }

    // The widest of the Create and Edit buttons' texts at a three-digit price.
    int getMaxGenCreateEditReplaceCropButtonWidth() const;
    // Spacing before the settings column for an Edit button of that width: 20 at 97 px, 0 from 121 px.
    static int settings_column_spacing(int edit_button_width);

private:
    friend struct window_header_test_access;

    void setup_header_prompt_box();
    void setup_header_generation_column();
    void setup_header_settings_column();
    QAbstractButton* make_prompt_action_button(int kind);
    void on_header_fold_clicked();
    void on_header_resized();
    void on_header_height_changed(int height);

    MainWindow& window;

    QSize fold_button_size_{18, 9};
    vel::widget_with_events* header = nullptr;
    vel::widget_with_events* header_content = nullptr;
    QHBoxLayout* header_layout = nullptr;
    widget_resize_handle* header_resize_handle = nullptr;
    vel::button_dark_flat* header_fold_button = nullptr;
    vel::PromptBox* prompt_box_ = nullptr;
    vel::native_button_combobox* model_combo_ = nullptr;
    vel::native_button_combobox* aspect_combo_ = nullptr;
    button_round_quillon* create_button_ = nullptr;
    button_round_quillon* edit_button_ = nullptr;
    checkbox_quillon* selection_checkbox_ = nullptr;
    checkbox_quillon* true_size_checkbox_ = nullptr;
    vel::button_dark* settings_button_ = nullptr;
    vel::button_dark* info_button_ = nullptr;
    QPushButton* update_button_ = nullptr;
    // True only while the fold button's click handler runs.
    bool header_folding = false;
};
