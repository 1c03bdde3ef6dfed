/*
 * Shows a wrapped plain-text message centred over the parent widget. Showing a problem sets the
 * text, places the label and raises it above its siblings; an event filter on the parent places it
 * again on each resize while it is visible.
 */
#include "view_load_notice.h"

#include "lambda_event_filter.h"
#include "window_styles.h"

#include "vel/ui/palette.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr int outer_margin = 24;
constexpr int widest = 560;
} // namespace

view_load_notice::view_load_notice(QWidget* over) : QLabel(over)
{
    setObjectName(QStringLiteral("view_load_notice"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("#view_load_notice{color:%1;background:%2;border-radius:10px;padding:14px;"
                                 "font-size:13px;}")
                      .arg(ui_color::css(ui_color::text), rgba_percent_css(ui_color::canvas, 85)));
    hide();
    new lambda_event_filter(over, [this](QObject*, QEvent* event) {
        // A hidden notice can skip this because show_problem places it anyway. Returning false
        // lets the parent handle the resize as usual.
        if (event->type() == QEvent::Resize && isVisible())
            place();
        return false;
    });
}

void view_load_notice::show_problem(const QString& path, const QString& reason)
{
    const QString name = QFileInfo(path).fileName();
    setText(QCoreApplication::translate("MainWindow", "\"%1\" cannot be shown.").arg(name) + QStringLiteral("\n\n")
            + reason);
    // Placing comes after setText because the height depends on the wrapped text.
    place();
    show();
    raise();
}

void view_load_notice::clear()
{
    hide();
    QLabel::clear();
}

void view_load_notice::place()
{
    const QWidget* over = parentWidget();
    // A parent 1000 wide gives 560 at x 220; one 400 wide gives 352 at x 24.
    const int width = std::min(widest, std::max(over->width() - 2 * outer_margin, 0));
    const int height = std::min(heightForWidth(width), std::max(over->height() - 2 * outer_margin, 0));
    setGeometry((over->width() - width) / 2, (over->height() - height) / 2, width, height);
}
