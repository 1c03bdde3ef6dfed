/*
 * Starts uploads from local tiles and reads back the signs of a run: the busy state, the bar's
 * upload tiles and the store's log. It works on the bar and uploader that open() sets up, so
 * open() comes first.
 */
#include "nexo_upload_run_fixture.h"

#include <QJsonObject>

namespace bl::test {

nexo_upload_run_fixture::nexo_upload_run_fixture()
{
    nexo->on("/system/providerInfo", fake_connector::auth::nexo_and_provider,
             [](const recorded_request&) { return scripted_reply::json(QJsonObject{{"name", "Archive"}}); });
}

void nexo_upload_run_fixture::upload(const QString& path)
{
    // In the bar's window, as the project bar's tiles are in the main window.
    auto* tile = new widget_thumbnail(path, bar.get());
    tile->path = path;
    uploader().upload_file(tile);
}

bool nexo_upload_run_fixture::busy()
{
    return uploader().is_busy();
}

QList<widget_thumbnail*> nexo_upload_run_fixture::upload_tiles() const
{
    QList<widget_thumbnail*> tiles;
    // The search covers the bar's whole subtree, including the tiles that upload() parents to it,
    // so kind and hidden state must filter the result.
    for (widget_thumbnail* tile : bar->findChildren<widget_thumbnail*>())
        if (tile->kind == widget_thumbnail::upload && !tile->isHidden())
            tiles << tile;
    return tiles;
}

QStringList nexo_upload_run_fixture::log_with(const QString& text) const
{
    QStringList lines;
    // The match is case-sensitive, and the log starts filling in open().
    for (const QString& line : log)
        if (line.contains(text))
            lines << line;
    return lines;
}

} // namespace bl::test
