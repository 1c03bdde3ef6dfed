/*
 * Records what the store publishes while it opens the root folder of a fake DAM. open() connects
 * both recorders before the restore, so that results and states from the restore itself are
 * captured.
 */
#include "nexo_listing_fixture.h"

namespace bl::test {

listing_fixture::listing_fixture()
{
    dam.install(*nexo);
    add_connection("a1", "archive");
}

void listing_fixture::open()
{
    QObject::connect(&store(), &nexo_store::browse_result, &store(),
                     [this](const QString&, const QList<vel::nexo::folder>& f, const QList<vel::nexo::asset>& a,
                            bool append, bool complete) { results.append({f.size(), a.size(), append, complete}); });
    QObject::connect(&store(), &nexo_store::status_changed, &store(), [this] {
        // Repeats in a row are dropped: states 1, 1, 2, 1 are kept as 1, 2, 1.
        const int state = store().open_folder_state();
        if (states.isEmpty() || states.last() != state)
            states.append(state);
    });
    store().set_shown_bar_folder("root"); // as the asset bar does when it shows the root
    restore();
}

} // namespace bl::test
