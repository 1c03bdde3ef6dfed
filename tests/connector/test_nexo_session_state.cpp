/*
 * Follows a client's session state through saving, loading and restoring. Saving splits it: the
 * tokens go to the process credential store, the rest goes to QSettings as JSON; loading joins the
 * two again into a map for restore_session_state. The store and the settings are shared by the
 * whole process, so init() replaces one and clears the other before each test. Store answers come
 * through callbacks, and the helpers at the top wait for them so that the tests read in sequence.
 * The restore tests mostly build their states by hand and check which ones a client accepts and
 * what it signals.
 */
#include "async_result.h"
#include "bl_test_main.h"
#include "connector/nexo_failing_credential_store.h"
#include "connector/nexo_memory_credential_store.h"
#include "connector/nexo_process_credential_store.h"
#include "connector/nexo_session_state.h"
#include "nexo_test_client.h"
#include "vel/core/settings_save_notice.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

using namespace bl::test;
using vel::nexo::client;

namespace {

// Names both the settings value and the group of store entries that belongs to it. Inside the
// group the connector's tokens are called "nexo" and a connection's tokens go by its id.
const QString key = QStringLiteral("nexo/session_state");

// Builds one token entry. Empty values are left out, as in a saved state, and the expiry is
// written in ISO form, which drops fractions of a second.
QVariantMap session(const QString& access, const QString& refresh = {}, const QDateTime& expiry = {})
{
    QVariantMap map{{"access_token", access}};
    if (!refresh.isEmpty())
        map.insert("refresh_token", refresh);
    if (expiry.isValid())
        map.insert("access_expires_at", expiry.toString(Qt::ISODate));
    return map;
}

// The refresh token is derived from the access token, "a-token" giving "a-token-refresh". An empty
// access token still gets one, "-refresh", so such an entry lacks just the access token.
QVariantMap connection(const QString& access, const QString& provider)
{
    QVariantMap map = session(access, access + "-refresh");
    if (!provider.isEmpty())
        map.insert("provider_id", provider);
    return map;
}

QVariantMap state_v2(const QVariantMap& nexo, const QVariantMap& connections = {})
{
    QVariantMap state{{"__type__", "nexo_session"}, {"version", 2}, {"nexo", nexo}};
    if (!connections.isEmpty())
        state.insert("connections", connections);
    return state;
}

// The store's answers, waited for.
std::optional<vel::nexo::session_tokens> stored(const QString& settings_key, const QString& name)
{
    // The store is looked up anew on each call, because init() and one of the tests replace it.
    return await_result<std::optional<vel::nexo::session_tokens>>([&](QObject* context, auto done) {
        vel::nexo::process_credential_store().read(settings_key, name, context, done);
    });
}

QStringList stored_names(const QString& settings_key)
{
    return await_result<QStringList>([&](QObject* context, auto done) {
        vel::nexo::process_credential_store().session_names(settings_key, context, done);
    });
}

// The answer is false when the tokens could not be stored, even though the settings value is still
// written.
bool save(QSettings& settings, const QString& settings_key, const QVariantMap& state)
{
    return await_result<bool>([&](QObject* context, auto done) {
        vel::nexo::save_session_state(settings, settings_key, state, context, done);
    });
}

QVariantMap load(const QSettings& settings, const QString& settings_key)
{
    return await_result<QVariantMap>([&](QObject* context, auto done) {
        vel::nexo::load_session_state(settings, settings_key, context, done);
    });
}

// Reads the raw file, so the tests see what is really on disk. The sync writes pending changes
// first. An unreadable file gives an empty array, which contains no token either; the save test
// therefore checks for content first.
QByteArray settings_file_bytes(QSettings& settings)
{
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class test_nexo_session_state : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void save_keeps_tokens_out_of_the_settings();
    void cleared_state_leaves_no_entry();
    void load_fills_tokens_back_and_restores();
    void legacy_tokens_move_to_the_store_on_next_save();
    void failed_store_write_keeps_the_token_nowhere();
    void restore_of_the_older_form();
    void restore_skips_connections_without_provider();
    void restore_takes_the_saved_expiry_or_the_tokens_data();
    void restore_takes_the_saved_expiry_or_the_tokens();
    void unusable_states_change_nothing_data();
    void unusable_states_change_nothing();

private:
    std::unique_ptr<fake_connector> nexo;
    std::unique_ptr<client> c;
};

void test_nexo_session_state::init()
{
    // A fresh memory store keeps the tests away from the user's real credentials and from each
    // other's entries.
    vel::nexo::set_process_credential_store(std::make_unique<vel::nexo::memory_credential_store>());
    // QSettings() here and in the tests opens the same application-wide settings, so a value left
    // by one test would be loaded by the next.
    QSettings().clear();
    c.reset();
    nexo = std::make_unique<fake_connector>();
    // Not signed in yet: tests that need a session call sign_in themselves, and the restore tests
    // start from an empty client.
    c = std::make_unique<client>();
}

void test_nexo_session_state::save_keeps_tokens_out_of_the_settings()
{
    sign_in(*c, *nexo);
    const QString id = connect_damsel(*c, *nexo, "https://dam.example");
    QSettings settings;
    QVERIFY(save(settings, key, c->session_state()));

    // The local name hides the helper of the same name, which is why the calls below are written
    // ::stored.
    const QByteArray stored = settings.value(key).toByteArray();
    const QJsonObject object = QJsonDocument::fromJson(stored).object();
    // Parsing and writing back must give the same bytes, so the value is compact JSON with nothing
    // around it. The object sorts its keys, hence the alphabetical lists below.
    QCOMPARE(stored, QJsonDocument(object).toJson(QJsonDocument::Compact));
    QCOMPARE(object.keys(), (QStringList{"__type__", "connections", "nexo", "version"}));
    QCOMPARE(object.value("version").toInt(), 2);
    // Of the connector entry only the expiry stays in the settings; both tokens are taken out.
    QCOMPARE(object.value("nexo").toObject().keys(), QStringList{"access_expires_at"});
    QCOMPARE(object.value("connections").toObject().value(id).toObject().keys(),
             (QStringList{"provider_id", "server_url"}));

    const QByteArray file = settings_file_bytes(settings);
    QVERIFY(!file.isEmpty());
    // Searches the whole file, so a token left under some other key would be found too.
    for (const QString& secret :
         {nexo->access_token, nexo->refresh_token, QString("dam-access"), QString("dam-refresh")})
        QVERIFY2(!file.contains(secret.toUtf8()), qPrintable(secret));

    QCOMPARE(::stored(key, "nexo")->access_token, nexo->access_token);
    QCOMPARE(::stored(key, "nexo")->refresh_token, nexo->refresh_token);
    QCOMPARE(::stored(key, id)->access_token, QStringLiteral("dam-access"));
    QCOMPARE(::stored(key, id)->refresh_token, QStringLiteral("dam-refresh"));
}

void test_nexo_session_state::cleared_state_leaves_no_entry()
{
    sign_in(*c, *nexo);
    connect_damsel(*c, *nexo);
    QSettings settings;
    QVERIFY(save(settings, key, c->session_state()));
    // This key ends with the tested key. Saving the cleared state must match keys in full, or it
    // would remove this entry as well.
    vel::nexo::process_credential_store().write("other/nexo/session_state", "nexo", {"keep", ""});

    QSignalSpy states(c.get(), &client::session_state_changed);
    c->clear_nexo_and_provider_sessions();
    const QVariantMap cleared{{"__type__", "nexo_session"}, {"version", 2}};
    // The state handed out with the signal is what an application would save, so it is the one
    // used here and not a new call of session_state().
    QCOMPARE(states.last().first().toMap(), cleared);
    QVERIFY(save(settings, key, states.last().first().toMap()));
    // Saving a state also removes entries it no longer mentions, here those of the connector and
    // of the damsel connection.
    QVERIFY(stored_names(key).isEmpty());
    QCOMPARE(stored_names("other/nexo/session_state"), QStringList{"nexo"});
    QCOMPARE(settings.value(key).toByteArray(), QByteArray(R"({"__type__":"nexo_session","version":2})"));
}

void test_nexo_session_state::load_fills_tokens_back_and_restores()
{
    sign_in(*c, *nexo);
    const QString id = connect_damsel(*c, *nexo);
    const QVariantMap saved = c->session_state();
    QSettings settings;
    QVERIFY(save(settings, key, saved));

    const QVariantMap loaded = load(settings, key);
    // Compared as JSON, because a value such as the version may come back from the file as another
    // numeric type than the int it was saved from.
    QCOMPARE(QJsonDocument::fromVariant(loaded), QJsonDocument::fromVariant(saved));
    // A second client, so that the tokens can have come only from the loaded map.
    client restored;
    QVERIFY(restored.restore_session_state(loaded));
    QCOMPARE(restored.get_nexo_access_token(), nexo->access_token);
    QCOMPARE(restored.get_connection_access_token(id), QStringLiteral("dam-access"));
    QCOMPARE(restored.get_connection_provider_id(id), QStringLiteral("damsel"));

    // A session whose entry went missing comes back without tokens: the restore refuses it.
    QVERIFY(await_done([](QObject* context, auto done) {
        vel::nexo::process_credential_store().remove(key, "nexo", context, done);
    }));
    // The settings still hold the expiry and the connection, but without a connector token the
    // whole state is refused.
    QVERIFY(!client().restore_session_state(load(settings, key)));
    // An absent value and one holding a JSON array instead of an object both load as an empty map,
    // so the caller needs no separate error path.
    QVERIFY(load(settings, "absent").isEmpty());
    settings.setValue("broken", QByteArray("[1,2]"));
    QVERIFY(load(settings, "broken").isEmpty());
}

void test_nexo_session_state::legacy_tokens_move_to_the_store_on_next_save()
{
    QSettings settings;
    const QString id = "7d1c0c3e-legacy";
    const QVariantMap legacy =
        state_v2(session("legacy-nexo", "legacy-refresh"), {{id, connection("legacy-dam", "damsel")}});
    // Written past save_session_state, so the tokens stand in the settings as plain JSON and the
    // store is empty.
    settings.setValue(key, QJsonDocument::fromVariant(legacy).toJson(QJsonDocument::Compact));

    // Saves on each change, as an application would. A successful restore emits this signal, so
    // the restore itself starts the save that moves the tokens.
    connect(c.get(), &client::session_state_changed, this,
            [&settings](const QVariantMap& state) { vel::nexo::save_session_state(settings, key, state); });
    // The store has no entry yet, so load has to leave the tokens found in the settings in the
    // map.
    QVERIFY(c->restore_session_state(load(settings, key)));
    QCOMPARE(c->get_nexo_access_token(), QStringLiteral("legacy-nexo"));
    QCOMPARE(c->get_connection_access_token(id), QStringLiteral("legacy-dam"));

    // Nothing waits here: the save started by the signal must have rewritten the settings by the
    // time the restore returned.
    const QByteArray file = settings_file_bytes(settings);
    QVERIFY(!file.contains("legacy-nexo") && !file.contains("legacy-refresh") &&
            !file.contains("legacy-dam"));
    QCOMPARE(::stored(key, "nexo")->refresh_token, QStringLiteral("legacy-refresh"));
    QCOMPARE(::stored(key, id)->access_token, QStringLiteral("legacy-dam"));
}

void test_nexo_session_state::failed_store_write_keeps_the_token_nowhere()
{
    // Replaces the memory store from init(), so that each write of a token fails.
    vel::nexo::set_process_credential_store(std::make_unique<vel::nexo::failing_credential_store>());
    sign_in(*c, *nexo);
    QSettings settings;
    QStringList told;
    // The notice remembers that it has been shown. Without the reset, one from earlier in the
    // process could suppress the one expected here.
    vel::settings_save_notice::reset();
    vel::settings_save_notice::set_presenter([&](const QString& title, const QString&) { told << title; });
    // The presenter refers to the local list, so it must be taken away on each way out, including
    // the early return of a failed QVERIFY. Being declared after the list, the guard runs before
    // the list is destroyed.
    const auto restore = qScopeGuard([] { vel::settings_save_notice::set_presenter({}); });
    QVERIFY(!save(settings, key, c->session_state()));
    QVERIFY(!save(settings, key, c->session_state()));
    // The user learns once that the sign-in is not kept.
    QCOMPARE(told, QStringList{"Sign-In Not Saved"});
    const QByteArray stored = settings.value(key).toByteArray();
    // The state is written without its tokens; a failed store must not make the save fall back to
    // putting them into the settings.
    QVERIFY(stored.contains("nexo_session"));
    QVERIFY(!settings_file_bytes(settings).contains(nexo->access_token.toUtf8()));
    // After a restart the user has to sign in again.
    QVERIFY(!client().restore_session_state(load(settings, key)));
}

void test_nexo_session_state::restore_of_the_older_form()
{
    nexo->issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));
    // This connection is not part of the state below, so the restore has to remove it.
    const QString earlier = connect_damsel(*c, *nexo);
    // Version 1 keeps its entries under "providers", keyed by provider and without ids; the
    // restore has to make an id for each.
    const QVariantMap state{{"__type__", "nexo_session"},
                            {"version", 1},
                            {"nexo", session(nexo->access_token)},
                            {"providers", QVariantMap{{"alpha", session("a-1")}, {"beta", session("b-1")}}}};
    QStringList events;
    // Connected only after connect_damsel, so the log holds just what the restore emits.
    connect(c.get(), &client::provider_session_changed, this, [&](const QString& p) { events << p; });
    connect(c.get(), &client::session_state_changed, this, [&] { events << "state"; });
    QVERIFY(c->restore_session_state(state));

    // The new connections come in the order of their random ids.
    QCOMPARE(events.size(), 4);
    QCOMPARE(events.first(), QStringLiteral("damsel"));
    QCOMPARE((QSet<QString>{events[1], events[2]}), (QSet<QString>{"alpha", "beta"}));
    QCOMPARE(events.last(), QStringLiteral("state"));
    QVERIFY(!c->has_connection(earlier));
    const auto rows = c->connections();
    QCOMPARE(rows.size(), 2);
    QSet<QString> providers;
    for (const auto& row : rows) {
        // A UUID without braces: 32 hex digits and 4 hyphens. With braces it would have 38
        // characters.
        QCOMPARE(row.id.size(), 36);
        QVERIFY(!row.id.contains('{'));
        providers << row.provider_id;
    }
    QCOMPARE(providers, (QSet<QString>{"alpha", "beta"}));
    QVERIFY(rows[0].id != rows[1].id);
}

