/*
 * Keeps the open state in the header button's check mark, with no separate flag, and derives the
 * heights from the content layout. Callers install a layout through set_content_layout before the
 * fold has anything to show.
 */
#pragma once

#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLayout;

namespace vel {

// A collapsible section: a checkable header (checked = open) and a content area whose height animates.
class widget_fold : public QWidget
{
    Q_OBJECT

public:
    widget_fold(const QString& title, QAbstractButton* header_button = nullptr, int duration = 300,
                bool open = false, QWidget* parent = nullptr);
    ~widget_fold() override;

    void set_content_layout(QLayout* layout);
    void update_content_layout();
    void set_fold_checkbox_stylesheet(const QString& css);
    void insert_into_header_after_stretch(QWidget* widget, int stretch = 0, Qt::Alignment alignment = {});
    void set_folded(bool folded);

    QAbstractButton* header_button = nullptr;
    QParallelAnimationGroup animation;
    QScrollArea content;
    // Read by update_content_layout, so a change takes effect at its next call.
    int duration = 300;
    bool initially_open = false;
    bool header_pending = true;
    // Height of the fold when closed; valid once header_pending is false.
    int header_height = 0;
    QHBoxLayout* fold_row_layout = nullptr;
    // While true, header clicks and programmatic changes alike are undone.
    bool fold_locked = false;

public slots:
    void open();
    void close();
    void toggle();

signals:
    void opened();
    void closed();
    void state_changed(bool open);

private:
    void on_header_clicked(bool checked);
    void on_animation_finished();
    void emit_header_click(bool checked);
};

} // namespace vel
