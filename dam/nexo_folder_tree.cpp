/*
 * Shows the store's folder model and selection as a tree and keeps the expanded state in step both
 * ways. User changes reach the store through on_expanded and on_collapsed, and the store's changes
 * come back through apply_expand, with quiet() keeping the two from echoing each other. While the
 * store has a placeholder text, it is painted in place of the rows. The column width is managed by
 * hand, so that long names can be scrolled sideways.
 */
#include "nexo_folder_tree.h"

#include "nexo_store.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

// Without a store the constructor stops after the view settings and the tree has no model.
nexo_folder_tree::nexo_folder_tree(nexo_store* s, QWidget* parent) : QTreeView(parent), store(s)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setAnimated(true);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setIconSize(QSize(14, 14));
    setIndentation(14);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    // Neither stretching nor automatic sizing may touch the column, as sync_horizontal_range sets
    // its width itself.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { schedule_horizontal_range(); });
    if (!store)
        return;
    setModel(store->tree_model());
    // Must follow setModel, which installs a fresh selection model of its own and would replace
    // this one.
    setSelectionModel(store->tree_selection());
    QAbstractItemModel* m = store->tree_model();
    connect(m, &QAbstractItemModel::modelReset, this, [this] { schedule_horizontal_range(); });
    connect(m, &QAbstractItemModel::layoutChanged, this, [this] { schedule_horizontal_range(); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { schedule_horizontal_range(); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { schedule_horizontal_range(); });
    connect(m, &QAbstractItemModel::dataChanged, this, [this] { schedule_horizontal_range(); });
    connect(this, &QTreeView::expanded, this, &nexo_folder_tree::on_expanded);
    connect(this, &QTreeView::collapsed, this, &nexo_folder_tree::on_collapsed);
    connect(store, &nexo_store::folder_expand_changed, this, &nexo_folder_tree::apply_expand);
    for (auto signal : {&nexo_store::status_changed, &nexo_store::actions_changed, &nexo_store::providers_changed})
        connect(store, signal, this, &nexo_folder_tree::update_placeholder);
    connect(m, &QAbstractItemModel::modelReset, this, &nexo_folder_tree::update_placeholder);
    connect(m, &QAbstractItemModel::rowsInserted, this, &nexo_folder_tree::update_placeholder);
    connect(m, &QAbstractItemModel::rowsRemoved, this, &nexo_folder_tree::update_placeholder);
    update_placeholder();
    // Restores the saved state after the signals are connected. apply_expand skips folders that
    // are not in the model yet.
    for (const QString& id : store->open_state().expanded_folders)
        apply_expand(id, true);
    schedule_horizontal_range();
}

nexo_folder_tree::~nexo_folder_tree() = default;

// True while code, not the user, changes the expansion. Such changes must neither be saved as the
// user's choice nor start a read.
bool nexo_folder_tree::quiet() const
{
    return applying_expand || (store && store->is_updating_tree());
}

void nexo_folder_tree::on_expanded(const QModelIndex& index)
{
    // Comes before the quiet() test, because the visible rows and their width change whoever
    // expanded the folder.
    schedule_horizontal_range();
    if (!store || quiet())
        return;
    const QString id = store->folder_id_of(index);
    if (id.isEmpty())
        return;
    store->set_folder_expanded(id, true);
    store->read_folder(id, id == store->open_folder_id());
}

void nexo_folder_tree::on_collapsed(const QModelIndex& index)
{
    schedule_horizontal_range();
    if (!store || quiet())
        return;
    const QString id = store->folder_id_of(index);
    if (!id.isEmpty())
        store->set_folder_expanded(id, false);
}

void nexo_folder_tree::apply_expand(const QString& folder_id, bool expand)
{
    if (!store)
        return;
    const QModelIndex index = store->index_for_folder(folder_id);
    if (!index.isValid())
        return;
    if (isExpanded(index) != expand) {
        // setExpanded emits expanded() or collapsed() before it returns, so the flag is up exactly
        // while our own slots are called.
        applying_expand = true;
        setExpanded(index, expand);
        applying_expand = false;
    }
    if (expand && folder_id == store->open_folder_id())
        scrollTo(index);
}

// Hides the vertical scroll bar under a placeholder and repaints, since paintEvent chooses between
// text and rows.
void nexo_folder_tree::update_placeholder()
{
    const bool placeholder = store && !store->tree_placeholder().isEmpty();
    setVerticalScrollBarPolicy(placeholder ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    viewport()->update();
}

// Gathers a burst of model changes into one measurement on the next turn of the event loop. The
// flag is cleared before measuring, so a change caused by the measurement can schedule another.
void nexo_folder_tree::schedule_horizontal_range()
{
    if (range_scheduled)
        return;
    range_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        range_scheduled = false;
        sync_horizontal_range();
    });
}

