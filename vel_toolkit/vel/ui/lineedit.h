#pragma once

#include <QColor>
#include <QLineEdit>

namespace vel {

// A dark line edit whose border colour the owner may change (then call update_style_sheet).
class lineedit : public QLineEdit
{
    Q_OBJECT

public:
    explicit lineedit(QWidget* parent = nullptr);
    ~lineedit() override;

    void update_style_sheet();

    QColor default_border_color{99, 99, 99};
    QColor border_color{99, 99, 99};
};

} // namespace vel
