#pragma once

class QLayout;

namespace vel {

// Empties a layout: its widgets are hidden and deleted later, nested layouts
// are emptied the same way and deleted.
void clear_layout(QLayout* layout);

} // namespace vel
