/*
 * Checks how a name from outside becomes one file name, and whether a path stays within a folder.
 * The first two tables feed safe_path_component names that are empty, special, too long or not
 * valid Unicode, and compare the exact result. The last tests build real folders and links in
 * temporary directories, because path_lies_inside has to follow links and cannot judge by the text
 * alone. The two halves meet in one_component, where each cleaned name must also lie inside a
 * folder it is joined to.
 */
#include "bl_test_main.h"

#include "vel/core/safe_path.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class test_safe_path : public QObject
{
    Q_OBJECT
private slots:
    void one_component_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString cjk = QString(100, QChar(0x6F22)); // 300 UTF-8 bytes
        // 250 bytes with a short extension: the part before it is cut.
        const QString longName = QString(246, 'a') + ".jpg";
        QTest::newRow("empty") << "" << "_";
        QTest::newRow("dot") << "." << "_";
        QTest::newRow("dot dot") << ".." << "_";
        QTest::newRow("slash") << "a/b" << "a_b";
        QTest::newRow("backslash") << "a\\b" << "a_b";
        // Only the slashes are replaced. The dots may stay, because they are harmless once they
        // are no longer a whole component.
        QTest::newRow("climbing") << "../../etc/passwd" << ".._.._etc_passwd";
        // DEL (0x7f) and the C1 control 0x85 count as control characters too, and each one becomes
        // its own underscore.
        QTest::newRow("control characters") << QString("a\nb\tc") + QChar(0x7f) + QChar(0x85) << "a_b_c__";
        QTest::newRow("leading dot kept") << ".hidden" << ".hidden";
        QTest::newRow("leading colon, a resource path to Qt") << ":x.png" << "_x.png";
        QTest::newRow("inner colon kept") << "a:b" << "a:b";
        // The limit is 223 bytes and each character takes 3: 74 of them make 222, and a 75th would
        // make 225.
        QTest::newRow("cjk cut on a character") << cjk << cjk.left(74);
        // The stem gives way to the extension: 219 letters and the 4 bytes of .jpg make 223.
        QTest::newRow("extension kept whole") << longName << QString(219, 'a') + ".jpg";
        // Forty characters after the dot are treated as ordinary text, so the cut falls at the
        // end: 200 + 1 + 22 = 223.
        QTest::newRow("long tail is no extension") << QString(200, 'a') + "." + QString(40, 'b')
                                                   << QString(200, 'a') + "." + QString(22, 'b');
        QTest::newRow("emoji pair kept whole") << QString::fromUtf8("a\xF0\x9F\x98\x80") << QString::fromUtf8("a\xF0\x9F\x98\x80");
        // Half a surrogate pair has no UTF-8 form, so it is replaced like a forbidden character.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << "_x";
        QTest::newRow("ordinary") << "Sunset over Rome.png" << "Sunset over Rome.png";
    }
    void one_component()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString component = vel::safe_path_component(name);
        QCOMPARE(component, expected);
        // Room for what is added later: a number, ".part", a temporary tail.
        QVERIFY(component.toUtf8().size() <= vel::safe_name_max_bytes);
        QVERIFY(vel::is_one_path_component(component));
        QTemporaryDir dir;
        QVERIFY(vel::path_lies_inside(dir.path(), QDir(dir.path()).filePath(component)));
    }

    void limits_and_replacement_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("max_bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own replacement") << "" << "Image" << 255 << "Image";
        // A caller can lower the limit but not raise it: 255 is asked for and 223 still holds.
        QTest::newRow("no limit above the one limit") << QString(300, 'x') << "x" << 255 << QString(223, 'x');
        // The name takes 2 + 3 = 5 bytes; cutting at 4 would split the last character, so it goes
        // entirely.
        QTest::newRow("cut before a wide character") << QString("ab") + QChar(0x6F22) << "x" << 4 << "ab";
        // Cutting to 2 bytes leaves "..", so the test for dot names has to come after the cut.
        QTest::newRow("cut leaves dots") << "..abc" << "x" << 2 << "x";
        // The replacement goes through the same rules, and "_" is the last resort when it fails
        // them.
        QTest::newRow("replacement unsafe itself") << ".." << ".." << 255 << "_";
        QTest::newRow("replacement filtered") << "" << "a/b" << 255 << "a_b";
    }
    void limits_and_replacement()
    {
        QFETCH(QString, name);
        QFETCH(QString, replacement);
        QFETCH(int, max_bytes);
        QFETCH(QString, expected);
        QCOMPARE(vel::safe_path_component(name, replacement, max_bytes), expected);
    }

    void inside_or_not_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("inside");
        QTest::newRow("file") << "a.png" << true;
        QTest::newRow("not yet made, deeper") << "new/sub/a.png" << true;
        QTest::newRow("the folder itself") << "." << false;
        QTest::newRow("climbs out") << "../a.png" << false;
        QTest::newRow("climbs out and back") << "../" + QString("FOLDER") + "/a.png" << true;
        // A plain comparison of the first characters would take folderx for folder.
        QTest::newRow("sibling with the folder as prefix") << "../FOLDERx/a.png" << false;
        QTest::newRow("link out") << "out/a.png" << false;
        // The target does not exist, so the link itself has to be read to see that it points
        // outside.
        QTest::newRow("dangling link out") << "dangling" << false;
        QTest::newRow("link within") << "within/a.png" << true;
    }
    void inside_or_not()
    {
        QFETCH(QString, relative);
        QFETCH(bool, inside);
        QTemporaryDir root;
        QTemporaryDir elsewhere;
        const QString folder = root.filePath("folder");
        QVERIFY(QDir().mkpath(folder + "/sub"));
        QVERIFY(QFile::link(elsewhere.path(), folder + "/out"));
        QVERIFY(QFile::link(elsewhere.filePath("missing.png"), folder + "/dangling"));
        QVERIFY(QFile::link(folder + "/sub", folder + "/within"));
        // FOLDER in a row stands for the name of the folder made above, so ../FOLDERx becomes its
        // sibling ../folderx.
        const QString path = folder + "/" + QString(relative).replace("FOLDER", "folder");
        QCOMPARE(vel::path_lies_inside(folder, path), inside);
    }

    void folder_through_a_link()
    {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath("real")));
        QVERIFY(QFile::link(root.filePath("real"), root.filePath("link")));
        // Both sides have to be resolved before they are compared: here the folder is named
        // through the link and the file directly, and the next check turns that round with a path
        // not made yet.
        QVERIFY(vel::path_lies_inside(root.filePath("link"), root.filePath("real/a.png")));
        QVERIFY(vel::path_lies_inside(root.filePath("real"), root.filePath("link/not/yet/a.png")));
        QVERIFY(!vel::path_lies_inside(QString(), root.filePath("real/a.png")));
    }
};

BL_TEST_GUILESS_MAIN(test_safe_path)
#include "test_safe_path.moc"
