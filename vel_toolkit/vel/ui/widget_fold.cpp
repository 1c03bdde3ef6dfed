/*
 * Folds a content area in and out below a header button whose checked state means open. User
 * clicks and the programmatic calls both arrive at on_header_clicked, which runs one animation
 * group forward to open and backward to close. The group's end values come from
 * update_content_layout, so that must run again whenever the content's size hint changes. The
 * opened, closed and state_changed signals follow when the group finishes.
 */
#include "vel/ui/widget_fold.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace vel {

widget_fold::widget_fold(const QString& title, QAbstractButton* header, int duration_ms, bool open,
                         QWidget* parent)
    : QWidget(parent), header_button(header), duration(duration_ms), initially_open(open)
{
    setStyleSheet(QStringLiteral("*{color:rgb(150,150,150);}"));
    // True when the caller supplied the header; the title then needs a label of its own, as only
    // the built-in check box carries it as text.
    const bool own_header = header_button != nullptr;
    if (!header_button) {
        auto* box = new QCheckBox(title, this);
        box->setStyleSheet(QStringLiteral(
            "QCheckBox{font-size: 16px;}QCheckBox::indicator:unchecked{image:url(:/gui/fold_closed.png);}QCheckBox::"
            "indicator:checked{image:url(:/gui/fold_open.png);}QToolTip{border:1px solid "
            "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
        header_button = box;
    }
    header_button->setCheckable(true);
    if (open)
        header_button->setChecked(true);

    content.setParent(this);
    content.setObjectName(QStringLiteral("vel--widget_fold.scroll"));
    content.setStyleSheet(QStringLiteral("vel--widget_fold.scroll { border: none; }"));
    content.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content.setFrameShape(QFrame::NoFrame);
    content.setMinimumHeight(0);
    // Starts collapsed even when open is set; update_content_layout gives a checked fold its
    // height once there is a layout.
    content.setMaximumHeight(0);

    // update_content_layout addresses these by index: 0 and 1 drive this widget's height limits, 2
    // the content's.
    animation.addAnimation(new QPropertyAnimation(this, "minimumHeight"));
    animation.addAnimation(new QPropertyAnimation(this, "maximumHeight"));
    animation.addAnimation(new QPropertyAnimation(&content, "maximumHeight"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    fold_row_layout = new QHBoxLayout();
    fold_row_layout->setContentsMargins(10, 5, 10, 5);
    fold_row_layout->setSpacing(10);
    fold_row_layout->addWidget(header_button);
    if (own_header) {
        auto* title_label = new QLabel(title, this);
        title_label->setStyleSheet(QStringLiteral("QLabel{font-size: 16px; }"));
        fold_row_layout->addWidget(title_label);
    }
    fold_row_layout->addStretch(1);
    layout->addLayout(fold_row_layout);
    layout->addWidget(&content, 1);

    connect(header_button, &QAbstractButton::clicked, this, &widget_fold::on_header_clicked);
    connect(&animation, &QAbstractAnimation::finished, this, &widget_fold::on_animation_finished);
}

widget_fold::~widget_fold()
{
    // The animations point at the content area; stop them before members go.
    animation.stop();
    // Deletes the three animations while both of their targets still exist.
    animation.clear();
}

void widget_fold::set_content_layout(QLayout* layout)
{
    // The old layout must go first, because QWidget::setLayout does not replace one that is
    // already installed.
    delete content.layout();
    content.setLayout(layout);
    update_content_layout();
}

// Recomputes the open height and the animation ranges. With a 30-pixel header and content of 200,
// the fold runs from 30 to 230 and the content from 0 to 200. Does nothing without a content
// layout.
void widget_fold::update_content_layout()
{
    QLayout* layout = content.layout();
    if (!layout)
        return;
    const int c = layout->sizeHint().height();
    if (header_pending) {
        header_pending = false;
        // Measured once, on the first run, while the content is still capped at 0 and the hint
        // therefore covers the header alone.
        header_height = sizeHint().height() - content.maximumHeight();
    }
    // An open fold takes its new size at once, without animation or signals.
    if (header_button->isChecked()) {
        content.setMaximumHeight(c);
        setMinimumHeight(header_height + c);
        setMaximumHeight(header_height + c);
    }
    for (int i = 0; i < 2; ++i) {
        auto* a = static_cast<QPropertyAnimation*>(animation.animationAt(i));
        a->setDuration(duration);
        a->setStartValue(header_height);
        a->setEndValue(header_height + c);
    }
    auto* a = static_cast<QPropertyAnimation*>(animation.animationAt(2));
    a->setDuration(duration);
    a->setStartValue(0);
    a->setEndValue(c);
}

void widget_fold::set_fold_checkbox_stylesheet(const QString& css)
{
    header_button->setStyleSheet(css);
}

void widget_fold::insert_into_header_after_stretch(QWidget* widget, int stretch, Qt::Alignment alignment)
{
    // The constructor ended the row with a stretch, so added widgets line up at the right edge in
    // call order.
    fold_row_layout->addWidget(widget, stretch, alignment);
}

void widget_fold::emit_header_click(bool checked)
{
    header_button->setChecked(checked);
    // setChecked does not emit clicked, so it is emitted by hand to reach on_header_clicked and
    // other listeners.
    emit header_button->clicked(checked);
}

void widget_fold::set_folded(bool folded)
{
    // Checked means open, so a fold that already has the requested state is left alone.
    if (header_button->isChecked() == !folded)
        return;
    emit_header_click(!folded);
}

void widget_fold::open()
{
    if (!header_button->isChecked())
        emit_header_click(true);
}

void widget_fold::close()
{
    if (header_button->isChecked())
        emit_header_click(false);
}

void widget_fold::toggle()
{
    emit_header_click(!header_button->isChecked());
}

void widget_fold::on_header_clicked(bool checked)
{
    if (fold_locked) {
        // The button has already changed when clicked arrives, so a locked fold puts it back. This
        // emits no further clicked signal.
        header_button->setChecked(!checked);
        return;
    }
    animation.setDirection(checked ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // During a run, start() does nothing and the new direction alone turns the animation round
    // from its current height.
    animation.start();
}

void widget_fold::on_animation_finished()
{
    const bool is_open = header_button->isChecked();
    if (is_open)
        emit opened();
    else
        emit closed();
    emit state_changed(is_open);
}

} // namespace vel
