#pragma once

#include <QWidget>

class QLayout;

namespace vel {

// A bordered section of the tool sidebar: the content layout on a widget inside a 3-px image frame.
class panel : public QWidget
{
    Q_OBJECT
public:
    panel(QLayout* content, bool topless, QWidget* parent = nullptr);
    ~panel() override;
};

} // namespace vel
