#pragma once

// Forward declarations of the types the main window's header names by pointer, and the kind
// of what the view shows; kept apart so that the header stays readable.
class QAbstractButton;
class QButtonGroup;
class QGraphicsView;
class QHBoxLayout;
class QCloseEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QMimeData;
class QMouseEvent;
class QPainter;
class QPushButton;
class QVBoxLayout;
class QStackedWidget;
class QWidget;
class QuickStartGridWidget;
class SystemPromptManager;
class VisualizerWidget;
class checkbox_quillon;
class widget_watermark_corner;
class button_round_quillon;
class main_view_clock;
class ref_image_bar;
class thumbnail_bar_icon;
class widget_resize_handle;
class widget_reference;
class widget_thumbnail;
class QScrollArea;
struct unsaved_ai_result;

namespace vel {
class PromptBox;
class SnippetCollection;
class background_image_loader_freeimage;
class button_dark;
class button_dark_flat;
class label;
class native_button_combobox;
class navigator_zoom_widget_2;
class textedit;
class fader;
class fader_long_round;
class widget_fold;
class widget_image_area;
class widget_with_events;
} // namespace vel

// What the main view shows.
enum class MainViewKind { none, local_file, cloud_asset, reference };
