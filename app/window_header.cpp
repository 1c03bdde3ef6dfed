/*
 * Builds the window's header row and keeps its height, folding and fold button in step with the
 * rest of the window. setup_layout_header creates the frame, the content area and the fold button,
 * then fills header_layout with the logo, the prompt box, the generation column and the settings
 * column; the layout must exist first, and the call order is the order in the row. After that,
 * control comes through hooks and signals: a resize moves the fold button and may unfold the
 * header, a click folds or unfolds it, and the resize handle reports a height to store.
 * header_folding stops the click handler and the resize hook from triggering each other.
 */
#include "window_header.h"

#include "main_window.h"
#include "window_generation.h"

#include "prompt_ui/PromptBox.h"
#include "app_settings.h"
#include "widget_resize_handle.h"
#include "widget_with_events.h"
#include "window_styles.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/label.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"
#include "vel/ui/widget_image_area.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr vel::pixel_argb icon_normal{0xFFF0F0F0u};
constexpr vel::pixel_argb icon_hover{0xFF818885u};

vel::button_dark* make_header_icon_button(const QString& icon, const QString& tooltip)
{
    auto* button = new vel::button_dark();
    button->setFixedSize(20, 20);
    button->set_type(QStringLiteral("blank"));
    button->scale_icon = true;
    button->scaled_icon_width = 20;
    // The hover colour goes before the normal one. Both have the same type, so the compiler does
    // not notice a swap.
    button->set_icon(icon, -1, -1, icon_hover, icon_normal);
    button->setToolTip(tooltip);
    add_tooltip_style(button);
    return button;
}

vel::native_button_combobox* make_header_combo(const QString& caption, QWidget* parent)
{
    auto* combo = new vel::native_button_combobox(caption, parent);
    combo->wheel_enabled = false;
    combo->setFixedHeight(30);
    combo->setFixedWidth(160);
    ui_color::wire_dropdown(combo);
    return combo;
}
} // namespace

window_header::window_header(MainWindow& window)
    : window(window)
{
}

// Deletes no widget and only clears the hooks that captured this. The logo's paint hook captured
// just the label and its image, so it can stay. Signal connections need no care here, because Qt
// drops them together with this receiver.
window_header::~window_header()
{
    // The widgets outlive this object by a little: their hooks must not reach it any more.
    if (header)
        header->on_resize = nullptr;
    if (header_content)
        header_content->on_resize = nullptr;
    if (header_fold_button)
        header_fold_button->custom_paint = nullptr;
}

QWidget* window_header::setup_layout_header()
{
    header = new vel::widget_with_events();
    header->setObjectName(QStringLiteral("header"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#header{border-bottom:1px solid %1;background-color:%2;}")
                              .arg(ui_color::css(ui_color::header_line), ui_color::css(ui_color::canvas)));
    int h = window.settings().value(app_settings::header_height, app_settings::header_height_default).toInt();
    // The header does not start lower than 95: a stored 60 becomes 95, and the content's minimum
    // below becomes 85. The maximum stays open, so the header can still grow.
    if (h < 96)
        h = 95;
    header->setMinimumHeight(h);
    header->setMaximumHeight(QWIDGETSIZE_MAX);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);

    header_content = new vel::widget_with_events();
    header_content->setMinimumHeight(h - 10);
    header_content->setMaximumHeight(QWIDGETSIZE_MAX);
    header_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    header_content->on_resize = [this](QResizeEvent*) { window.place_nexo_logo_toggle(); };

    auto* outer = new QVBoxLayout(header);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(header_content, 1);
    header_resize_handle = new widget_resize_handle(header, header_content);
    outer->addWidget(header_resize_handle, 0);
    connect(header_resize_handle, &widget_resize_handle::heightChanged, this, &window_header::on_header_height_changed);

    // The fold button is a child of the window and sits in no layout, so it can lie across the
    // header's edge. Its real position is set by on_header_resized; the move below is only a
    // start.
    header_fold_button = construct_untitled_button_dark_flat(&window);
    header_fold_button->move(10, 0);
    header_fold_button->setFixedSize(fold_button_size_);
    header_fold_button->setCheckable(true);
    header_fold_button->set_type(QStringLiteral("blank"));
    header_fold_button->custom_paint = [this](QPainter& painter) {
        draw_button_fold(header_fold_button, painter, window.sidebars().arrow_up(), window.sidebars().arrow_down());
    };
    connect(header_fold_button, &QPushButton::clicked, this, &window_header::on_header_fold_clicked);
    header->on_resize = [this](QResizeEvent*) { on_header_resized(); };

    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(20);
    row->setAlignment(Qt::AlignTop);
    // The column helpers append to header_layout, so it has to be set before they are called.
    header_layout = row;
    header_content->setLayout(row);

    auto* logo = new vel::label();
    const QImage logo_image(QStringLiteral(":/images/logo_pellwick.png"));
    // The label gets half the image's pixel size, so a 240x80 image is drawn into 120x40 and keeps
    // its detail on screens with a scale factor of two.
    logo->setFixedSize(logo_image.width() / 2, logo_image.height() / 2);
    logo->custom_paint = [logo, logo_image](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(logo->rect(), logo_image);
    };
    row->addWidget(logo, 0, Qt::AlignTop);
    row->addSpacing(5);

    window.dam().make_toggle_button(header_content);

    setup_header_prompt_box();
    row->addWidget(prompt_box_, 1);
    setup_header_generation_column();
    setup_header_settings_column();
    return header;
}

