// The folder tree of the open connection: the root row, child rows written from
// listings in natural name order, expansions, and the rebuild and stash.
#include "nexo_store.h"

#include "vel/image/image_tint.h"

#include <QCollator>
#include <QIcon>
#include <QPixmap>
#include <QHash>
#include <QStandardItem>

#include <algorithm>

namespace {

// An id with this prefix stands for a folder known by its names alone. The reveal code has to swap
// it for a listed id, because child_item_with_id, child_item_named and ensure_folder_item all
// refuse it.
bool is_name_path_id(const QString& id)
{
    return id.startsWith(QLatin1String("nexo-path:"));
}

// The id replaces a missing name in row texts, in sorting and in child_id_named, so the three
// agree on what a nameless folder is called.
QString folder_item_name(const vel::nexo::folder& f)
{
    return f.name.isEmpty() ? f.id : f.name;
}

// Digit runs compare by value, the text between them through the collator. The
// collator's own numeric mode is not there in every locale (not in "C").
int natural_compare(const QCollator& collator, const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    // Each pass takes one run of digits or non-digits from both strings. For img2 against img10,
    // img ties and then 2 against 10 decides, so img2 comes first.
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit();
        const bool db = b[j].isDigit();
        qsizetype ei = i;
        qsizetype ej = j;
        while (ei < a.size() && a[ei].isDigit() == da)
            ++ei;
        while (ej < b.size() && b[ej].isDigit() == db)
            ++ej;
        const QStringView ra = QStringView(a).mid(i, ei - i);
        const QStringView rb = QStringView(b).mid(j, ej - j);
        int order = 0;
        if (da && db) {
            QStringView ta = ra;
            QStringView tb = rb;
            // Leading zeros carry no value, but one digit must stay so that 000 becomes 0 and not
            // an empty run.
            while (ta.size() > 1 && ta.front() == QLatin1Char('0'))
                ta = ta.mid(1);
            while (tb.size() > 1 && tb.front() == QLatin1Char('0'))
                tb = tb.mid(1);
            // With the zeros gone, the longer run is the larger number, and equal lengths compare
            // digit by digit. Nothing is converted to an integer, so a long run cannot overflow.
            order = ta.size() != tb.size() ? (ta.size() < tb.size() ? -1 : 1) : ta.compare(tb);
        } else {
            order = collator.compare(ra, rb);
        }
        if (order != 0)
            return order;
        i = ei;
        j = ej;
    }
    // At least one string is used up here. The one with nothing left sorts first, as img before
    // img2; a07 and a7 end together and tie.
    return (a.size() - i) == (b.size() - j) ? 0 : (a.size() - i < b.size() - j ? -1 : 1);
}

QString id_of(const QStandardItem* item)
{
    return item ? item->data(nexo_store::folder_id_role).toString() : QString();
}

// The folders of one listing in display order, each id once, and the child rows by id.
struct folder_page
{
    QStringList order;
    QHash<QString, vel::nexo::folder> by_id;
    // Borrowed pointers to the rows as they were before the page is written. rewrite_folder_page
    // may delete these items, so it works from the rows it takes out instead.
    QHash<QString, QStandardItem*> rows;
};

folder_page make_folder_page(QStandardItem* row, const QList<vel::nexo::folder>& sorted)
{
    folder_page page;
    // Of a repeated id the first folder in sorted order wins. A folder without an id gets no row,
    // since find_folder_item could not find it again.
    for (const vel::nexo::folder& f : sorted)
        if (!f.id.isEmpty() && !page.by_id.contains(f.id)) {
            page.order.append(f.id);
            page.by_id.insert(f.id, f);
        }
    for (int i = 0; i < row->rowCount(); ++i) {
        QStandardItem* child = row->child(i);
        const QString id = id_of(child);
        if (!id.isEmpty() && !page.rows.contains(id))
            page.rows.insert(id, child);
    }
    return page;
}

// Chooses between the two writers. True leads to write_folder_page, which adds and renames but
// removes nothing; false, for a complete listing whose ids or order differ from the rows, leads to
// rewrite_folder_page.
bool is_folder_page_in_place(QStandardItem* row, const folder_page& page, bool complete)
{
    if (!complete)
        return true; // a growing listing cannot tell that a folder is gone
    if (row->rowCount() != page.order.size())
        return false;
    for (int i = 0; i < page.order.size(); ++i)
        if (id_of(row->child(i)) != page.order[i])
            return false;
    return true;
}

