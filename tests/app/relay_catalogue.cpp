/*
 * Turns a short list of models into a fake relay's catalogue and gets a window to read it.
 * offer_models() changes only what the relay will answer; the window notices after a sign-in or a
 * further read. window_on_catalogue() does everything in one call, while catalogue_window leaves
 * the sign-in to the test.
 */
#include "relay_catalogue.h"

#include "app/main_window.h"
#include "app/service_urls.h"
#include "window_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

namespace bl::test {

void offer_models(fake_relay_models& models, const QList<offered_model>& list)
{
    QJsonArray entries;
    QJsonArray tables;
    for (const offered_model& m : list) {
        QJsonArray ratios;
        for (const QPoint& r : m.ratios)
            ratios.append(QJsonObject{{"w", r.x()}, {"h", r.y()}});
        // An entry finds its ratios by table name, so both places must build it alike: model "a"
        // uses table "t-a".
        tables.append(QJsonObject{{"name", "t-" + m.id}, {"values", ratios}});
        entries.append(QJsonObject{{"id", m.id},
                                   {"vendor", m.vendor},
                                   {"display_name", m.name},
                                   {"process_version", 1},
                                   {"hidden", false},
                                   {"type", m.type},
                                   {"can_generate", true},
                                   {"can_edit", true},
                                   {"reference_image_limit", m.reference_limit},
                                   {"create_ratios_table", "t-" + m.id}});
    }
    // insert() replaces the earlier list, so models offered before are gone.
    models.catalogue.insert("models", entries);
    models.catalogue.insert("tables", tables);
    models.catalogue.insert("defaults", QJsonObject());
}

bool sign_in_for_catalogue(MainWindow& window)
{
    QSignalSpy loaded(&window.generation().relay(), &vel::api_proxy::base_service::available_models_changed);
    QSignalSpy counted(&window.generation().relay(), &vel::api_proxy::base_service::full_token_info_updated);
    window.set_account_credentials(QStringLiteral("token"), QStringLiteral("licence"));
    // The two signals may come in either order. wait() misses one that has already arrived, for
    // instance the counts during the wait for the models, so each spy is checked for entries
    // first.
    return (!loaded.isEmpty() || loaded.wait(10000)) && (!counted.isEmpty() || counted.wait(10000));
}

bool read_catalogue_again(MainWindow& window)
{
    QSignalSpy loaded(&window.generation().relay(), &vel::api_proxy::base_service::available_models_changed);
    window.generation().relay().refresh_model_info();
    return loaded.wait(10000);
}

std::unique_ptr<MainWindow> window_on_catalogue(const QList<offered_model>& list, QVariantMap stored)
{
    auto* relay = new fake_relay(QStringLiteral("/relay"));
    auto* models = new fake_relay_models(*relay);
    // The models object has no parent, so it is deleted along with the relay.
    QObject::connect(relay, &QObject::destroyed, [models] { delete models; });
    offer_models(*models, list);
    stored.insert(QLatin1String(relay_base_url_key), relay->base_url());
    auto window = make_main_window(stored);
    // From here the window owns the relay, and returning null below frees both.
    relay->setParent(window.get());
    if (!sign_in_for_catalogue(*window))
        return nullptr;
    return window;
}

catalogue_window::catalogue_window(const QList<offered_model>& list, QVariantMap stored)
{
    offer_models(models, list);
    stored.insert(QLatin1String(relay_base_url_key), relay.base_url());
    w = make_main_window(stored);
}

// Defined here because deleting the window needs the complete MainWindow, which the header only
// declares.
catalogue_window::~catalogue_window() = default;

bool catalogue_window::offer(const QList<offered_model>& list)
{
    offer_models(models, list);
    return read_catalogue_again(*w);
}

} // namespace bl::test