void test_nexo_session_state::restore_skips_connections_without_provider()
{
    nexo->issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));
    // "a" has no provider and "c" no access token, so only "b" is taken. Incomplete connections
    // are skipped and do not make the restore fail.
    QVERIFY(c->restore_session_state(
        state_v2(session(nexo->access_token), {{"a", connection("a-token", "")},
                                               {"b", connection("b-token", "damsel")},
                                               {"c", connection("", "damsel")}})));
    QCOMPARE(c->connections().size(), 1);
    QCOMPARE(c->connections().first().id, QStringLiteral("b"));
}

void test_nexo_session_state::restore_takes_the_saved_expiry_or_the_tokens_data()
{
    QTest::addColumn<int>("saved_in");    // seconds from now; 0: none saved
    QTest::addColumn<int>("expected_in"); // seconds from now of the restored expiry
    QTest::addColumn<bool>("refreshes");  // the first request renews the session first
    // A saved expiry still ahead wins, even though the token itself runs for two hours. Thirty
    // seconds are within the margin for stale tokens, so the first request renews first.
    QTest::newRow("30 s ahead") << 30 << 30 << true;
    QTest::newRow("an hour ahead") << 3600 << 3600 << false;
    // A saved expiry in the past is set aside for the token's own, 7200 seconds ahead, and so no
    // refresh is needed.
    QTest::newRow("passed") << -60 << 7200 << false;
    QTest::newRow("none") << 0 << 7200 << false;
}