void rename_folder_item(QStandardItem* row, const QString& text)
{
    if (row && row->text() != text)
        row->setText(text);
}

// One grey folder icon for every row, built on first use.
const QIcon& folder_icon()
{
    static const QIcon icon = [] {
        const QImage image(QStringLiteral(":/images/icon_folder.png"));
        if (image.isNull())
            return QIcon();
        return QIcon(QPixmap::fromImage(
            vel::operator*(image.convertToFormat(QImage::Format_ARGB32), QColor(148, 148, 148, 255))));
    }();
    return icon;
}

// The item starts as not loaded, which makes folder_tree_model show an expander until
// populate_folder_children sets the flag. The caller owns it until appendRow hands it over.
QStandardItem* new_folder_item(const QString& folder_id, const QString& text)
{
    auto* item = new QStandardItem(folder_icon(), text);
    item->setData(folder_id, nexo_store::folder_id_role);
    item->setData(false, nexo_store::children_loaded_role);
    item->setEditable(false);
    return item;
}

// Renames the rows of listed folders and appends the new ones; rows not listed stay.
bool write_folder_page(QStandardItem* row, const folder_page& page, QList<QStandardItem*>& added)
{
    // Renames do not count: they leave expansion and selection alone, so the caller need not
    // reapply them.
    bool any = false;
    for (const QString& id : page.order) {
        const QString text = folder_item_name(page.by_id[id]);
        if (QStandardItem* existing = page.rows.value(id)) {
            rename_folder_item(existing, text);
            continue;
        }
        QStandardItem* item = new_folder_item(id, text);
        row->appendRow(item);
        added.append(item);
        any = true;
    }
    return any;
}

// Puts the rows in listing order, keeping known rows with their subtrees; the
// row nearest the end survives of repeated ids, rows no longer listed go.
void rewrite_folder_page(QStandardItem* row, const folder_page& page, QList<QStandardItem*>& added)
{
    QHash<QString, QList<QStandardItem*>> kept;
    // Going from the end keeps the lower indexes valid. takeRow passes ownership here, so each row
    // must be put back or deleted: with rows A, B, A the last A and B are kept and the first A is
    // deleted.
    for (int i = row->rowCount() - 1; i >= 0; --i) {
        QList<QStandardItem*> taken_row = row->takeRow(i);
        const QString id = id_of(taken_row.value(0));
        if (id.isEmpty() || kept.contains(id)) {
            qDeleteAll(taken_row);
            continue;
        }
        kept.insert(id, taken_row);
    }
    for (const QString& id : page.order) {
        const QString text = folder_item_name(page.by_id[id]);
        // take() removes the id from kept, so after the loop kept holds just the unlisted rows,
        // and the final cleanup cannot delete one that is back in the model.
        QList<QStandardItem*> reused = kept.take(id);
        if (reused.isEmpty()) {
            QStandardItem* item = new_folder_item(id, text);
            row->appendRow(item);
            added.append(item);
        } else {
            rename_folder_item(reused.first(), text);
            row->appendRow(reused);
        }
    }
    for (const auto& gone : kept)
        qDeleteAll(gone);
}

} // namespace

class folder_tree_model : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;

    // A folder not filled yet shows an expander, whether or not it has rows.
    bool hasChildren(const QModelIndex& parent) const override
    {
        // The invisible root and rows without an id fall through to the real row count, as does a
        // filled folder, so a filled folder with no children has no expander.
        if (parent.isValid() && !parent.data(nexo_store::folder_id_role).toString().isEmpty() &&
            !parent.data(nexo_store::children_loaded_role).toBool())
            return true;
        return QStandardItemModel::hasChildren(parent);
    }
};

QStandardItemModel* nexo_store::make_tree_model()
{
    return new folder_tree_model(0, 1, this);
}

// Depth-first search that tests start itself and then its descendants; a null start means the
// whole tree. An empty id matches nothing, although rows without an id would compare equal to it.
QStandardItem* nexo_store::find_folder_item(QStandardItem* start, const QString& folder_id) const
{
    if (folder_id.isEmpty())
        return nullptr;
    if (start && id_of(start) == folder_id)
        return start;
    QStandardItem* parent = start ? start : tree_model_->invisibleRootItem();
    for (int row = 0; row < parent->rowCount(); ++row)
        if (QStandardItem* found = find_folder_item(parent->child(row), folder_id))
            return found;
    return nullptr;
}

