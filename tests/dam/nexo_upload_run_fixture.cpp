#include "nexo_upload_run_fixture.h"

#include "nexo_asset_upload.h"
#include "nexo_upload.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

namespace bl::test {

nexo_upload_run_fixture::nexo_upload_run_fixture()
{
    nexo->on("/system/providerInfo", fake_connector::auth::nexo_and_provider,
             [](const recorded_request&) { return scripted_reply::json(QJsonObject{{"name", "Archive"}}); });
    nexo_upload::set_helper_path_for_tests(helper.path());
}

nexo_upload_run_fixture::~nexo_upload_run_fixture()
{
    nexo_upload::set_helper_path_for_tests(QString());
}

QString nexo_upload_run_fixture::make_file(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(files.path()).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

void nexo_upload_run_fixture::upload(const QString& path)
{
    // In the bar's window, as the project bar's tiles are in the main window.
    auto* tile = new widget_thumbnail(path, bar.get());
    tile->path = path;
    uploader().upload_file(tile);
}

nexo_asset_upload& nexo_upload_run_fixture::uploader() const
{
    return *bar->asset_upload();
}

bool nexo_upload_run_fixture::busy() const
{
    return uploader().is_busy();
}

QList<widget_thumbnail*> nexo_upload_run_fixture::upload_tiles() const
{
    QList<widget_thumbnail*> tiles;
    for (widget_thumbnail* tile : bar->findChildren<widget_thumbnail*>())
        if (tile->kind == widget_thumbnail::upload && !tile->isHidden())
            tiles << tile;
    return tiles;
}

QStringList nexo_upload_run_fixture::log_with(const QString& text) const
{
    QStringList lines;
    for (const QString& line : log)
        if (line.contains(text))
            lines << line;
    return lines;
}

} // namespace bl::test