void window_header::setup_header_prompt_box()
{
    // The prompt box asks this callback for its action buttons. The callback uses no widget of the
    // header, so it also works while prompt_box_ is still unassigned during construction.
    prompt_box_ = new vel::PromptBox(&window, true, [this](vel::PromptBox::ActionButton k) {
        return make_prompt_action_button(int(k));
    });
    prompt_box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    prompt_box_->setProperty("sortAlphabetical", false);
    prompt_box_->setAllowVariants(true);
    const QPoint ratio = window.generation().aspect_ratio();
    // Variant 0 is given the current model and ratio only if both sides of the ratio are positive;
    // otherwise it keeps what the prompt box started it with.
    if (ratio.x() > 0 && ratio.y() > 0)
        prompt_box_->setVariantModelAndRatio(0, window.generation().current_model_id(),
                                             window.model_name(window.generation().current_model_id()), ratio.x(),
                                             ratio.y());
    prompt_box_->setActionButtonState(vel::PromptBox::ActionButton::Back, vel::PromptBox::ActionButtonState::Inactive);
    // A new variant starts with the model and ratio that are current at the moment it is added,
    // not those from when the header was built.
    connect(prompt_box_, &vel::PromptBox::variantAdded, this, [this](int i) {
        if (i < 0)
            return;
        const QString& model_id = window.generation().current_model_id();
        QString name = window.model_name(model_id);
        // When the model has no known name, the text on the model chooser stands in for it.
        if (name.isEmpty() && model_combo_)
            name = model_combo_->caption;
        const QPoint ratio = window.generation().aspect_ratio();
        prompt_box_->setVariantModelAndRatio(i, model_id, name, ratio.x(), ratio.y());
    });
    connect(prompt_box_, &vel::PromptBox::variantsChanged, this, [this] { window.update_token_prices(); });
    window.generation().connect_prompt_box_variant_signals();
    connect(prompt_box_, &vel::PromptBox::plusButtonClicked, this, [this] { window.addPromptToLibraryFromGui(); });
}