// Writes the child rows of a folder that already has a row, and does nothing otherwise. A listing
// held for a folder without a row is picked up from listings when the parent creates that row.
void nexo_store::populate_folder_children(const QString& folder_id, const QList<vel::nexo::folder>& folders)
{
    QStandardItem* row = find_folder_item(nullptr, folder_id);
    if (!row)
        return;
    QList<vel::nexo::folder> sorted = folders;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::sort(sorted.begin(), sorted.end(), [&](const vel::nexo::folder& a, const vel::nexo::folder& b) {
        return natural_compare(collator, folder_item_name(a), folder_item_name(b)) < 0;
    });
    const folder_page page = make_folder_page(row, sorted);
    const bool complete = listings.value(folder_id).complete;
    QList<QStandardItem*> added;
    updating_tree = true;
    // Stays true for a rewrite, because rows taken out and put back lose their expansion and
    // selection in a view, and reapply_expansions has to restore them.
    bool changed = true;
    if (is_folder_page_in_place(row, page, complete))
        changed = write_folder_page(row, page, added);
    else
        rewrite_folder_page(row, page, added);
    // Set even when the folder has no children, so that it counts as loaded.
    row->setData(true, children_loaded_role);
    updating_tree = false;
    // New rows whose children are already in listings are filled at once. With root listing A and
    // A listing B, filling root adds A and the nested call adds B.
    for (QStandardItem* item : added) {
        const QString id = id_of(item);
        const auto it = listings.constFind(id);
        if (it != listings.constEnd() && !item->data(children_loaded_role).toBool())
            populate_folder_children(id, it->folders);
    }
    if (changed)
        reapply_expansions();
}

void nexo_store::update_tree_from_listing(const QString& folder_id)
{
    const folder_listing listing = listings.value(folder_id);
    QStandardItem* row = find_folder_item(nullptr, folder_id);
    // The rows are written again when the folder is not marked loaded or its ids differ from the
    // listing. The counts matter because sets drop repeats: rows A, A, B and a listing A, B would
    // give equal sets.
    bool in_place =
        row && row->data(children_loaded_role).toBool() && row->rowCount() == listing.folders.size();
    if (in_place) {
        QSet<QString> rows;
        for (int i = 0; i < row->rowCount(); ++i)
            rows.insert(id_of(row->child(i)));
        QSet<QString> ids;
        for (const vel::nexo::folder& f : listing.folders)
            ids.insert(f.id);
        in_place = rows == ids;
    }
    if (!in_place)
        populate_folder_children(folder_id, listing.folders);
    reapply_expansions();
}

// A parent is announced before its children, so the tree opens from the top down.
void nexo_store::reapply_expansion_at(QStandardItem* row)
{
    if (!row)
        return;
    const QString id = id_of(row);
    if (!id.isEmpty() && open_state().expanded_folders.contains(id))
        emit folder_expand_changed(id, true);
    for (int i = 0; i < row->rowCount(); ++i)
        reapply_expansion_at(row->child(i));
}

// Announces the stored expansions for rows that exist now; an id without a row gets its turn after
// its parent is filled. updating_tree marks the changes as the store's own meanwhile, and
// reselect_open_folder raises it again for itself.
void nexo_store::reapply_expansions()
{
    updating_tree = true;
    for (int i = 0; i < tree_model_->rowCount(); ++i)
        reapply_expansion_at(tree_model_->item(i));
    updating_tree = false;
    reselect_open_folder();
}

void nexo_store::reselect_open_folder()
{
    QStandardItem* item = find_folder_item(nullptr, open_folder_id());
    if (!item)
        return;
    // Skips the selection change when the row is already current; the expansion below is announced
    // either way.
    if (tree_selection_->currentIndex() != item->index()) {
        updating_tree = true;
        tree_selection_->setCurrentIndex(item->index(), QItemSelectionModel::ClearAndSelect);
        updating_tree = false;
    }
    emit folder_expand_changed(open_folder_id(), true);
}

