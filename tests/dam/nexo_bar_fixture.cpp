/*
 * Shows an asset bar over the store fixture and makes assets whose thumbnail addresses lead to the
 * fake server. The assets are plain values: a test has to hand them to the bar before tile_ids()
 * can report them.
 */
#include "nexo_bar_fixture.h"

#include "dam/widget_thumbnail.h"

#include <QTest>

namespace bl::test {

nexo_bar_fixture::nexo_bar_fixture(bool with_store)
{
    f.add_connection("a1", "archive");
    thumbs.install(*f.nexo);
    // Without a store the bar gets null, and f.store() is not called, so no store is made either.
    bar = std::make_unique<nexo_file_bar>(with_store ? &f.store() : nullptr, f.client.get(), nullptr, QImage(),
                                          QImage());
    bar->resize(800, 124);
    bar->show();
    if (!QTest::qWaitForWindowExposed(bar.get()))
        qWarning("The bar was not shown");
}

nexo_bar_fixture::~nexo_bar_fixture()
{
    // The bar was given raw pointers to the store and client inside f, so it goes first.
    bar.reset();
}

vel::nexo::asset nexo_bar_fixture::asset(const QString& id, const QString& name) const
{
    vel::nexo::asset a;
    a.id = id;
    a.name = name;
    a.mime_type = "image/png";
    a.thumbnail_url = fake_dam_thumbnails::url(*f.nexo, id);
    return a;
}

QList<vel::nexo::asset> nexo_bar_fixture::assets(int n, const QString& prefix) const
{
    // The number serves both id and name: assets(2) gives "a0" with "a0.png" and "a1" with
    // "a1.png".
    QList<vel::nexo::asset> list;
    for (int i = 0; i < n; ++i)
        list.append(asset(prefix + QString::number(i), prefix + QString::number(i) + ".png"));
    return list;
}

QStringList nexo_bar_fixture::tile_ids() const
{
    QStringList ids;
    for (const widget_thumbnail* tile : bar->thumbnails())
        ids << tile->origin.asset_id;
    return ids;
}

} // namespace bl::test
