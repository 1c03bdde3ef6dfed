/*
 * Checks the plain conversions between a vel::nexo::asset and the thumbnail_origin kept by a tile,
 * and the choice of a file name for a downloaded asset. origin_from() filters the renditions and
 * asset_from() turns an origin back into an asset with fewer fields. workspace_file_name() cleans
 * the asset's name, falls back to its id and then to a fixed name, and keeps the result within a
 * byte limit. No server or window is involved.
 */
#include "dam/nexo_asset_identity.h"

#include "vel/core/safe_path.h"

#include <QTest>

class test_nexo_asset_identity : public QObject
{
    Q_OBJECT
private slots:
    void origin_keeps_usable_renditions_in_order();
    void asset_from_origin_gives_back_identity_only();
    void workspace_file_name_data();
    void workspace_file_name();
    void long_name_keeps_extension();
};

void test_nexo_asset_identity::origin_keeps_usable_renditions_in_order()
{
    vel::nexo::asset a;
    a.id = QStringLiteral("A1");
    // Three of the five must be dropped: r2 for its set fifth field, r3 for its missing URL and
    // the fourth for its missing id. That leaves r1 and r5 in their original order.
    a.renditions = {{QStringLiteral("r1"), QStringLiteral("Big"), QStringLiteral("jpg"), QStringLiteral("u1")},
                    {QStringLiteral("r2"), QStringLiteral("Off"), QStringLiteral("png"), QStringLiteral("u2"), true},
                    {QStringLiteral("r3"), QStringLiteral("NoUrl"), QStringLiteral("tif"), QString()},
                    {QString(), QStringLiteral("NoId"), QStringLiteral("tif"), QStringLiteral("u4")},
                    {QStringLiteral("r5"), QStringLiteral("Small"), QStringLiteral("webp"), QStringLiteral("u5")}};
    const thumbnail_origin o = nexo_asset::origin_from(QStringLiteral("c1"), a);
    QCOMPARE(o.connection_id, QStringLiteral("c1"));
    QCOMPARE(o.renditions.size(), 2);
    QCOMPARE(o.renditions.at(0),
             (thumbnail_origin::rendition_entry{QStringLiteral("r1"), QStringLiteral("Big"), QStringLiteral("jpg"),
                                                QStringLiteral("u1")}));
    QCOMPARE(o.renditions.at(1).id, QStringLiteral("r5"));
}

void test_nexo_asset_identity::asset_from_origin_gives_back_identity_only()
{
    vel::nexo::asset a;
    a.id = QStringLiteral("id7");
    a.name = QStringLiteral("cat.jpg");
    a.mime_type = QStringLiteral("image/jpeg");
    a.thumbnail_url = QStringLiteral("http://h/t");
    a.download_url = QStringLiteral("http://h/d");
    // Not a whole number of seconds, so a conversion that lost the milliseconds would be noticed.
    a.modified = 1700000000123;
    a.version = 4;
    a.parent_path = QStringLiteral("/Photos");
    a.file_size = 99;
    a.renditions = {{QStringLiteral("r1"), QStringLiteral("Big"), QStringLiteral("jpg"), QStringLiteral("u1")}};
    a.capabilities.insert(QStringLiteral("canDelete"), true);

    const vel::nexo::asset back = nexo_asset::asset_from(nexo_asset::origin_from(QStringLiteral("c"), a));
    QCOMPARE(back.id, a.id);
    QCOMPARE(back.name, a.name);
    QCOMPARE(back.mime_type, a.mime_type);
    QCOMPARE(back.thumbnail_url, a.thumbnail_url);
    QCOMPARE(back.download_url, a.download_url);
    QCOMPARE(back.modified, a.modified);
    QCOMPARE(back.version, a.version);
    // An origin does not carry these four fields back, so they return at their defaults although
    // all were set above. Code that needs them must not rely on an asset rebuilt from an origin.
    QVERIFY(back.parent_path.isEmpty());
    QCOMPARE(back.file_size, 0);
    QVERIFY(back.renditions.isEmpty());
    QVERIFY(back.capabilities.isEmpty());
}

void test_nexo_asset_identity::workspace_file_name_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    // Both kinds of slash are replaced one for one, so the name holds on either platform style and
    // keeps its length.
    QTest::newRow("slashes") << QStringLiteral("a/b\\c.jpg") << QStringLiteral("x") << QStringLiteral("a_b_c.jpg");
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc.png") << QStringLiteral("x")
                                        << QStringLiteral("a_b_c.png");
    // The id is cleaned in the same way as a name when it stands in for one: "id/9" becomes
    // "id_9".
    QTest::newRow("no name: id") << QString() << QStringLiteral("id/9") << QStringLiteral("id_9");
    QTest::newRow("dot dot: id") << QStringLiteral("..") << QStringLiteral("id9") << QStringLiteral("id9");
    QTest::newRow("dot: id") << QStringLiteral(".") << QStringLiteral("id9") << QStringLiteral("id9");
    QTest::newRow("nothing") << QString() << QString() << QStringLiteral("nexo_download");
    // "." and ".." name folders, not files, so they count as no name at all. When the id is
    // unusable too, the fixed name is what remains.
    QTest::newRow("dot dot twice") << QStringLiteral("..") << QStringLiteral("..") << QStringLiteral("nexo_download");
}

void test_nexo_asset_identity::workspace_file_name()
{
    QFETCH(QString, name);
    QFETCH(QString, id);
    QFETCH(QString, expected);
    vel::nexo::asset a;
    a.name = name;
    a.id = id;
    QCOMPARE(nexo_asset::workspace_file_name(a), expected);
}

void test_nexo_asset_identity::long_name_keeps_extension()
{
    vel::nexo::asset a;
    // 296 letters of two bytes and five bytes for ".jpeg" make 597 bytes, so a limit counted in
    // characters would give a different result from one counted in bytes.
    a.name = QString(296, QChar(0x00e9)) + QStringLiteral(".jpeg"); // two UTF-8 bytes each
    const QString name = nexo_asset::workspace_file_name(a);
    // Within the safe-name limit, so that a numbered name and ".part" still fit.
    QVERIFY(name.toUtf8().size() <= vel::safe_name_max_bytes);
    // Cutting between two-byte letters can leave at most one byte of the limit unused. A shorter
    // result would mean that more was cut than necessary.
    QVERIFY(name.toUtf8().size() >= vel::safe_name_max_bytes - 1);
    QVERIFY(name.endsWith(QStringLiteral(".jpeg")));
    QVERIFY(name.startsWith(QChar(0x00e9)));
}

// The conversions need no widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(test_nexo_asset_identity)
#include "test_nexo_asset_identity.moc"