// Makes the column as wide as its content but never narrower than the viewport. An empty model is
// left alone.
void nexo_folder_tree::sync_horizontal_range()
{
    if (range_syncing || !header() || !model() || !viewport() || model()->rowCount() == 0)
        return;
    // Resizing the section can show or hide a scroll bar, which resizes the viewport and calls
    // this again through resizeEvent; the flag stops that inner call.
    range_syncing = true;
    // With a column hint of 260 the target is 268, so a viewport 200 wide scrolls by 68. With a
    // hint of 100 the column just fills the 200.
    const int hint = sizeHintForColumn(0) + 8;
    const int before = viewport()->width();
    if (header()->sectionSize(0) != std::max(before, hint))
        header()->resizeSection(0, std::max(before, hint));
    range_syncing = false;
    // A scroll bar that came or went changed the viewport meanwhile.
    const int after = viewport()->width();
    if (after != before && header()->sectionSize(0) != std::max(after, hint))
        header()->resizeSection(0, std::max(after, hint));
}

void nexo_folder_tree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept(); // the selection stays where it is
        return;
    }
    QTreeView::mousePressEvent(event);
}

void nexo_folder_tree::paintEvent(QPaintEvent* event)
{
    const QString text = store ? store->tree_placeholder() : QString();
    if (text.isEmpty()) {
        QTreeView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int m = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this);
    // Lines the text up with the first indented level: a margin of 3 and the indentation of 14 put
    // its left edge at 3 + 14 + 1 = 18.
    const QRect area(QPoint(m + indentation() + 1, fontMetrics().height() / 2),
                     QPoint(viewport()->width() - m - 2, viewport()->height()));
    painter.drawText(area, Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, text);
}

void nexo_folder_tree::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    sync_horizontal_range();
}

void nexo_folder_tree::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    schedule_horizontal_range();
}

// The caller must delete the menu. Its parent is the window, so it would otherwise live as long as
// that does.
QMenu* nexo_folder_tree::make_context_menu()
{
    auto* menu = new QMenu(window());
    menu->setStyleSheet(menu_css());
    QAction* refresh = menu->addAction(tr("Refresh"));
    refresh->setEnabled(store && !store->open_folder_id().isEmpty());
    connect(refresh, &QAction::triggered, this, [this] {
        if (store)
            store->reread_open_folder();
    });
    return menu;
}

void nexo_folder_tree::contextMenuEvent(QContextMenuEvent* event)
{
    if (!store) {
        event->ignore();
        return;
    }
    QMenu* menu = make_context_menu();
    vel::message_box::run_menu(menu, event->globalPos());
    // Deferred, so that events still pending for the menu or its actions find them alive.
    menu->deleteLater();
    event->accept();
}

// Shows a folder's name as a tooltip only when part of it is out of view, on either side. An item
// that starts at 40 and needs 180 ends at 220, so it is clipped in a viewport 200 wide.
bool nexo_folder_tree::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    const QRect rect = index.isValid() ? visualRect(index) : QRect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool clipped = !text.isEmpty() &&
                         (rect.left() < 0 ||
                          rect.left() + itemDelegate()->sizeHint(option, index).width() > viewport()->width());
    // Passing the item's rectangle makes Qt hide the tip once the cursor leaves that row.
    if (clipped)
        QToolTip::showText(help->globalPos(), text, viewport(), rect);
    else
        QToolTip::hideText();
    // Handled in both cases, so the base class does not bring up a tooltip of its own.
    return true;
}
