#pragma once

// Style sheets applied to existing widgets.

class QWidget;
class QAbstractScrollArea;

void add_left_aligned_button_style(QWidget* widget);

namespace vel {
// Dark 11-pixel scroll bars with a black rounded handle and no arrow buttons.
void style_scroll_bars(QAbstractScrollArea* area);
} // namespace vel

void apply_dark_scrollbars(QAbstractScrollArea* area);
