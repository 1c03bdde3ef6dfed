/*
 * Runs the demo relay, connector and account inside the test process and drives them with the
 * program's own client classes. Requests return handles whose end is awaited by running the event
 * loop, and the results are then compared with the demo content or with the service's own
 * counters. Most connector tests go through one signed-in client helper, which lists, finds and
 * downloads assets. Pictures are judged by decoding the bytes that were served, and the restart
 * test carries saved state from one set of services to a second.
 */
#include "bl_test_main.h"
#include "demo_account.h"
#include "demo_connector.h"
#include "demo_relay.h"

#include "ai/api_proxy.h"
#include "ai/default_text_model.h"
#include "connector/nexo_client.h"
#include "ai/prompt_visualizer_service.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Both ends of sign_in() use this pair, so the relay knows exactly what the client sends.
const QString token = QStringLiteral("demo-token");
const QString licence = QStringLiteral("demo-licence");

template <class Service> void sign_in(demo_relay& relay, Service& service, const QString& base)
{
    // The relay learns the credentials before the client is set up, so no request can reach it
    // ahead of them.
    relay.service().set_credentials(token, licence);
    service.init(base);
    service.auth_token = token;
    service.auth_id = licence;
}

// Waits for the handle's end; true when it succeeded.
bool succeeded(const QPointer<vel::nexo::handle>& h)
{
    // A call that returned no handle counts as a failed request.
    if (!h)
        return false;
    // The spies see only signals emitted from here on. A handle that had already ended would run
    // into the 20 second limit and count as failed.
    QSignalSpy ok(h.data(), &vel::nexo::handle::succeeded);
    QSignalSpy failed(h.data(), &vel::nexo::handle::failed);
    if (!QTest::qWaitFor([&] { return !ok.isEmpty() || !failed.isEmpty(); }, 20000))
        return false;
    if (!failed.isEmpty())
        qWarning("connector: %s %s", qPrintable(h->error_code), qPrintable(h->error_message));
    return !ok.isEmpty();
}

// Bytes that do not decode give a null image of size 0 by 0, so the callers' size checks fail on
// them.
QImage decoded(const QByteArray& bytes, QByteArray* format = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is detected from the content, as a buffer has no file name to go by. It therefore
    // shows what was really served, whatever MIME type was announced.
    if (format)
        *format = reader.format();
    return reader.read();
}

// The program's connector client signed in to the demo connector with a DAM connection.
struct dam_client
{
    vel::nexo::client client;
    // Stays empty when the client lists no connection for the demo provider.
    QString connection;

    explicit dam_client(demo_connector& demo, const QString& provider_access = QStringLiteral("dam-access"))
    {
        client.init_nexo_session(demo.base_url(), demo.service().access_token, demo.service().refresh_token);
        // The service has to know the provider session before the client presents the same tokens.
        // A caller's own provider_access goes to both sides.
        demo.service().add_provider_session(provider_access, QStringLiteral("dam-refresh"));
        client.init_provider_session(QStringLiteral("demo"), provider_access, QStringLiteral("dam-refresh"),
                                     {});
        for (const auto& c : client.connections())
            if (c.provider_id == QLatin1String("demo"))
                connection = c.id;
    }

    QList<vel::nexo::asset> list(const QString& folder)
    {
        // Asks for the first page of up to 100 assets. A failed request gives an empty list, just
        // as an empty folder does.
        const QPointer<vel::nexo::handle> h = client.browse_folder(connection, folder, 100, 1, {});
        return succeeded(h) ? h->assets : QList<vel::nexo::asset>();
    }

    std::optional<vel::nexo::asset> find(const QString& folder, const QString& name)
    {
        // The listing is a temporary that lives as long as the loop, so the match is returned as a
        // copy. Each call lists the folder anew and thus sees the service's current state.
        for (const vel::nexo::asset& a : list(folder))
            if (a.name == name)
                return a;
        return std::nullopt;
    }