void test_nexo_session_state::restore_takes_the_saved_expiry_or_the_tokens()
{
    QFETCH(int, saved_in);
    QFETCH(int, expected_in);
    QFETCH(bool, refreshes);
    add_standard_endpoints(*nexo);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    nexo->issue_session(now.addSecs(7200)); // the token's own "exp"
    nexo->refreshed_expiry = now.addSecs(7200);
    // Zero becomes an invalid date, which session() leaves out of the map.
    const QDateTime saved = saved_in ? now.addSecs(saved_in) : QDateTime();
    // The state holds no connector address, so it has to be set separately before a request can be
    // sent.
    c->set_base_url(nexo->base_url());
    QVERIFY(c->restore_session_state(state_v2(session(nexo->access_token, nexo->refresh_token, saved))));

    const QDateTime expiry = nexo_access::details(*c).nexo_session.access_expires_at;
    // The slack of two seconds covers the fraction lost in the ISO text and in the token's whole
    // seconds.
    QVERIFY2(qAbs(now.addSecs(expected_in).secsTo(expiry)) <= 2, qPrintable(expiry.toString(Qt::ISODate)));
    QPointer<vel::nexo::handle> h = c->check_token();
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    // The request succeeds in each row; the count tells whether a refresh came before it.
    QCOMPARE(nexo->count("/auth/refreshToken"), refreshes ? 1 : 0);
}

