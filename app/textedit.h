#pragma once

#include <QTextEdit>

namespace vel {

// The dark text field of the main window.
class textedit : public QTextEdit
{
    Q_OBJECT
public:
    explicit textedit(const QString& text, QWidget* parent = nullptr);
    ~textedit() override;
};

} // namespace vel
