#pragma once

#include <QObject>
#include <QPointer>

class main_view_clock;
class nexo_file_bar;
class nexo_store;
class widget_thumbnail;

namespace vel::nexo {
class client;
}

// Downloads connector assets for the main view, the project folder and reference slots. A first form
// that is never busy; the transfers come with the asset fetch proper.
class nexo_asset_fetch : public QObject
{
    Q_OBJECT
public:
    nexo_asset_fetch(vel::nexo::client* client, nexo_store* store, QObject* parent = nullptr);
    ~nexo_asset_fetch() override;

    void set_main_view_clock(main_view_clock* clock);
    void set_bar(nexo_file_bar* bar);
    bool is_busy() const { return false; }
    // The bar tells of tiles it made, refreshed from a listing, or dropped.
    void observe_refresh_thumb_created(widget_thumbnail*) {}
    void observe_refresh_thumb_updated(widget_thumbnail*) {}
    void detach_thumb(widget_thumbnail*) {}

private:
    QPointer<vel::nexo::client> client;
    QPointer<nexo_store> store;
    QPointer<main_view_clock> clock;
    QPointer<nexo_file_bar> bar;
};
