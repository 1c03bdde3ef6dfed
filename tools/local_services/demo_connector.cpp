#include "demo_connector.h"

#include "demo_relay.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

QString thumbnail_url(const QString& connector_url, const QString& asset_id)
{
    return connector_url + QStringLiteral("/thumbs/") + QString::fromUtf8(QUrl::toPercentEncoding(asset_id));
}

} // namespace

demo_connector::demo_connector()
{
    connector.server().keep_running();
    uploads.files.keep_running();
    // A day is longer than any demo run; the client refreshes a stale session anyway.
    connector.issue_session(QDateTime::currentDateTimeUtc().addDays(1));
    connector.refreshed_expiry = QDateTime::currentDateTimeUtc().addDays(1);
    connector.add_provider_session(QStringLiteral("demo-dam-access"), QStringLiteral("demo-dam-refresh"));
    connector.on(QStringLiteral("/auth/checkToken"), bl::test::fake_connector::auth::nexo,
                 [](const bl::test::recorded_request&) {
                     return bl::test::scripted_reply::json(
                         QJsonObject{{"user", "Demo User"}, {"account", "Brightloom Demo"}});
                 });
    // The page the browser shows while the program polls; the login completes on the third poll.
    logins.default_plan.pending(2).page(connector.base_url() + QStringLiteral("/demo-login"));
    connector.on(QStringLiteral("/demo-login"), bl::test::fake_connector::auth::none,
                 [](const bl::test::recorded_request&) {
                     return bl::test::scripted_reply::raw(
                         "<html><body><p>Signed in to the demo DAM. You can close this page.</p></body></html>", 200,
                         "text/html; charset=utf-8");
                 });
    // One demo provider whose login completes by itself, with a few folders and a search.
    connector.on(QStringLiteral("/auth/providers"), bl::test::fake_connector::auth::nexo,
                 [](const bl::test::recorded_request&) {
                     const QJsonObject search{{"supportsParentId", true}};
                     return bl::test::scripted_reply::json(QJsonArray{QJsonObject{
                         {"id", "demo"}, {"name", "Demo DAM"}, {"capabilities", QJsonObject{{"assetSearch", search}}}}});
                 });
    dam.folders[QStringLiteral("root")] = {bl::test::folder_names({"Campaigns", "Products", "Archive 2024"}), 14};
    dam.folders[QStringLiteral("id-Campaigns")] = {bl::test::folder_names({"Spring", "Autumn"}), 8};
    dam.folders[QStringLiteral("id-Products")] = {{}, 30};
    dam.folders[QStringLiteral("id-Archive 2024")] = {{}, 3};
    dam.folders[QStringLiteral("id-Spring")] = {{}, 5};
    dam.folders[QStringLiteral("id-Autumn")] = {{}, 2};
    dam.other_hits = 6;
    dam.install(connector);
    // Listings and searches as the DAM answers them, with previews the connector draws.
    connector.on(QStringLiteral("/assets/folder/*"), bl::test::fake_connector::auth::nexo_and_provider,
                 [this](const bl::test::recorded_request& r) { return with_thumbnails(dam.list_folder(r)); });
    connector.on(QStringLiteral("/assets/search"), bl::test::fake_connector::auth::nexo_and_provider,
                 [this](const bl::test::recorded_request& r) { return with_thumbnails(dam.search(r)); });
    connector.on(QStringLiteral("/thumbs/*"), bl::test::fake_connector::auth::none,
                 [](const bl::test::recorded_request& r) {
                     const QString id = QUrl::fromPercentEncoding(r.path().section('/', -1).toUtf8());
                     QByteArray png;
                     QBuffer buffer(&png);
                     buffer.open(QIODevice::WriteOnly);
                     demo_relay::picture_for(id, 300, 200).save(&buffer, "PNG");
                     return bl::test::scripted_reply::raw(png, 200, "image/png");
                 });
}

bl::test::scripted_reply demo_connector::with_thumbnails(bl::test::scripted_reply reply) const
{
    QJsonObject page = QJsonDocument::fromJson(reply.body).object();
    if (reply.status != 200 || !page.value(QStringLiteral("assets")).isArray())
        return reply;
    QJsonArray assets = page.value(QStringLiteral("assets")).toArray();
    for (QJsonValueRef entry : assets) {
        QJsonObject asset = entry.toObject();
        asset.insert(QStringLiteral("thumbnailUrl"),
                     thumbnail_url(connector.base_url(), asset.value(QStringLiteral("id")).toString()));
        entry = asset;
    }
    page.insert(QStringLiteral("assets"), assets);
    reply.body = QJsonDocument(page).toJson(QJsonDocument::Compact);
    return reply;
}
