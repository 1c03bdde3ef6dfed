/*
 * Can refuse a fold but never an unfold; a real change is stored and applied before
 * collapsed_changed goes out, and a repeated state does nothing.
 */
#include "nexo_fold_panel.h"

nexo_fold_panel::nexo_fold_panel(QWidget* parent) : QWidget(parent) {}

nexo_fold_panel::~nexo_fold_panel() = default;

void nexo_fold_panel::set_collapse_blocked(std::function<bool()> predicate)
{
    blocked = std::move(predicate);
}

void nexo_fold_panel::set_collapsed(bool c)
{
    if (c && blocked && blocked())
        return;
    if (c == collapsed)
        return;
    collapsed = c;
    apply_collapsed(c);
    emit collapsed_changed(c);
}