void test_nexo_session_state::unusable_states_change_nothing_data()
{
    QTest::addColumn<QVariantMap>("state");
    const QVariantMap nexo_session = session("some-token");
    // This state and the next two are a valid state with one thing altered, so each refusal has a
    // single possible cause.
    QVariantMap foreign = state_v2(nexo_session);
    foreign.insert("__type__", "other_session");
    QVariantMap version3 = state_v2(nexo_session);
    version3.insert("version", 3);
    QVariantMap unversioned = state_v2(nexo_session);
    unversioned.remove("version");
    QTest::newRow("foreign type") << foreign;
    QTest::newRow("version 3") << version3;
    QTest::newRow("no version") << unversioned;
    // The connection is complete, but connections are not restored without a connector token.
    QTest::newRow("no connector token") << state_v2(QVariantMap{}, {{"a", connection("a-token", "damsel")}});
    // The same rule for the older form, with its entry under "providers".
    QTest::newRow("version 1 without connector token") << QVariantMap{
        {"__type__", "nexo_session"}, {"version", 1}, {"providers", QVariantMap{{"x", session("t")}}}};
    QTest::newRow("empty") << QVariantMap{};
}

void test_nexo_session_state::unusable_states_change_nothing()
{
    QFETCH(QVariantMap, state);
    sign_in(*c, *nexo);
    const QString id = connect_damsel(*c, *nexo);
    // Taken from a client with a session and a connection, so that a restore which clears first
    // and checks afterwards would be noticed.
    const QVariantMap before = c->session_state();
    QSignalSpy nexo_changes(c.get(), &client::nexo_session_changed);
    QSignalSpy provider_changes(c.get(), &client::provider_session_changed);
    QSignalSpy states(c.get(), &client::session_state_changed);
    QVERIFY(!c->restore_session_state(state));
    QCOMPARE(c->session_state(), before);
    // Sizes cannot be negative, so a sum of 0 means that none of the three signals was emitted. A
    // refused state must be turned down before anything is touched, or listeners would save or
    // react to a change that did not happen.
    QCOMPARE(nexo_changes.size() + provider_changes.size() + states.size(), 0);
}

BL_TEST_GUILESS_MAIN(test_nexo_session_state)
#include "test_nexo_session_state.moc"

