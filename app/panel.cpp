/*
 * Wraps a content layout in three nested levels: the panel, a frame that carries the border image,
 * and a holder widget that owns the content.
 */
#include "panel.h"

#include <QVBoxLayout>

namespace vel {

panel::panel(QLayout* content, bool topless, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* frame = new QWidget(this);
    outer->addWidget(frame, 1);

    const QString suffix = topless ? QStringLiteral("_topless") : QString();
    frame->setObjectName(QStringLiteral("vel--panel") + suffix);
    // The selector must match the frame's object name. With the suffix "_topless" both read
    // vel--panel_topless, and the image is border_topless.png.
    setStyleSheet(QStringLiteral("#vel--panel%1 {border-style:solid; border-width:3px; "
                                 "border-image:url(:/gui/panel/border%1.png) 3 stretch;}")
                      .arg(suffix));

    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setSpacing(0);
    // The margins equal the 3-pixel border, so the content does not cover it.
    if (topless)
        frame_layout->setContentsMargins(3, 0, 3, 3);
    else
        frame_layout->setContentsMargins(3, 3, 3, 3);
    auto* holder = new QWidget(frame);
    holder->setLayout(content);
    frame_layout->addWidget(holder, 1);
}

panel::~panel() = default;

} // namespace vel