void nexo_store::set_folder_expanded(const QString& folder_id, bool expanded)
{
    if (folder_id.isEmpty())
        return;
    // Checked first because operator[] would create an empty entry for an unknown connection.
    if (dams_.contains(open_connection_id_)) {
        auto& set = dams_[open_connection_id_].expanded_folders;
        const bool was = set.contains(folder_id);
        if (expanded)
            set.insert(folder_id);
        else
            set.remove(folder_id);
        if (was != expanded)
            schedule_browse_state_save();
    }
    emit folder_expand_changed(folder_id, expanded);
}

void nexo_store::load_expanded_folders()
{
    // The loop runs over its own copy, so a read that changes the stored set cannot disturb it.
    // Folders without a row are passed over until their parents have been filled.
    const QSet<QString> expanded = open_state().expanded_folders;
    for (const QString& id : expanded)
        if (is_listing_fetch_needed(id) && find_folder_item(nullptr, id))
            read_folder(id, id == open_folder_id());
}

void nexo_store::clear_folder_tree()
{
    updating_tree = true;
    tree_model_->clear();
    updating_tree = false;
    drop_asset_query(false);
    publish_browse_result(QString(), {}, {}, false, true);
}

// Starts the open connection's tree afresh: the listings and any reveal in progress are dropped,
// and stored folders can show before a reply comes. Call stash_folder_tree first, or listings
// gathered since the last stash are lost.
void nexo_store::rebuild_folder_tree(bool read, bool keep_if_root)
{
    // When the root row is kept, the old rows stay in view while listings start empty, and
    // known_child_folders falls back on the stored folder_tree.
    const bool keep = keep_if_root && find_folder_item(nullptr, root_folder_id);
    listings.clear();
    queued_rereads.clear();
    clear_folder_loading();
    reveal_id_path.clear();
    reveal_name_path.clear();
    drop_folder_last_page();
    ++generation;
    if (!nexo_client || !has_connection(open_connection_id_)) {
        clear_folder_tree();
        return;
    }
    failed_folder_id.clear();
    if (open_folder_id().isEmpty())
        set_open_folder_id(root_folder_id);
    if (!keep) {
        // The fields besides the folders start empty, zero or false, so a seeded listing does not
        // count as complete and cannot cause rows to be removed.
        for (auto it = open_state().folder_tree.cbegin(); it != open_state().folder_tree.cend(); ++it)
            listings.insert(it.key(), folder_listing{it.value(), {}, {}, 0, false, false});
        updating_tree = true;
        tree_model_->clear();
        tree_model_->appendRow(new_folder_item(root_folder_id, tr("Root")));
        updating_tree = false;
        if (listings.contains(root_folder_id))
            populate_folder_children(root_folder_id, listings.value(root_folder_id).folders);
    }
    if (dams_.contains(open_connection_id_))
        dams_[open_connection_id_].expanded_folders.insert(root_folder_id);
    emit folder_expand_changed(root_folder_id, true);
    reapply_expansions();
    if (read) {
        const QString open = open_folder_id();
        // An open folder known by names alone has no id to ask for, so an error is shown instead
        // of a read.
        if (!open.isEmpty() && !is_name_path_id(open))
            read_folder(open, true);
        else
            show_open_folder_error(cloud_error::path_not_available);
    }
    load_expanded_folders();
    schedule_browse_state_save();
}

// Copies the listings into the open connection's stored state, keeping just the child folders of
// each parent. open_connection_id_ must still name the connection the listings came from.
void nexo_store::stash_folder_tree()
{
    if (!dams_.contains(open_connection_id_))
        return;
    auto& entry = dams_[open_connection_id_];
    // save_browse_state skips entries without a provider_id, so it is filled in here; an empty
    // value does not overwrite a known one.
    if (!open_provider_id_.isEmpty())
        entry.provider_id = open_provider_id_;
    // Empty listings say nothing about the folders, so the stored tree is kept and not wiped.
    if (listings.isEmpty())
        return;
    entry.folder_tree.clear();
    for (auto it = listings.cbegin(); it != listings.cend(); ++it)
        entry.folder_tree.insert(it.key(), it->folders);
}

