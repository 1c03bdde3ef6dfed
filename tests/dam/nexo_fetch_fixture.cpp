/*
 * Wires store, fetch and asset bar together over a fake DAM and answers the dialogs they raise.
 * The constructor sets up the connection and the dialog hook; open() then builds the widgets and
 * restores the store, so the bar is null and tile() unusable until open() has run.
 */
#include "nexo_fetch_fixture.h"

#include "vel/ui/message_box.h"

#include <QDialog>
#include <QImage>
#include <QJsonObject>
#include <QMessageBox>
#include <QTest>

namespace bl::test {

nexo_fetch_fixture::nexo_fetch_fixture()
{
    // The listing is read at each request, so assets added to the fake later appear in later
    // replies.
    nexo->on("/assets/folder/*", fake_connector::auth::nexo_and_provider, [this](const recorded_request&) {
        return scripted_reply::json(QJsonObject{{"folders", QJsonArray{}}, {"assets", dam.listing()}});
    });
    add_connection("c1", "archive");
    vel::message_box::scripted_answer = [this](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            boxes << box->windowTitle() + ": " + box->text();
            box->accept();
        } else if (other_dialog) {
            other_dialog(d);
        }
    };
}

nexo_fetch_fixture::~nexo_fetch_fixture()
{
    // The hook is global and captures this fixture, so it must not stay set after it.
    vel::message_box::scripted_answer = nullptr;
    fetch.reset();
    bar.reset();
}

void nexo_fetch_fixture::open(bool until_final)
{
    // The bar's constructor takes the fetch, so the fetch is made first and learns of the bar
    // afterwards through set_bar().
    clock = std::make_unique<main_view_clock>();
    fetch = std::make_unique<nexo_asset_fetch>(client.get(), &store());
    bar = std::make_unique<nexo_file_bar>(&store(), client.get(), fetch.get(), QImage(), QImage());
    fetch->set_main_view_clock(clock.get());
    fetch->set_bar(bar.get());
    QObject::connect(&store(), &nexo_store::log_line, &store(), [this](const QString& l) { log << l; });
    store().set_shown_bar_folder("root");
    restore();
    // On a timeout QTRY_VERIFY records the failure and leaves open() only; the calling test
    // carries on.
    if (until_final)
        QTRY_VERIFY(store().is_shown_listing_final());
    else
        QTRY_VERIFY(!store().shown_assets().isEmpty());
}

widget_thumbnail* nexo_fetch_fixture::tile(const QString& asset_id)
{
    return bar->find_thumb("c1", asset_id);
}

} // namespace bl::test
