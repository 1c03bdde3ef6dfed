// The folder tree and the open folder in their first form: the root row of the
// open connection, the stored folder lists kept, no folder read yet.
#include "nexo_store.h"

#include "nexo_client.h"

#include <QStandardItem>

QStandardItem* nexo_store::find_folder_item(QStandardItem* parent, const QString& folder_id) const
{
    if (folder_id.isEmpty())
        return nullptr;
    QStandardItem* root = parent ? parent : tree_model->invisibleRootItem();
    for (int row = 0; row < root->rowCount(); ++row) {
        QStandardItem* child = root->child(row);
        if (child->data(folder_id_role).toString() == folder_id)
            return child;
        if (QStandardItem* found = find_folder_item(child, folder_id))
            return found;
    }
    return nullptr;
}

void nexo_store::clear_folder_tree()
{
    updating_tree = true;
    tree_model->clear();
    updating_tree = false;
    drop_asset_query(false);
    publish_browse_result(QString(), {}, {}, false, true);
}

void nexo_store::rebuild_folder_tree(bool, bool keep_if_root)
{
    const bool keep = keep_if_root && find_folder_item(nullptr, root_folder_id);
    if (!nexo_client || !has_connection(open_connection_id)) {
        clear_folder_tree();
        return;
    }
    if (open_folder.isEmpty())
        open_folder = root_folder_id;
    if (!keep) {
        updating_tree = true;
        tree_model->clear();
        auto* root = new QStandardItem(tr("Root"));
        root->setData(root_folder_id, folder_id_role);
        root->setData(false, children_loaded_role);
        root->setEditable(false);
        tree_model->appendRow(root);
        updating_tree = false;
    }
    if (dams.contains(open_connection_id))
        dams[open_connection_id].expanded_folders.insert(root_folder_id);
    emit folder_expand_changed(root_folder_id, true);
    schedule_browse_state_save();
}

void nexo_store::stash_folder_tree()
{
    if (!dams.contains(open_connection_id))
        return;
    if (!open_provider_id.isEmpty())
        dams[open_connection_id].provider_id = open_provider_id;
}

void nexo_store::select_folder(const QString& folder_id, const QStringList&, const QString&)
{
    if (folder_id.isEmpty() || folder_id == open_folder)
        return;
    if (refused_by_guard())
        return;
    open_folder = folder_id;
    if (dams.contains(open_connection_id))
        dams[open_connection_id].last_folder_id = folder_id;
    schedule_browse_state_save();
}

void nexo_store::announce_folder_state()
{
    emit status_changed();
}

void nexo_store::publish_browse_result(const QString& connection_id, const QList<vel::nexo::folder>& folders,
                                       const QList<vel::nexo::asset>& assets, bool append,
                                       bool listing_complete)
{
    emit browse_result(connection_id, folders, assets, append, listing_complete);
    finish_pending_recent_folder_if_shown();
}

void nexo_store::drop_asset_query(bool) {}

QString nexo_store::parent_of_folder(const QString& folder_id) const
{
    const auto tree = dams.value(open_connection_id).folder_tree;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        for (const vel::nexo::folder& f : it.value())
            if (f.id == folder_id)
                return it.key();
    return {};
}

QString nexo_store::child_id_named(const QString& parent_id, const QString& name) const
{
    for (const vel::nexo::folder& f : dams.value(open_connection_id).folder_tree.value(parent_id))
        if ((f.name.isEmpty() ? f.id : f.name) == name)
            return f.id;
    return {};
}
