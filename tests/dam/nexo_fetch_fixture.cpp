#include "nexo_fetch_fixture.h"

#include "nexo_asset_identity.h"
#include "vel/ui/message_box.h"

#include <QDialog>
#include <QImage>
#include <QJsonObject>
#include <QMessageBox>
#include <QTest>

namespace bl::test {

nexo_fetch_fixture::nexo_fetch_fixture()
{
    nexo->on("/assets/folder/*", fake_connector::auth::nexo_and_provider, [this](const recorded_request&) {
        return scripted_reply::json(QJsonObject{{"folders", QJsonArray{}}, {"assets", dam.listing()}});
    });
    add_connection("c1", "archive");
    vel::message_box::scripted_answer = [this](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            boxes << box->windowTitle() + ": " + box->text();
            box->accept();
        }
    };
}

nexo_fetch_fixture::~nexo_fetch_fixture()
{
    vel::message_box::scripted_answer = nullptr;
    fetch.reset();
    bar.reset();
}

void nexo_fetch_fixture::open()
{
    clock = std::make_unique<main_view_clock>();
    bar = std::make_unique<nexo_file_bar>(&store(), client.get(), nullptr, QImage(), QImage());
    fetch = std::make_unique<nexo_asset_fetch>(client.get(), &store());
    fetch->set_main_view_clock(clock.get());
    fetch->set_bar(bar.get());
    QObject::connect(&store(), &nexo_store::log_line, &store(), [this](const QString& l) { log << l; });
    store().set_shown_bar_folder("root");
    restore();
    QTRY_VERIFY(store().is_shown_listing_final());
}

widget_thumbnail* nexo_fetch_fixture::tile(const QString& asset_id)
{
    for (const vel::nexo::asset& a : store().open_folder_assets()) {
        if (a.id != asset_id)
            continue;
        auto* t = new widget_thumbnail(a.name, bar.get());
        t->set_entry_kind(widget_thumbnail::cloud);
        t->path.clear();
        t->origin = nexo_asset::origin_from("c1", a);
        fetch->observe_refresh_thumb_created(t);
        return t;
    }
    return nullptr;
}

void nexo_fetch_fixture::follow_listings()
{
    QObject::connect(&store(), &nexo_store::browse_result, bar.get(),
                     [this](const QString& connection, const QList<vel::nexo::folder>&,
                            const QList<vel::nexo::asset>& assets, bool, bool) {
                         for (const vel::nexo::asset& a : assets)
                             if (widget_thumbnail* t = bar->find_thumb(connection, a.id)) {
                                 t->origin = nexo_asset::origin_from(connection, a);
                                 fetch->observe_refresh_thumb_updated(t);
                             }
                     });
}

} // namespace bl::test
