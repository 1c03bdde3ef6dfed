#pragma once

#include "fake_connector.h"
#include "fake_dam_assets.h"
#include "app/main_window.h"

#include <QByteArray>
#include <QSize>
#include <QVariantMap>

#include <memory>

class widget_thumbnail;

namespace bl::test {

// A window that starts signed in to a fake connector, as a profile with a stored connector session
// does: connection "c1" of provider "archive" opens on its root folder, whose assets are those of
// `dam` (add them before start). The window's other services point at a closed port unless
// `stored` names them.
struct connected_window
{
    connected_window();
    ~connected_window();

    // Builds and shows the window; returns once the asset bar shows a tile of every asset.
    MainWindow& start(const QVariantMap& stored = {});
    // The asset bar's tile of the asset; null when it has none.
    widget_thumbnail* cloud_tile(const QString& asset_id) const;
    // A PNG of one colour, as the DAM's bytes of an asset.
    static QByteArray png(QSize size, Qt::GlobalColor colour);

    fake_connector nexo;
    fake_dam_assets dam{nexo};
    QString folder_id = QStringLiteral("root");
    std::unique_ptr<MainWindow> window;
};

} // namespace bl::test
