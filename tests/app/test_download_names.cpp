/*
 * Saves the same asset twice into a temporary folder, going from the asset's name to a workspace
 * file name, then to a free numbered path, then to the written file. The data rows use names
 * around and beyond the 255 bytes that common file systems allow.
 */
#include "bl_test_main.h"

#include "prompts/GeneratedImageNames.h"
#include "dam/nexo_asset_identity.h"
#include "app/project_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// DAM assets fetched into the project folder keep names of any length: the
// writer's ".part" file and the numbered name of a second fetch still fit.
class test_download_names : public QObject
{
    Q_OBJECT
private slots:
    void fetchedTwice_data()
    {
        QTest::addColumn<QString>("name");
        // The sizes include the four bytes of ".jpg". With ".part" added, 250 bytes make exactly
        // 255 and 251 make one too many; 300 is too long by itself.
        for (const int bytes : {249, 250, 251, 255, 300})
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(bytes)))
                << QString(bytes - 4, 'a') + QStringLiteral(".jpg");
        // This character takes three bytes in UTF-8, so 94 characters are 274 bytes: a limit
        // counted in characters would let the name through.
        QTest::newRow("wide characters") << QString(90, QChar(0x6F22)) + QStringLiteral(".png");
    }
    void fetchedTwice()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        vel::nexo::asset asset;
        asset.id = QStringLiteral("a1");
        asset.name = name;
        const QString file_name = nexo_asset::workspace_file_name(asset);
        // Any shortening has to come off the base name, not the extension.
        QCOMPARE(QFileInfo(file_name).suffix(), QFileInfo(name).suffix());
        QStringList written;
        // The first file must be on disk before the second path is asked for, or there would be no
        // clash to number around.
        for (int fetch = 0; fetch < 2; ++fetch) {
            const QString target = vel::uniqueNumberedFilePath(folder.path(), file_name);
            QString failed;
            QVERIFY2(project_file_writer::write_bytes_replacing_file(target, "picture", &failed),
                     qPrintable(failed));
            written << target;
        }
        QVERIFY(written[0] != written[1]);
        // Exactly two files also means that no temporary file stayed behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    }
};

BL_TEST_GUILESS_MAIN(test_download_names)
#include "test_download_names.moc"
