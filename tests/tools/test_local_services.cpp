#include "bl_test_main.h"
#include "demo_relay.h"

#include "api_proxy.h"
#include "default_text_model.h"
#include "prompt_visualizer_service.h"

#include <QPointer>
#include <QSignalSpy>

namespace {

const QString token = QStringLiteral("demo-token");
const QString licence = QStringLiteral("demo-licence");

template<class Service>
void sign_in(demo_relay& relay, Service& service, const QString& base)
{
    relay.service().set_credentials(token, licence);
    service.init(base);
    service.auth_token = token;
    service.auth_id = licence;
}

} // namespace

// The demo relay as the program meets it: its answers pass the client's checks.
class test_local_services : public QObject
{
    Q_OBJECT

private slots:
    void visualizer_lists_its_categories()
    {
        demo_relay relay;
        vel::api_proxy::prompt_visualizer_service service;
        sign_in(relay, service, relay.base_url() + QStringLiteral("/vis"));
        const QPointer<vel::api_proxy::prompt_visualizer_handle> request = service.get_categories();
        QVERIFY(request);
        QSignalSpy finished(request.data(), &vel::api_proxy::prompt_visualizer_handle::finished);
        QVERIFY(finished.wait(10000));
        QVERIFY2(request->success, qPrintable(request->error_text));
        QVERIFY(request->categories.has_value());
        const QList<QPair<QString, QString>> expected{{"Animals", "idea-fox"}, {"Places", "idea-harbour"}};
        QCOMPARE(*request->categories, expected);
    }

    void text_model_charges_its_price()
    {
        demo_relay relay;
        vel::api_proxy::api_proxy service;
        sign_in(relay, service, relay.base_url());
        QSignalSpy loaded(&service, &vel::api_proxy::base_service::available_models_changed);
        service.refresh_model_info();
        QVERIFY(loaded.wait(10000));
        const int before = relay.service().token_used;
        const QPointer<vel::api_proxy::handle> request =
            service.send_prompt(QString::fromLatin1(vel::api_proxy::default_text_model_id), QStringLiteral("a fox"));
        QVERIFY(request);
        QSignalSpy finished(request.data(), &vel::api_proxy::handle::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(request->error, vel::api_proxy::no_error);
        QCOMPARE(relay.service().token_used - before, 1);
    }
};

BL_TEST_MAIN(test_local_services)
#include "test_local_services.moc"
