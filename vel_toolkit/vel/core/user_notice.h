#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vel::user_notice {

// What the toolkit's pixel and log code tells or asks the user. They only say it; the layer that
// draws dialogs presents it (ui/user_notice_box.h), so they depend on no dialog of their own.
enum class kind { information, warning, critical, question };

struct notice
{
    kind level = kind::information;
    QWidget* parent = nullptr;
    QString title;
    QString text;
};

// Shows a notice and returns when it is closed: true when a question was answered yes, false
// otherwise; nothing when it cannot be shown here (no widgets, another thread).
using presenter = std::function<std::optional<bool>(const notice&)>;
void set_presenter(presenter show);

// A notice that no presenter shows is logged, and a question counts as no.
void tell(kind level, QWidget* parent, const QString& title, const QString& text);
bool ask(QWidget* parent, const QString& title, const QString& text);

} // namespace vel::user_notice
