/*
 * Brings up a main window that is already signed in to a fake connector. The constructor prepares
 * the connector's session, its provider and the replies for the folder listing; start() writes the
 * session as settings, builds the window from them and waits until the asset bar has a tile for
 * each asset in `dam`. Assets therefore have to be in place before start(), and cloud_tile() finds
 * something only after it.
 */
#include "connected_window.h"

#include "stored_sign_in.h"
#include "window_fixture.h"

#include "fake_relay_models.h"

#include "connector/nexo_client.h"
#include "dam/nexo_file_bar.h"
#include "connector/nexo_live_url.h"
#include "connector/nexo_memory_credential_store.h"
#include "connector/nexo_process_credential_store.h"
#include "connector/nexo_session_state.h"
#include "dam/widget_thumbnail.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

namespace bl::test {

namespace {

const QString connection_id = QStringLiteral("c1");
const QString provider_id = QStringLiteral("archive");

// The stored connector session of a profile signed in with connection c1, as settings values.
QVariantMap stored_session(const fake_connector& nexo)
{
    QVariantMap state = signed_in_session_state(nexo);
    // toMap() returns a copy, so the extended map has to be put back under its key afterwards.
    QVariantMap connections = state.value(QStringLiteral("connections")).toMap();
    connections.insert(connection_id,
                       QVariantMap{{"access_token", provider_id + "-access"}, {"provider_id", provider_id}});
    state.insert(QStringLiteral("connections"), connections);
    QSettings settings;
    settings.clear();
    const QString key = vel::nexo::client::default_session_state_settings_key;
    vel::nexo::save_session_state(settings, key, state);
    return {{key, settings.value(key)}};
}

} // namespace

connected_window::connected_window()
{
    // This store is shared by the whole process, so it is set before any window of the fixture
    // exists.
    vel::nexo::set_process_credential_store(std::make_unique<vel::nexo::memory_credential_store>());
    nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));
    // The access token must be the same string that stored_session() writes for connection c1.
    nexo.add_provider_session(provider_id + "-access", provider_id + "-refresh");
    nexo.serve_token_check(QStringLiteral("ada"), QStringLiteral("studio"));
    nexo.on("/auth/providers", fake_connector::auth::nexo, [](const recorded_request&) {
        const QJsonObject capabilities{{"directAccessHelper", "helper"},
                                       {"assetSearch", QJsonObject{{"supportsParentId", true}}}};
        return scripted_reply::json(QJsonArray{
            QJsonObject{{"id", provider_id}, {"name", "Archive"}, {"capabilities", capabilities}}});
    });
    // The listing is read at each request, so assets added after construction are still served.
    nexo.on("/assets/folder/*", fake_connector::auth::nexo_and_provider, [this](const recorded_request&) {
        return scripted_reply::json(QJsonObject{{"folders", QJsonArray{}}, {"assets", dam.listing()}});
    });
}

connected_window::~connected_window()
{
    // The window goes first, while the connector and the assets it talks to still exist.
    window.reset();
}

MainWindow& connected_window::start(const QVariantMap& stored)
{
    QVariantMap values = stored_session(nexo);
    values.insert(QLatin1String(vel::nexo::live_url_settings_key), nexo.base_url());
    // Inserted last, so a caller's value replaces the fixture's own under the same key.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        values.insert(it.key(), it.value());
    window = make_main_window(values);
    window->resize(1400, 900);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("The window was not shown");
    const qsizetype assets = dam.listing().size();
    // A test whose folder lists fewer assets would sit out the whole wait: it fails instead.
    if (!QTest::qWaitFor([&] { return window->dam().file_bar()->thumbnails().size() == assets; }, 10000))
        QTest::qFail(qPrintable(QStringLiteral("The asset bar shows %1 of %2 assets")
                                    .arg(window->dam().file_bar()->thumbnails().size())
                                    .arg(assets)),
                     __FILE__, __LINE__);
    // Also reached when the tiles never came: qFail() records the failure but does not leave this
    // function.
    return *window;
}

// Null before start() as well, when there is no window to ask.
widget_thumbnail* connected_window::cloud_tile(const QString& asset_id) const
{
    return window ? window->dam().file_bar()->find_thumb(connection_id, asset_id) : nullptr;
}

QByteArray connected_window::png(QSize size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return fake_relay_models::png_of(image);
}

} // namespace bl::test