    QByteArray download(const QString& url)
    {
        const QPointer<vel::nexo::handle> h = client.start_download(connection, url);
        // Empty when the request failed or when it succeeded without data.
        return succeeded(h) && h->data ? *h->data : QByteArray();
    }
};

// A 1-bit palette PNG of a grey ramp from black to white, dithered.
QByteArray one_bit_ramp_png(int width, int height)
{
    QImage ramp(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        // Needs a width of at least 2. At width 2400, x = 0 gives 0, x = 1200 gives 255 * 1200 /
        // 2399 = 127 and x = 2399 gives 255.
        const int grey = 255 * x / (width - 1);
        for (int y = 0; y < height; ++y)
            ramp.setPixel(x, y, qRgb(grey, grey, grey));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Dithering turns each shade into a density of black and white dots. Only averaging
    // neighbouring pixels while scaling down brings the grey back, which is what the preview test
    // relies on.
    ramp.convertToFormat(QImage::Format_Mono, Qt::DiffuseDither).save(&buffer, "PNG");
    return png;
}

// How many pixels of the picture's middle column are black or white.
int black_or_white_in_middle(const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        // The margin of 10 at either end also counts pixels that lossy compression moved slightly
        // off pure black or white.
        const int grey = qGray(picture.pixel(picture.width() / 2, y));
        count += grey <= 10 || grey >= 245 ? 1 : 0;
    }
    return count;
}

QString write_png(const QString& path, QColor colour)
{
    // One flat colour, so that any sampled pixel of a scaled copy can stand for the whole picture.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    picture.save(path, "PNG");
    return path;
}

} // namespace

// The demo services as the program meets them: their answers pass the clients' checks, the DAM
// can be browsed, downloaded from, edited and uploaded to, and the state survives a restart.
class test_local_services : public QObject
{
    Q_OBJECT

private slots:
    void visualizer_lists_its_categories()
    {
        demo_relay relay;
        vel::api_proxy::prompt_visualizer_service service;
        // This service is served below /vis, while the text model test uses the relay's bare base
        // URL.
        sign_in(relay, service, relay.base_url() + QStringLiteral("/vis"));
        const QPointer<vel::api_proxy::prompt_visualizer_handle> request = service.get_categories();
        QVERIFY(request);
        QSignalSpy finished(request.data(), &vel::api_proxy::prompt_visualizer_handle::finished);
        QVERIFY(finished.wait(10000));
        QVERIFY2(request->success, qPrintable(request->error_text));
        // The list is optional, so it is checked before it is dereferenced below.
        QVERIFY(request->categories.has_value());
        // The comparison covers the order of the categories as well as their names and ids.
        const QList<QPair<QString, QString>> expected{{"Animals", "idea-fox"}, {"Places", "idea-harbour"}};
        QCOMPARE(*request->categories, expected);
    }

