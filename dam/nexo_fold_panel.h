#pragma once

#include <QWidget>

#include <functional>

// A connector panel that folds; folding is refused while the blocking predicate holds.
class nexo_fold_panel : public QWidget
{
    Q_OBJECT
public:
    explicit nexo_fold_panel(QWidget* parent = nullptr);
    ~nexo_fold_panel() override;

    void set_collapse_blocked(std::function<bool()> predicate);
    void set_collapsed(bool collapsed);
    bool is_collapsed() const { return collapsed; }
    void toggle_collapsed() { set_collapsed(!collapsed); }

signals:
    void collapsed_changed(bool collapsed);

protected:
    virtual void apply_collapsed(bool collapsed) = 0;

private:
    std::function<bool()> blocked;
    bool collapsed = false;
};