// Walks reveal_id_path down from the root row, finding or adding a row for each level and
// expanding it. The walk may stop when a level must be read first; the path is kept, so another
// call starts again at the root and can get further.
void nexo_store::reveal_open_folder()
{
    if (reveal_id_path.isEmpty()) {
        load_expanded_folders();
        return;
    }
    QStandardItem* parent = find_folder_item(nullptr, root_folder_id);
    if (!parent)
        return;
    for (int i = 0; i < reveal_id_path.size(); ++i) {
        const QString& id = reveal_id_path[i];
        // A level known only by its name is resolved once its parent's children are known.
        if (i > 0 && (id.isEmpty() || is_name_path_id(id)) && !resolve_reveal_step(parent, i))
            return;
        QStandardItem* row = find_or_add_reveal_row(parent, i);
        // A level that gives no row is skipped and parent stays, so the next level is looked for
        // under the same folder.
        if (!row)
            continue;
        const QString row_id = id_of(row);
        if (dams_.contains(open_connection_id_))
            dams_[open_connection_id_].expanded_folders.insert(row_id);
        emit folder_expand_changed(row_id, true);
        parent = row;
    }
    // A folder known only by names becomes the folder found for its last name, so that it is read and shown.
    const QString found = reveal_id_path.last();
    if (is_name_path_id(open_folder_id()) && !found.isEmpty() && !is_name_path_id(found) &&
        find_folder_item(nullptr, found)) {
        set_open_folder_id(found);
        schedule_browse_state_save();
    }
    reselect_open_folder();
    load_expanded_folders();
    const QString open = open_folder_id();
    if (is_listing_fetch_needed(open))
        read_folder(open, true);
    if (is_reveal_path_loaded()) {
        reveal_id_path.clear();
        reveal_name_path.clear();
    }
}

// Puts an id in place of a name in reveal_id_path. With names Root, Photos and no id for step 1,
// it looks for Photos under the root and stores the id found, say 42. False ends the walk: either
// the parent is being read, or no such child is known and an error is shown.
bool nexo_store::resolve_reveal_step(QStandardItem* parent, int index)
{
    const QString parent_id = id_of(parent);
    if (!parent->data(children_loaded_role).toBool()) {
        if (!has_known_children(parent_id)) {
            read_folder(parent_id, parent_id == open_folder_id());
            load_expanded_folders();
            return false;
        }
        populate_folder_children(parent_id, known_child_folders(parent_id));
    }
    const QString child = child_id_named(parent_id, reveal_step_name(index));
    // A listing may itself hold a name-based id, and storing that would leave the step unresolved.
    if (child.isEmpty() || is_name_path_id(child)) {
        show_open_folder_error(cloud_error::path_not_available);
        return false;
    }
    reveal_id_path[index] = child;
    return true;
}

namespace {

QStandardItem* child_item_with_id(QStandardItem* row, const QString& folder_id)
{
    if (!row || folder_id.isEmpty() || is_name_path_id(folder_id))
        return nullptr;
    for (int i = 0; i < row->rowCount(); ++i)
        if (id_of(row->child(i)) == folder_id)
            return row->child(i);
    return nullptr;
}

// Exact, case-sensitive match on the row text. Among rows of the same name the first with a usable
// id wins.
QStandardItem* child_item_named(QStandardItem* row, const QString& name)
{
    if (!row)
        return nullptr;
    for (int i = 0; i < row->rowCount(); ++i) {
        QStandardItem* child = row->child(i);
        const QString id = id_of(child);
        if (child->text() == name && !id.isEmpty() && !is_name_path_id(id))
            return child;
    }
    return nullptr;
}

} // namespace

// Tries the id before the name, and a new row last. Filling the parent from known children comes
// before adding, so that a known folder lands in its sorted place and not at the end.
QStandardItem* nexo_store::find_or_add_reveal_row(QStandardItem* parent, int index)
{
    const QString id = reveal_id_path.value(index);
    const QString name = reveal_step_name(index);
    // The root is not a child of its own row, where the walk begins, so it is looked up in the
    // whole tree.
    if (id == root_folder_id)
        return find_folder_item(nullptr, root_folder_id);
    if (QStandardItem* row = child_item_with_id(parent, id))
        return row;
    const QString parent_id = id_of(parent);
    if (!parent->data(children_loaded_role).toBool() && has_known_children(parent_id)) {
        populate_folder_children(parent_id, known_child_folders(parent_id));
        if (QStandardItem* row = child_item_with_id(parent, id))
            return row;
    }
    if (QStandardItem* row = child_item_named(parent, name)) {
        // The path takes over the id of the row found by name: if it held 7 and the row named
        // Photos has 9, it becomes 9, and is_reveal_path_loaded later checks a row that exists.
        reveal_id_path[index] = id_of(row);
        return row;
    }
    return ensure_folder_item(parent, id, name);
}

