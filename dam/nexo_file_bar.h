#pragma once

#include "nexo_fold_panel.h"

#include <QImage>
#include <QPointer>

class QLabel;
class widget_thumbnail;
class nexo_asset_fetch;
class nexo_store;

namespace vel::nexo {
class client;
}

// The connector asset bar under the view. A first form: its title row and an empty tile strip;
// tiles, breadcrumb and uploads come with the asset bar proper.
class nexo_file_bar : public nexo_fold_panel
{
    Q_OBJECT
public:
    nexo_file_bar(nexo_store* store, vel::nexo::client* client, nexo_asset_fetch* fetch,
                  const QImage& down_arrow, const QImage& up_arrow, QWidget* parent = nullptr);
    ~nexo_file_bar() override;

    // The first tile of the bar showing that asset, or null.
    widget_thumbnail* find_thumb(const QString& connection_id, const QString& asset_id) const;
    // The asset fetch renews a download address.
    void set_connection_refresh(bool on);
    bool is_connection_refresh() const { return connection_refresh; }

signals:
    void toggle_sidebar_requested();
    void thumbnail_open_requested(widget_thumbnail* tile, bool add_to_selection);

protected:
    void apply_collapsed(bool collapsed) override;

private:
    QPointer<nexo_store> store;
    QWidget* strip = nullptr;
    QLabel* title = nullptr;
    bool connection_refresh = false;
};