void window_header::setup_header_generation_column()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    const auto make_row = [column] {
        auto* r = new QHBoxLayout;
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(5);
        column->addLayout(r);
        return r;
    };
    const QString create_icon = QStringLiteral(":/images/button_gen_edit_create.png");

    QHBoxLayout* row1 = make_row();
    model_combo_ = make_header_combo(QStringLiteral("Nano Banana"), &window);
    row1->addSpacing(15);
    row1->addWidget(model_combo_);
    create_button_ = new button_round_quillon(tr("Create (★8)"), create_icon);
    // Inserted at index 0, the button comes before the spacing and the chooser already in the row.
    // The Edit row below is built the same way.
    row1->insertWidget(0, create_button_, 0, Qt::AlignVCenter);

    QHBoxLayout* row2 = make_row();
    aspect_combo_ = make_header_combo(tr("Select Aspect Ratio"), &window);
    row2->addSpacing(15);
    row2->addWidget(aspect_combo_);
    edit_button_ = new button_round_quillon(tr("Edit (★12)"), create_icon);
    row2->insertWidget(0, edit_button_, 0, Qt::AlignVCenter);

    // Both buttons get the width of the longest label they are measured for, so a change of label
    // or price does not shift the row. The measuring needs create_button_, so this cannot move
    // above its creation.
    const int w = getMaxGenCreateEditReplaceCropButtonWidth();
    create_button_->setFixedWidth(w);
    edit_button_->setFixedWidth(w);

    QHBoxLayout* row3 = make_row();
    selection_checkbox_ = new checkbox_quillon(tr("Selection"), nullptr, false, ui_color::checkbox_quiet);
    // The image area can be null when the box is toggled, so its repaint is conditional, while the
    // prices and the warning icon are refreshed in any case.
    connect(selection_checkbox_, &QCheckBox::toggled, this, [this] {
        window.update_token_prices();
        if (window.image_view().area())
            window.image_view().area()->update();
        window.update_gen_edit_warning_icon();
    });
    row3->addWidget(selection_checkbox_);
    row3->addSpacing(15);
    row3->addSpacing(10);
    true_size_checkbox_ = new checkbox_quillon(tr("True Size Editing"), nullptr, false, ui_color::checkbox_quiet);
    true_size_checkbox_->setToolTip(tr("When enabled, the AI result is center-cropped to the original aspect ratio "
                                      "and scaled to the original image size."));
    row3->addWidget(true_size_checkbox_);
    row3->addStretch(1);

    // Widgets in the column that were made without a parent get one here: joining a layout
    // installed on header_content makes them its children.
    header_layout->addLayout(column);
    column->setAlignment(Qt::AlignTop);
    selection_checkbox_->setFixedWidth(w);
    // The chooser was given a fixed width, which also sets its minimum, so the value is valid
    // before any layout pass has run.
    true_size_checkbox_->setFixedWidth(model_combo_->minimumWidth());

    // Uses the width the Edit button's current text asks for, not the fixed width w given to it
    // above.
    const int s = settings_column_spacing(edit_button_->sizeHint().width());
    header_layout->addSpacing(s);
}

int window_header::settings_column_spacing(int edit_button_width)
{
    const float W = float(edit_button_width);
    // Each 24 px of button width beyond 97 takes 20 px off the spacing. At 109 the quotient is
    // 0.5, giving -10 + 20 = 10; at 145 the sum is -20 and the result is held at 0. There is no
    // upper limit: a button of 85 gives 30.
    const int s = int(std::lroundf((W - 97.0f) / 24.0f * -20.0f)) + 20;
    return s > 0 ? s : 0;
}

void window_header::setup_header_settings_column()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addSpacing(5);
    settings_button_ = make_header_icon_button(QStringLiteral(":/images/icon_settings.png"), tr("Show settings dialog"));
    column->addWidget(settings_button_);
    column->addSpacing(9);
    info_button_ = make_header_icon_button(QStringLiteral(":/images/icon_info.png"),
                                          tr("Show informations about this program"));
    column->addWidget(info_button_);
    header_layout->addLayout(column);
    column->setAlignment(Qt::AlignTop);
}

// Measures by putting each label on the real Create button and reading its size hint, so font and
// style are taken into account. Although const, it changes the button's text for a moment and must
// restore it. Returns 0 before the button exists.
int window_header::getMaxGenCreateEditReplaceCropButtonWidth() const
{
    if (!create_button_)
        return 0;
    const QString remembered = create_button_->text();
    int widest = 0;
    // QT_TR_NOOP marks the labels for the translation tools, while tr() looks them up in the loop.
    // A label added to either button belongs in this list too, or it may not fit the fixed width.
    for (const char* label : {QT_TR_NOOP("Create (★%1)"), QT_TR_NOOP("Edit (★%1)"), QT_TR_NOOP("Replace (★%1)"),
                              QT_TR_NOOP("Crop (★%1)"), QT_TR_NOOP("Edit to Ratio (★%1)"),
                              QT_TR_NOOP("Edit Original (★%1)")}) {
        create_button_->setText(tr(label).arg(QStringLiteral("000")));
        widest = std::max(widest, create_button_->sizeHint().width());
    }
    create_button_->setText(remembered);
    return widest < 1 ? 0 : widest;
}

