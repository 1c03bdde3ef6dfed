/*
 * Covers the list of text models offered to the assistant: its order, the entry selected at the
 * start and the price shown for an entry. The inputs are small catalogues and price tables built
 * in memory, so the results depend on nothing but the arguments.
 */
#include "bl_test_main.h"
#include "app/assistant_text_models.h"

using vel::api_proxy::ai_model_info;
using vel::api_proxy::ai_model_type;
using vel::api_proxy::usage_price;

namespace {

ai_model_info model(const QString& name, ai_model_type type = ai_model_type::text)
{
    ai_model_info info;
    info.display_name = name;
    info.model_type = type;
    return info;
}

const QString kDefault = QString::fromLatin1(vel::api_proxy::default_text_model_id);

// Builds entries whose name equals their id, for the tests in which the name plays no part.
QList<assistant_text_models::entry> offered(const QStringList& ids)
{
    QList<assistant_text_models::entry> list;
    for (const QString& id : ids)
        list.append({id, id});
    return list;
}

} // namespace

class test_assistant_text_models : public QObject
{
    Q_OBJECT

private slots:
    void text_models_by_name_ignoring_case()
    {
        vel::api_proxy::model_catalogue catalogue;
        catalogue.insert("a", model("zeta"));
        catalogue.insert("b", model("Alpha"));
        catalogue.insert("c", model("beta"));
        // An image model whose name would sort first, so a missing type filter would show at the
        // head of the list.
        catalogue.insert("d", model("Aardvark", ai_model_type::image));
        const QList<assistant_text_models::entry> expected{{"b", "Alpha"}, {"c", "beta"}, {"a", "zeta"}};
        QCOMPARE(assistant_text_models::sorted(catalogue), expected);
        QVERIFY(assistant_text_models::sorted({}).isEmpty());
    }

    void preselection_data()
    {
        // The default model is considered only when no choice is stored. A stored id that is no
        // longer offered leads to the first entry, even if the default is in the list.
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored id still offered") << QStringList{"m1", "m2"} << true << "m2" << "m2";
        QTest::newRow("stored id gone: first, not the default")
            << QStringList{"m1", kDefault} << true << "gone" << "m1";
        QTest::newRow("no key: the default") << QStringList{"m1", kDefault} << false << "" << kDefault;
        QTest::newRow("no key, no default: first") << QStringList{"m1", "m2"} << false << "" << "m1";
        // The flag decides, not the text: an empty id that is stored matches no entry, so m1 is
        // chosen and not the default.
        QTest::newRow("stored empty value counts as stored") << QStringList{"m1", kDefault} << true << "" << "m1";
        QTest::newRow("nothing offered") << QStringList{} << false << "" << "";
    }
    void preselection()
    {
        QFETCH(QStringList, models);
        QFETCH(bool, stored);
        QFETCH(QString, storedId);
        QFETCH(QString, expected);
        QCOMPARE(assistant_text_models::preselected(offered(models), stored, storedId), expected);
    }

    void prices_default_to_zero()
    {
        QMap<QString, usage_price> table;
        table.insert("m1", usage_price{vel::api_proxy::tokens, vel::api_proxy::static_pricing, 3, 0});
        // A price without an offered model must not appear in the result, while m2, which has no
        // price, is listed with 0.
        table.insert("other", usage_price{vel::api_proxy::tokens, vel::api_proxy::static_pricing, 9, 0});
        const QMap<QString, int> expected{{"m1", 3}, {"m2", 0}};
        QCOMPARE(assistant_text_models::prices(offered({"m1", "m2"}), table), expected);
    }
};

BL_TEST_MAIN(test_assistant_text_models)
#include "test_assistant_text_models.moc"
