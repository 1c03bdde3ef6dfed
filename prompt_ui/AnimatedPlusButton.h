#pragma once

#include "vel/ui/button_round_quillon.h"

class QPropertyAnimation;

// The round plus that turns into a cancel cross while a new category is typed.
class AnimatedPlusButton : public button_round_quillon
{
    Q_OBJECT
public:
    explicit AnimatedPlusButton(QWidget* parent = nullptr);

    void animateToCancel();
    void animateToPlus();
    bool isCancelState() const { return m_cancel; }

private:
    void animateTo(double degrees);

    QPropertyAnimation* m_animation = nullptr;
    bool m_cancel = false;
};
