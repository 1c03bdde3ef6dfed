#include "main_window.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/QuickStartGridWidget.h"
#include "prompt_ui/QuickStartPromptModel.h"
#include "textedit.h"
#include "window_styles.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/palette.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr vel::pixel_argb icon_normal{0xFFF0F0F0u};
constexpr vel::pixel_argb icon_hover{0xFF818885u};

vel::button_dark* make_annotation_button(const QString& text, const QString& icon)
{
    auto* button = new vel::button_dark(text);
    button->set_multicolor_icon(icon, -1, -1, icon_hover, icon_normal);
    button->setFixedSize(30, 30);
    button->set_type(QStringLiteral("blank"));
    button->scale_icon = true;
    button->scaled_icon_width = 0;
    return button;
}

vel::button_dark_flat* make_overlay_button(const QString& text, QWidget* parent)
{
    auto* button = new vel::button_dark_flat(text, parent);
    // Set as it is: the button's own style template would read the "%" of the colours as markers.
    button->base_style = rounded_overlay_button_css() + ui_color::tooltip_css();
    button->setStyleSheet(button->base_style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

QWidget* MainWindow::setup_layout_view()
{
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    image_area = new vel::widget_image_area(this, true, false, true);
    vel::graphics_view* view = image_area->view ? image_area->view->view : nullptr;
    if (view) {
        view->setDragMode(QGraphicsView::NoDrag);
        view->background_mode = 0;
        view->fill_widget = true;
    }
    if (image_area->view) {
        image_area->view->setAcceptDrops(true);
        image_area->view->installEventFilter(this);
        image_area->view->on_drop = [this](QDropEvent* event) { view_drop(event); };
    }

    setup_text_panel(view);
    install_view_handlers();
    close_ref_view_button = make_overlay_button(tr("Close Ref View"), view);
    connect(close_ref_view_button, &QPushButton::clicked, this, [this] {
        setup_reference_image_view(-1);
        if (navigator)
            navigator->zoom_to_fit();
    });
    close_ref_view_button->hide();

    view_stack = new QStackedWidget;
    view_stack->addWidget(image_area);
    view_stack->addWidget(setup_quick_start_page());

    setup_view_background_menu();

    outer->addWidget(view_stack);
    auto* container = new QWidget;
    container->setLayout(outer);
    container->setObjectName(QStringLiteral("scrollarea_widget"));
    container->setStyleSheet(scrollarea_contents_css(ui_color::canvas, false));
    return container;
}

void MainWindow::setup_text_panel(QWidget* view)
{
    text_panel = new QWidget(view);
    text_panel->setObjectName(QStringLiteral("widget_text"));
    text_panel->setStyleSheet(QStringLiteral("#widget_text{background:transparent;}"));
    text_panel->hide();
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    row->setContentsMargins(0, 0, 0, 0);

    text_move_button = make_annotation_button(tr("Move"), QStringLiteral(":/images/annotations_move.png"));
    row->addWidget(text_move_button);

    text_edit = new vel::textedit(QString());
    text_edit->setFixedHeight(30);
    text_edit->setStyleSheet(QStringLiteral("vel--textedit{    background:%1;    color:%2;    border:1px solid %2;"
                                            "    selection-background-color:%3;    selection-color:%2;}"
                                            "vel--textedit:disabled{    border: 1px solid %4;    background: %5;"
                                            "    color: %6;}")
                                 .arg(ui_color::css(ui_color::white), ui_color::css(ui_color::black),
                                      ui_color::css(ui_color::selection), ui_color::css(ui_color::border_disabled),
                                      ui_color::css(ui_color::field_disabled), ui_color::css(ui_color::border))
                             + ui_color::tooltip_css());
    text_edit->verticalScrollBar()->setStyleSheet(text_annotation_scrollbar_css());
    row->addWidget(text_edit);

    text_confirm_button = make_annotation_button(QString(), QStringLiteral(":/images/annotations_confirm.png"));
    row->addWidget(text_confirm_button);
    text_cancel_button = make_annotation_button(QString(), QStringLiteral(":/images/annotations_cancel.png"));
    row->addWidget(text_cancel_button);

    text_panel->setFixedSize(300, 40);
    text_panel->setLayout(row);
}

QWidget* MainWindow::setup_quick_start_page()
{
    auto* page = new QWidget;
    page->setStyleSheet(QStringLiteral("QWidget { background-color: %1; }").arg(ui_color::css(ui_color::canvas)));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    close_quick_start_button = make_overlay_button(tr("Close Quick Start"), page);
    connect(close_quick_start_button, &QPushButton::clicked, this, [this] { view_stack->setCurrentIndex(0); });
    layout->addWidget(close_quick_start_button, 0, Qt::AlignHCenter);

    auto* model = new QuickStartPromptModel(page);
    library().attach_quick_start_model(model);
    quickstart_grid = new QuickStartGridWidget(page);
    quickstart_grid->setMode(QuickStartGridWidget::Browse);
    quickstart_grid->setModel(model);
    quickstart_grid->setCountX(2);
    quickstart_grid->setCountY(2);
    quickstart_grid->setVisibleCountX(2);
    quickstart_grid->setVisibleCountY(2);
    layout->addWidget(quickstart_grid, 1);

    connectQuickStartGrid();
    return page;
}

void MainWindow::setup_view_background_menu()
{
    view_background_menu = new QMenu(this);
    const struct
    {
        const char* text;
        QColor color;
    } entries[] = {
        {QT_TR_NOOP("White"), ui_color::white},
        {QT_TR_NOOP("Light Gray"), ui_color::view_light_gray},
        {QT_TR_NOOP("Gray"), ui_color::view_gray},
        {QT_TR_NOOP("Dark Gray"), ui_color::view_dark_gray},
        {QT_TR_NOOP("Very Dark Gray"), ui_color::view_default},
        {QT_TR_NOOP("Black"), ui_color::black},
    };
    for (const auto& entry : entries) {
        const QColor color = entry.color;
        view_background_menu->addAction(tr(entry.text), this, [this, color] { set_view_background_color(color); });
    }
    // The custom colour is read when chosen: the settings dialog may have changed it.
    view_background_menu->addAction(tr("Custom"), this, [this] { set_view_background_color(view_background_color_custom); });
}

void MainWindow::set_view_background_color(const QColor& color)
{
    view_background_color = color;
    update_image();
    settings.setValue(QStringLiteral("view_background_color"), color);
}

