#pragma once

// The asset bar's breadcrumb text, apart from the widget so its rules stay in one place.

#include <QString>

namespace nexo_breadcrumb {

// What the breadcrumb shows; `total` is negative when the service did not say.
struct parts {
    QString connection_label;
    QString folder_path;  // display path of the open folder (or the search's folder)
    QString search_text;  // non-empty while a search is shown
    int filter_count = 0;
    int total = -1;
    int loaded = 0;
    QString file_name;    // hovered or shown asset, or the workspace file
};

// "(12 results)", "(filtered, 50＋ results)", "(filtered)" or empty.
QString count_text(int filter_count, int total, int loaded);

// The whole breadcrumb line.
QString full_text(const parts& p);

} // namespace nexo_breadcrumb