    void text_model_charges_its_price()
    {
        demo_relay relay;
        vel::api_proxy::api_proxy service;
        sign_in(relay, service, relay.base_url());
        // The spy exists before the refresh starts, so the signal cannot be missed. The prompt is
        // sent only after the model list has arrived.
        QSignalSpy loaded(&service, &vel::api_proxy::base_service::available_models_changed);
        service.refresh_model_info();
        QVERIFY(loaded.wait(10000));
        // Read after the model list was loaded, so the difference below holds the cost of the
        // prompt alone.
        const int before = relay.service().token_used;
        const QPointer<vel::api_proxy::handle> request = service.send_prompt(
            QString::fromLatin1(vel::api_proxy::default_text_model_id), QStringLiteral("a fox"));
        QVERIFY(request);
        QSignalSpy finished(request.data(), &vel::api_proxy::handle::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(request->error, vel::api_proxy::no_error);
        QCOMPARE(relay.service().token_used - before, 1);
    }

    // The settings dialog lists models of four providers only; the demo's must be among them.
    void models_belong_to_a_listed_provider()
    {
        const QStringList listed{"google", "openai", "bytedance", "bfl"};
        // Goes through the whole catalogue, and a failure names the id of the model whose vendor
        // is not listed.
        for (const QJsonValue& model : demo_relay::catalogue().value("models").toArray())
            QVERIFY2(listed.contains(model.toObject().value("vendor").toString()),
                     qPrintable(model.toObject().value("id").toString()));
    }

    // A listed asset carries what the tile menu and the fetch use, and its files are real pictures.
    void listed_assets_can_be_opened_in_every_rendition()
    {
        demo_connector demo;
        dam_client dam(demo);
        QVERIFY(!dam.connection.isEmpty());
        // An empty folder id means the root. The page size of 4 is smaller than what the root
        // holds, so the answer must carry a cursor for the next page.
        const QPointer<vel::nexo::handle> root = dam.client.browse_folder(dam.connection, {}, 4, 1, {});
        QVERIFY(succeeded(root));
        QCOMPARE(root->folders.size(), 3);
        QCOMPARE(root->assets.size(), 4);
        QVERIFY(root->cursor.has_value());
        // value(0) gives a default filter when the list is empty, so the comparison fails instead
        // of the index going out of range.
        QCOMPARE(root->search_filters.value(0).name, QStringLiteral("File type"));
        QVERIFY(root->search_filters.value(0).multi_choice);

        const vel::nexo::asset asset = root->assets.first();
        QVERIFY(asset.capabilities.value("canRenameAsset").toBool());
        QVERIFY(asset.capabilities.value("canDeleteAsset").toBool());
        QVERIFY(asset.capabilities.value("canUpdateAsset").toBool());
        QVERIFY(!asset.download_url.isEmpty());
        // The count is checked first because a failed check leaves the test, which keeps at(0) and
        // at(1) below in range.
        QCOMPARE(asset.renditions.size(), 2);
        QByteArray format;
        const QByteArray original = dam.download(asset.download_url);
        // The announced size must match the bytes served exactly, and the announced pixel size
        // must match the decoded picture.
        QCOMPARE(qint64(original.size()), asset.file_size);
        QCOMPARE(decoded(original, &format).size(), QSize(asset.x_size_px, asset.y_size_px));
        QCOMPARE(format, asset.mime_type == "image/png" ? QByteArray("png") : QByteArray("jpeg"));
        // The order of the renditions matters: the first is a PNG of 1200 by 800, the second a
        // JPEG 640 pixels wide.
        QCOMPARE(decoded(dam.download(asset.renditions.at(0).url), &format).size(), QSize(1200, 800));
        QCOMPARE(format, QByteArray("png"));
        QCOMPARE(decoded(dam.download(asset.renditions.at(1).url), &format).width(), 640);
        QCOMPARE(format, QByteArray("jpeg"));
        QCOMPARE(decoded(dam.download(asset.thumbnail_url)).size(), QSize(300, 200));
    }

    void search_finds_names_in_the_folder_and_below()
    {
        demo_connector demo;
        dam_client dam(demo);
        // The upper-case term must match lower-case names. Without a folder the search covers the
        // whole DAM, and the two hits are expected in this order.
        const QPointer<vel::nexo::handle> all =
            dam.client.search(dam.connection, QStringLiteral("LEAV"), {}, {}, 1, {});
        QVERIFY(succeeded(all));
        QStringList names;
        for (const auto& a : all->assets)
            names << a.name;
        QCOMPARE(names, QStringList({"Maple leaves.jpg", "Rain on new leaves.jpg"}));
        // The last argument limits the search to one folder, which leaves one of the two hits.
        const QPointer<vel::nexo::handle> spring =
            dam.client.search(dam.connection, QStringLiteral("leav"), {}, {}, 1, QStringLiteral("spring"));
        QVERIFY(succeeded(spring));
        QCOMPARE(spring->assets.size(), 1);
        // The same browse call with a filter value returns only the matching assets of the folder.
        const QPointer<vel::nexo::handle> png =
            dam.client.browse_folder(dam.connection, QStringLiteral("products"), {}, 1, {"multi$image/png"});
        QVERIFY(succeeded(png));
        QCOMPARE(png->assets.size(), 4);
    }

    void rename_and_delete_change_the_next_listing()
    {
        demo_connector demo;
        dam_client dam(demo);
        const auto teapot = dam.find(QStringLiteral("products"), QStringLiteral("Teapot.jpg"));
        QVERIFY(teapot);
        // The id found before the rename is used for the deletion and the last lookup too, so the
        // rename must not change it.
        const QPointer<vel::nexo::handle> renamed =
            dam.client.rename_asset(dam.connection, teapot->id, "Kettle.jpg");
        QVERIFY(succeeded(renamed));
        QCOMPARE(renamed->asset->name, QStringLiteral("Kettle.jpg"));
        QVERIFY(dam.find(QStringLiteral("products"), QStringLiteral("Kettle.jpg")));
        QVERIFY(!dam.find(QStringLiteral("products"), QStringLiteral("Teapot.jpg")));
        QVERIFY(succeeded(dam.client.delete_asset(dam.connection, teapot->id)));
        QVERIFY(!dam.find(QStringLiteral("products"), QStringLiteral("Kettle.jpg")));
        // A count above zero also shows that the listing itself worked, because a failed one would
        // make the missing names above look like a success.
        QCOMPARE(dam.list(QStringLiteral("products")).size(), 11);
        // The deleted asset must be gone for a direct lookup by id as well, not just from the
        // listing.
        QVERIFY(!succeeded(dam.client.get_asset(dam.connection, teapot->id)));
    }

    // The upload helper of the build tree puts a file in; the next listing shows it with a preview,
    // and a second upload under its id replaces it.
    void the_upload_helper_adds_and_replaces_assets()
    {
        const QString helper = bl::test::binary_dir() + QStringLiteral("/app/nexo-upload");
        if (!QFileInfo(helper).isExecutable())
            QSKIP("The upload helper is not built.");
        QTemporaryDir files;
        demo_connector demo;
        dam_client dam(demo);
        // Runs the helper once; target says whether the file becomes a new asset in a folder or
        // replaces an existing id. True needs an end within 20 seconds and exit code 0.
        // QProcess::waitForFinished() would not do here, as it blocks the loop that has to serve
        // the helper's requests.
        const auto run = [&](const QStringList& target, const QString& file) {
            QProcess process;
            // The helper is given only the root of the server's address, so the path of base_url()
            // is cut off.
            QUrl server(demo.base_url());
            process.start(helper,
                          QStringList{"upload", "--server", server.adjusted(QUrl::RemovePath).toString(),
                                      "--provider", "demo", "--file", file} +
                              target + QStringList{"--type", "image/png"});
            // The tokens go in as JSON on standard input, not as arguments. The provider token
            // must be the one that dam_client registers by default.
            process.write(R"({"nexoToken":")" + demo.service().access_token.toUtf8() +
                          R"(","providerToken":"dam-access"})");
            // Gives the helper the end of its input, so a read up to that end can return.
            process.closeWriteChannel();
            // The service answers from this event loop.
            return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000) &&
                   process.exitCode() == 0;
        };
        // A folder and a name without an id ask for a new asset.
        QVERIFY(run({"--parent", "autumn", "--name", "Green.png"},
                    write_png(files.filePath("g.png"), Qt::green)));
        const auto uploaded = dam.find(QStringLiteral("autumn"), QStringLiteral("Green.png"));
        QVERIFY(uploaded);
        QCOMPARE(uploaded->mime_type, QStringLiteral("image/png"));
        // Green in the thumbnail shows that the preview was made from the uploaded file.
        QCOMPARE(QColor(decoded(dam.download(uploaded->thumbnail_url)).pixel(5, 5)), QColor(Qt::green));

        // The same name with the existing id replaces the content. The new colour tells the two
        // uploads apart.
        QVERIFY(run({"--asset-id", uploaded->id, "--name", "Green.png"},
                    write_png(files.filePath("b.png"), Qt::blue)));
        const auto replaced = dam.find(QStringLiteral("autumn"), QStringLiteral("Green.png"));
        QVERIFY(replaced);
        QCOMPARE(replaced->id, uploaded->id);
        QCOMPARE(replaced->version, uploaded->version + 1);
        // A new URL keeps a cache that goes by URL from showing the old green preview for the
        // replaced asset.
        QVERIFY(replaced->thumbnail_url != uploaded->thumbnail_url);
        QCOMPARE(QColor(decoded(dam.download(replaced->download_url)).pixel(5, 5)), QColor(Qt::blue));
    }

    // The services move to their saved ports after a restart; the browser login that the program
    // opens then still reaches the connector.
    void the_login_page_lies_on_the_connectors_port()
    {
        demo_connector demo;
        // Listening without a port number lets the system choose a free one. The probe must be
        // closed again before the service can take that port.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QVERIFY(demo.service().server().move_to_port(port));

        vel::nexo::client client;
        QSignalSpy redirect(&client, &vel::nexo::client::login_redirect);
        // base_url() is read after the move, so the login starts on the new port; the page it
        // leads to must lie there too.
        const QPointer<vel::nexo::handle> login = client.login_nexo(demo.base_url(), {});
        QVERIFY(login);
        QVERIFY(redirect.wait(10000));
        // The signal's second argument is the address that a browser would open.
        const QUrl page = redirect.first().at(1).toUrl();
        QCOMPARE(page.port(), int(port));
        QNetworkAccessManager browser;
        // Stands in for the user's browser. The login handle is checked only after this page has
        // been fetched.
        QNetworkReply* shown = browser.get(QNetworkRequest(page));
        QVERIFY(QTest::qWaitFor([shown] { return shown->isFinished(); }, 10000));
        QCOMPARE(shown->error(), QNetworkReply::NoError);
        QVERIFY(shown->readAll().contains("Signed in to the demo DAM"));
        delete shown;
        QVERIFY(succeeded(login));
    }

    // An uploaded 1-bit picture keeps its shades of grey in its preview and its small rendition.
    void previews_of_a_one_bit_picture_keep_its_greys()
    {
        QTemporaryDir media;
        // The connector and the demo_dam_media object below work on the same folder, so a picture
        // stored by one can be served by the other.
        demo_connector demo(media.path());
        dam_client dam(demo);
        demo_dam::asset& added = demo.content().add_asset("spring", "Ramp.png", "image/png");
        // Stored directly, without the upload helper. 2400 by 1600 has the preview's proportions,
        // so it shrinks by 8 in both directions to 300 by 200.
        QVERIFY(demo_dam_media(media.path()).store_upload(added, one_bit_ramp_png(2400, 1600)));
        const auto ramp = dam.find(QStringLiteral("spring"), QStringLiteral("Ramp.png"));
        QVERIFY(ramp);
        const QImage preview = decoded(dam.download(ramp->thumbnail_url));
        QCOMPARE(preview.size(), QSize(300, 200));
        const QImage small = decoded(dam.download(ramp->renditions.at(1).url));
        QCOMPARE(small.width(), 640);
        for (const QImage& picture : {preview, small}) {
            // Mid grey down the middle, not dots of black and white.
            const int middle = qGray(picture.pixel(picture.width() / 2, picture.height() / 2));
            QVERIFY2(qAbs(middle - 128) < 40, qPrintable(QString::number(middle)));
            // Picking single source pixels would make nearly the whole column black or white. For
            // the preview, 200 pixels high, fewer than 20 such pixels are allowed.
            QVERIFY2(black_or_white_in_middle(picture) < picture.height() / 10,
                     qPrintable(QString::number(black_or_white_in_middle(picture))));
            // Left must stay darker than right, which an evenly grey or inverted picture would not
            // meet. In the preview these are columns 30 and 270.
            QVERIFY(qGray(picture.pixel(picture.width() / 10, 10)) < qGray(picture.pixel(picture.width() * 9 / 10, 10)));
        }
    }

    // What the services hand out and what the DAM holds come back in the next run.
    void state_survives_a_restart()
    {
        // Declared outside the block below, so the folder with the stored pictures outlives the
        // first set of services.
        QTemporaryDir media;
        QJsonObject connector_state;
        QJsonObject relay_state;
        QJsonObject account_state;
        QString account_token;
        QString uploaded_id;
        {
            demo_connector demo(media.path());
            // A token other than the helper's default, so that it can be known in the second run
            // only through the restored state.
            dam_client dam(demo, QStringLiteral("kept-access"));
            const auto lamb = dam.find(QStringLiteral("spring"), QStringLiteral("Lambs.jpg"));
            QVERIFY(lamb);
            QVERIFY(succeeded(dam.client.rename_asset(dam.connection, lamb->id, "Sheep.jpg")));
            demo_dam::asset& added = demo.content().add_asset("spring", "Kept.png", "image/png");
            // Copied, because the reference points into content that ends with this block.
            uploaded_id = added.id;
            QImage red(8, 8, QImage::Format_RGB32);
            red.fill(Qt::red);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            red.save(&buffer, "PNG");
            QVERIFY(demo_dam_media(media.path()).store_upload(added, png));
            // Taken after the rename and the upload, so both changes are part of what is saved.
            connector_state = demo.state();

            demo_relay relay;
            // A value set by hand, to be recognised after the restore.
            relay.service().token_used = 777;
            relay_state = relay.state();
            demo_account account;
            account_token = account.token();
            account_state = account.state();
        }
        demo_connector demo(media.path());
        QVERIFY(demo.restore(connector_state));
        // dam_client is not used here, since its constructor would register the provider session
        // itself and hide a restore that had lost it.
        vel::nexo::client client;
        client.init_nexo_session(demo.base_url(), demo.service().access_token, demo.service().refresh_token);
        client.init_provider_session(QStringLiteral("demo"), QStringLiteral("kept-access"),
                                     QStringLiteral("dam-refresh"), {});
        // An empty list gives a default connection here, not an index out of range.
        const QString connection = client.connections().value(0).id;
        const QPointer<vel::nexo::handle> spring = client.browse_folder(connection, "spring", {}, 1, {});
        QVERIFY(succeeded(spring));
        QStringList names;
        for (const auto& a : spring->assets)
            names << a.name;
        // Both halves matter: the new name must be there and the old one must not have come back
        // with the built-in content.
        QVERIFY2(names.contains("Sheep.jpg") && !names.contains("Lambs.jpg"), qPrintable(names.join(", ")));
        QVERIFY(names.contains("Kept.png"));
        // The lambda runs at once and looks up the download URL by the id saved in the first run;
        // an id that is not listed gives an empty URL.
        const QPointer<vel::nexo::handle> kept = client.start_download(connection, [&] {
            for (const auto& a : spring->assets)
                if (a.id == uploaded_id)
                    return a.download_url;
            return QString();
        }());
        QVERIFY(succeeded(kept));
        // The red pixel shows that the stored picture itself came back, not just its entry in the
        // listing.
        QCOMPARE(QColor(decoded(kept->data.value_or(QByteArray())).pixel(1, 1)), QColor(Qt::red));

        demo_relay relay;
        QVERIFY(relay.restore(relay_state));
        QCOMPARE(relay.service().token_used, 777);
        demo_account account;
        QVERIFY(account.restore(account_state));
        QCOMPARE(account.token(), account_token);
        // The restored token must also still be accepted together with the account id, beyond
        // being equal to the old one.
        QVERIFY(account.accepts(account_token, demo_account::account_id()));
        // A state that holds nothing but an access token is incomplete and must be refused.
        QVERIFY(!demo.restore(QJsonObject{{"access_token", "x"}}));
    }
};

BL_TEST_MAIN(test_local_services)
#include "test_local_services.moc"
