#pragma once

#include "fake_dam_thumbnails.h"
#include "dam/nexo_file_bar.h"
#include "nexo_store_fixture.h"

#include <memory>

namespace bl::test {

// An asset bar over a signed-in store with the connection "a1", shown 800 px wide, its
// thumbnails served by the fake DAM.
struct nexo_bar_fixture
{
    explicit nexo_bar_fixture(bool with_store = true);
    ~nexo_bar_fixture();

    // An asset with a thumbnail on the fake (a nameless one when name is empty).
    vel::nexo::asset asset(const QString& id, const QString& name = QString()) const;
    QList<vel::nexo::asset> assets(int n, const QString& prefix = QStringLiteral("a")) const;
    // The bar's tiles, by asset id.
    QStringList tile_ids() const;

    nexo_store_fixture f;
    fake_dam_thumbnails thumbs;
    std::unique_ptr<nexo_file_bar> bar;
};

} // namespace bl::test
