#pragma once

#include <QPointer>
#include <QTreeView>

class nexo_store;

// The sidebar's folder tree over the store's tree model: expansions go both ways,
// expanding a folder reads it, and the store's placeholder text stands in for the rows.
class nexo_folder_tree : public QTreeView
{
    Q_OBJECT

public:
    nexo_folder_tree(nexo_store* store, QWidget* parent = nullptr);
    ~nexo_folder_tree() override;

    void apply_expand(const QString& folder_id, bool expanded);
    void schedule_horizontal_range();
    void sync_horizontal_range();
    // The context menu, built as it is shown; the caller owns it.
    QMenu* make_context_menu();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void on_expanded(const QModelIndex& index);
    void on_collapsed(const QModelIndex& index);
    void update_placeholder();
    bool quiet() const;

    QPointer<nexo_store> store;
    bool applying_expand = false;
    bool range_scheduled = false;
    bool range_syncing = false;
};