QAbstractButton* window_header::make_prompt_action_button(int k)
{
    // Indexed by the integer value of the prompt box's ActionButton, so the rows must keep the
    // order of that enumeration. A value of 3 gives the plus icon at size 12; one outside 0 to 4
    // gives a button without an icon at size 20.
    static const struct
    {
        const char* icon;
        int size;
    } table[] = {{":/images/icon_system_prompt.png", 20}, {":/images/icon_ai_chat.png", 20},
                 {":/images/icon_back.png", 20},          {":/images/icon_plus.png", 12},
                 {":/images/icon_prompt_history.png", 12}};
    const bool known = k >= 0 && k < 5;
    const QString icon = known ? QString::fromLatin1(table[k].icon) : QString();
    const int size = known ? table[k].size : 20;
    auto* button = new button_round_quillon(QString(), icon);
    button->icon_size = size;
    button->draw_background = false;
    button->hover_highlight = true;
    button->setAttribute(Qt::WA_Hover);
    button->setAutoDefault(false);
    button->setDefault(false);
    // The button is square and never smaller than its icon: a hint height of 16 with an icon of 20
    // gives 20, and a hint height of 24 with an icon of 12 gives 24.
    const int side = std::max(button->sizeHint().height(), size);
    button->setFixedSize(side, side);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// The button is checkable, so its state has already flipped when this runs, and checked means
// folded. The flag is set around the height changes because they can deliver a resize event at
// once, and on_header_resized would answer it with another click.
void window_header::on_header_fold_clicked()
{
    header_folding = true;
    // While the tour is at a step, the button is unchecked again, so a click that would fold the
    // header takes the unfolding branch instead.
    if (window.tour().current_step() >= 0)
        header_fold_button->setChecked(false);
    const bool folded = header_fold_button->isChecked();
    if (folded) {
        header->setFixedHeight(12);
    } else {
        // Folding set both the minimum and the maximum to 12, so both have to be released before
        // the header can grow again.
        header->setMinimumHeight(85);
        header->setMaximumHeight(QWIDGETSIZE_MAX);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    }
    header_content->setVisible(!folded);
    // The image is refreshed on a later turn, once the layout has had a chance to settle. With
    // this as context, the call is dropped if the header object is destroyed first.
    QTimer::singleShot(1, this, [this] { window.update_image(); });
    header_folding = false;
}

void window_header::on_header_resized()
{
    if (!header_fold_button)
        return;
    // A folded header that is resized by anything other than the click handler is unfolded through
    // a real click, so the button state and the heights change together.
    if (header_fold_button->isChecked() && !header_folding)
        header_fold_button->click();
    // Centres the button on the header, with its bottom one pixel above the header's lower edge.
    // For a header at x 0, 1200 wide and 95 high, the 18x9 button goes to (591, 85); folded to 12,
    // its y is 2.
    header_fold_button->move(header->x() + header->width() / 2 - header_fold_button->width() / 2,
                             header->height() - header_fold_button->height() - 1);
}

// The height is stored on each report from the handle, and setup_layout_header reads it back when
// the header is next built.
void window_header::on_header_height_changed(int height)
{
    window.settings().setValue(app_settings::header_height, height);
    window.tour().update_widgets();
    QTimer::singleShot(1, this, [this] { window.update_image(); });
}

QPushButton* window_header::make_update_button(QWidget* parent)
{
    update_button_ = new QPushButton(tr("Update Available"), parent);
    update_button_->setFixedSize(150, 20);
    // The tooltip style is appended after arg() has filled in the colours, so percent signs in it
    // are not taken for placeholders.
    update_button_->setStyleSheet(QStringLiteral("QPushButton{border-radius: 5px;background-color:rgb(67,140,66);color:%1}"
                                                 "QPushButton::hover{border: 2px solid %2;}")
                                      .arg(ui_color::css(ui_color::text_preview), ui_color::css(ui_color::text_list))
                                  + ui_color::tooltip_css());
    update_button_->hide();
    return update_button_;
}