// Can add a row ahead of the parent's listing. The parent's loaded flag is not touched, so its
// children are still to be filled, and a complete listing without this folder removes the row
// again.
QStandardItem* nexo_store::ensure_folder_item(QStandardItem* parent, const QString& folder_id,
                                              const QString& name)
{
    if (!parent || folder_id.isEmpty() || is_name_path_id(folder_id))
        return nullptr;
    if (QStandardItem* row = child_item_with_id(parent, folder_id))
        return row;
    // The earlier value is put back, not false, so a call made during a wider update does not end
    // it.
    const bool was_updating = std::exchange(updating_tree, true);
    QStandardItem* row = new_folder_item(folder_id, name.isEmpty() ? folder_id : name);
    parent->appendRow(row);
    updating_tree = was_updating;
    return row;
}

// Needs a real id, a row and the loaded flag at every level, the last included; until then
// reveal_open_folder keeps the path.
bool nexo_store::is_reveal_path_loaded() const
{
    for (const QString& id : reveal_id_path) {
        if (id.isEmpty() || is_name_path_id(id))
            return false;
        const QStandardItem* row = find_folder_item(nullptr, id);
        if (!row || !row->data(children_loaded_role).toBool())
            return false;
    }
    return true;
}

// The name list may be shorter than the id list, and the id then serves as the name. An index past
// both gives an empty string.
QString nexo_store::reveal_step_name(int index) const
{
    return index < reveal_name_path.size() ? reveal_name_path[index] : reveal_id_path.value(index);
}

// Tests for the key, not for a filled list: a folder known to have no children needs no read
// before the reveal goes on.
bool nexo_store::has_known_children(const QString& folder_id) const
{
    return listings.contains(folder_id) || open_state().folder_tree.contains(folder_id);
}

QList<vel::nexo::folder> nexo_store::known_child_folders(const QString& folder_id) const
{
    const auto it = listings.constFind(folder_id);
    if (it != listings.constEnd())
        return it->folders;
    return open_state().folder_tree.value(folder_id);
}

QModelIndex nexo_store::index_for_folder(const QString& folder_id) const
{
    const QStandardItem* item = find_folder_item(nullptr, folder_id);
    return item ? item->index() : QModelIndex();
}

QString nexo_store::folder_id_of(const QModelIndex& index) const
{
    return index.isValid() ? index.data(folder_id_role).toString() : QString();
}

QString nexo_store::tree_placeholder() const
{
    return access_text(access_now());
}

// Searches the current listings before the stored tree, so a current parent outranks a stored one.
// Empty when no known list contains the folder.
QString nexo_store::parent_of_folder(const QString& folder_id) const
{
    for (auto it = listings.cbegin(); it != listings.cend(); ++it)
        for (const vel::nexo::folder& f : it->folders)
            if (f.id == folder_id)
                return it.key();
    const auto& tree = open_state().folder_tree;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        for (const vel::nexo::folder& f : it.value())
            if (f.id == folder_id)
                return it.key();
    return {};
}

// Asks the current listing, then the stored tree, then the rows, which also cover those added by
// ensure_folder_item. The first two can return a name-based id, so resolve_reveal_step checks the
// result.
QString nexo_store::child_id_named(const QString& parent_id, const QString& name) const
{
    auto search = [&](const QList<vel::nexo::folder>& folders) {
        for (const vel::nexo::folder& f : folders)
            if (folder_item_name(f) == name)
                return f.id;
        return QString();
    };
    if (listings.contains(parent_id)) {
        const QString id = search(listings.value(parent_id).folders);
        if (!id.isEmpty())
            return id;
    }
    const QString stored = search(open_state().folder_tree.value(parent_id));
    if (!stored.isEmpty())
        return stored;
    return id_of(child_item_named(find_folder_item(nullptr, parent_id), name));
}
