#pragma once

#include "fake_dam_assets.h"
#include "dam/main_view_clock.h"
#include "dam/nexo_asset_fetch.h"
#include "dam/nexo_file_bar.h"
#include "nexo_store_fixture.h"
#include "dam/widget_thumbnail.h"

#include <QStringList>

#include <functional>

class QDialog;

#include <memory>

namespace bl::test {

// A store with connection "c1" open on its root, whose assets come from a fake DAM; an asset bar
// showing them and a fetch wired to both. Boxes are recorded and closed.
struct nexo_fetch_fixture : nexo_store_fixture
{
    nexo_fetch_fixture();
    ~nexo_fetch_fixture();

    // Opens the connection and waits for its listing (for the final one unless told otherwise).
    void open(bool until_final = true);
    // The bar's tile of that asset.
    widget_thumbnail* tile(const QString& asset_id);

    fake_dam_assets dam{*nexo};
    std::unique_ptr<main_view_clock> clock;
    std::unique_ptr<nexo_file_bar> bar;
    std::unique_ptr<nexo_asset_fetch> fetch;
    QStringList boxes; // "title: text"
    // Answers dialogs that are no message box; unanswered ones are closed.
    std::function<void(QDialog*)> other_dialog;
    QStringList log;
};

} // namespace bl::test
