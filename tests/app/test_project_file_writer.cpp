/*
 * Checks that replacing a file on disk leaves either the complete old content or the complete new
 * content, and that folder lookup, listing order and the choice of a new file follow fixed rules.
 * The write tests watch one sequence: bytes go to a .part file beside the target, an optional
 * prepare step edits it, and one rename puts it in place. Hooks, special disks and a killed child
 * process break that sequence at different points. The slots share one temporary folder, which
 * init() empties before each run, so nothing carries over from one row to the next.
 */
#include "bl_test_main.h"
#include "test_files.h"

#include "file_size_limit.h"
#include "app/project_file_writer.h"
#include "scratch_filesystem.h"
#include "app/thumbnail_listing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

using namespace project_file_writer;

namespace {

QByteArray read(const QString& path)
{
    return bl::test::file_bytes(path, "<missing>");
}

// QVERIFY returns from its function on failure, which is why this helper returns void. The file is
// closed when f goes out of scope, so its bytes are on disk before the caller continues.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Records every rename and fails the given one (1-based; 0 fails none).
struct rename_seam
{
    int fail_at = 0;
    QStringList calls;

    // The returned function holds a pointer to this object, so the seam must outlive the write
    // that uses it.
    rename_function function()
    {
        return [this](const QString& from, const QString& to) {
            calls << QFileInfo(from).fileName() + " -> " + QFileInfo(to).fileName();
            // The call is recorded before the comparison, so the first rename has size 1, and a
            // fail_at of 0 can match no call.
            if (calls.size() == fail_at) {
                // The writer reports errno to its caller, so a simulated failure has to set it
                // just as a real rename would.
                errno = EXDEV;
                return false;
            }
            // std::rename replaces an existing target in one step on POSIX, whereas QFile::rename
            // refuses to overwrite.
            return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
        };
    }
};

// The path is made up and no file is needed; the rating rows use the same /p/name.jpg form as
// their keys.
thumbnail_listing::entry file(const QString& name, QDateTime birth, QDateTime change, QDateTime modified = {})
{
    return {"/p/" + name + ".jpg", name, birth, change, modified};
}

// Only the distance between two times matters to the sorting; the base is an arbitrary fixed
// moment.
QDateTime at(int seconds)
{
    return QDateTime::fromSecsSinceEpoch(1700000000 + seconds);
}

QStringList names(const QList<thumbnail_listing::entry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.base_name;
    return out;
}

} // namespace

using entries = QList<thumbnail_listing::entry>;
using ratings = QMap<QString, int>;
// Qt Test columns need registered types. The aliases are required here because the comma in
// QMap<QString, int> would split the macro's argument.
Q_DECLARE_METATYPE(entries)
Q_DECLARE_METATYPE(ratings)

class test_project_file_writer : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Target path shared by the write tests; init() sets it before each run.
    QString p;

    // Hidden and system entries are included so that a leftover file of any kind shows up in the
    // comparisons.
    QStringList all_entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
    }

private slots:
    void init()
    {
        // This check must come before the removal: an invalid temporary folder has an empty path,
        // which QDir takes as the current directory.
        QVERIFY(dir.isValid());
        QDir(dir.path()).removeRecursively();
        // The recursive removal deletes the folder itself as well, so it is made again under the
        // same path.
        QDir().mkpath(dir.path());
        p = dir.filePath("result.jpeg");
    }

    void replaces_in_one_rename()
    {
        write(p, "current");
        write(p + ".old", "older"); // a backup an earlier version left stays as it is
        // A new file under the common umask 022 would be readable by others too, so these
        // permissions survive only if the writer copies them from the old file.
        QVERIFY(QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        rename_seam seam;
        // The old text must be gone afterwards: success clears the output instead of leaving it
        // alone.
        QString failed = "stale";
        QVERIFY(write_bytes_replacing_file(p, "new bytes", &failed, {{}, seam.function()}));
        QVERIFY(failed.isEmpty());
        // A single rename means the current file is not moved aside first, so there is no moment
        // at which the name is missing.
        QCOMPARE(seam.calls, QStringList({"result.jpeg.part -> result.jpeg"}));
        QCOMPARE(read(p), "new bytes");
        // Qt also reports the current user's rights as separate User flags; they are masked out so
        // that only owner, group and others are compared.
        QCOMPARE(QFile::permissions(p) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(all_entries(), QStringList({"result.jpeg", "result.jpeg.old"}));
    }

    void new_path_gets_one_rename()
    {
        rename_seam seam;
        QVERIFY(write_bytes_replacing_file(p, "new bytes", nullptr, {{}, seam.function()}));
        QCOMPARE(seam.calls, QStringList({"result.jpeg.part -> result.jpeg"}));
        QCOMPARE(read(p), "new bytes");
        QCOMPARE(all_entries(), QStringList({"result.jpeg"}));
    }

    // Tags go into the part file: the final name never shows a file without them.
    void prepare_finishes_the_part_before_it_is_named()
    {
        write(p, "current");
        QStringList seen;
        // Records the name and content of the part file and the content of the target at the
        // moment of the call. That shows the bytes are already written while the old file is still
        // in place.
        const prepare_function prepare = [&](const QString& part) {
            seen << QFileInfo(part).fileName() << read(part) << read(p);
            QFile file(part);
            // The return value decides whether the write goes on; 7 is the length of the appended
            // text with its leading space.
            return file.open(QIODevice::Append) && file.write(" tagged") == 7;
        };
        QVERIFY(write_bytes_replacing_file(p, "new", nullptr, {prepare, {}}));
        QCOMPARE(seen, QStringList({"result.jpeg.part", "new", "current"}));
        QCOMPARE(read(p), "new tagged");
        QCOMPARE(all_entries(), QStringList({"result.jpeg"}));
    }

    void fails_at_once_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("spaces") << "   " << QByteArray("x");
        QTest::newRow("empty path") << "" << QByteArray("x");
        QTest::newRow("no bytes") << "result.jpeg" << QByteArray();
    }
    void fails_at_once()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        // The data slot runs before init() has set p when this test is started alone, so the row
        // carries the bare name and the full path is filled in here.
        if (path == "result.jpeg")
            path = p;
        write(p, "current");
        QString failed;
        QVERIFY(!write_bytes_replacing_file(path, bytes, &failed));
        // Input rejected up front is reported under the path as given; the failures in later steps
        // name the .part file instead.
        QCOMPARE(failed, path);
        QCOMPARE(read(p), "current");
        QVERIFY(!QFile::exists(path + ".part"));
    }

    void unwritable_part_file_is_named()
    {
        write(p, "current");
        QVERIFY(QDir().mkdir(p + ".part")); // cannot be opened as a file, not even by root
        QString failed;
        int error = 0;
        QVERIFY(!write_bytes_replacing_file(p, "new", &failed, {}, &error));
        QCOMPARE(failed, p + ".part");
        QCOMPARE(error, EISDIR);
        QCOMPARE(read(p), "current");
    }

    // A seam that fails each later step in turn: the old file stays whole and
    // no part file is left, and the caller learns which file and why.
    void failing_step_keeps_the_old_file_data()
    {
        QTest::addColumn<bool>("fail_prepare");
        QTest::newRow("prepare fails") << true;
        QTest::newRow("rename fails") << false;
    }
    void failing_step_keeps_the_old_file()
    {
        QFETCH(bool, fail_prepare);
        write(p, "current");
        rename_seam seam;
        seam.fail_at = 1;
        // errno is set in both rows, even when prepare succeeds. In the rename row the reported
        // error must therefore be EXDEV from the step that failed, not the ENOSPC left over from
        // here.
        const prepare_function prepare = [&](const QString&) {
            errno = ENOSPC;
            return !fail_prepare;
        };
        QString failed;
        int error = 0;
        QVERIFY(!write_bytes_replacing_file(p, "new", &failed, {prepare, seam.function()}, &error));
        QCOMPARE(failed, p + ".part");
        QCOMPARE(error, fail_prepare ? ENOSPC : EXDEV);
        // A failed prepare must end the write before any rename is tried.
        QCOMPARE(seam.calls.size(), fail_prepare ? 0 : 1);
        QCOMPARE(read(p), "current");
        QCOMPARE(all_entries(), QStringList({"result.jpeg"}));
    }

    void full_or_read_only_disk_keeps_the_old_file_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<int>("error");
        QTest::newRow("full tmpfs") << "full" << ENOSPC;
        QTest::newRow("read-only tmpfs") << "read-only" << EROFS;
        // Without root: the same short write through the process's file size limit.
        QTest::newRow("file size limit") << "limit" << EFBIG;
    }
    void full_or_read_only_disk_keeps_the_old_file()
    {
        QFETCH(QString, disk);
        QFETCH(int, error);
        bl::test::scratch_filesystem scratch(256 * 1024);
        QString target = p;
        if (disk != "limit") {
            // Mounting may not be possible on this machine; the skip affects only the current row,
            // and the size limit row still runs.
            if (!scratch.available())
                QSKIP(qPrintable(scratch.reason()));
            target = scratch.file_path("result.jpeg");
        }
        // The old file must be written before the disk is filled or made read-only, or this setup
        // step would itself fail.
        write(target, "current");
        const QByteArray bytes(128 * 1024, 'n');
        QString failed;
        int reported = 0;
        // Starts as true so that the check for failure below cannot pass without a write having
        // been tried.
        bool written = true;
        if (disk == "limit") {
            // The limit of 4096 bytes is far below the 128 KiB to be written, so the write stops
            // partway. The object lives only in this block, which keeps the checks below outside
            // its scope.
            bl::test::file_size_limit limit(4096);
            written = write_bytes_replacing_file(target, bytes, &failed, {}, &reported);
        } else {
            QVERIFY(disk == "full" ? scratch.fill() : scratch.set_read_only(true));
            written = write_bytes_replacing_file(target, bytes, &failed, {}, &reported);
        }
        QVERIFY(!written);
        QCOMPARE(failed, target + ".part");
        QCOMPARE(reported, error);
        QCOMPARE(read(target), "current");
        QVERIFY(!QFile::exists(target + ".part"));
    }

    // A crash between writing the part file and its rename.
    void killed_between_the_steps_keeps_the_old_file()
    {
        write(p, "current");
        const pid_t child = fork();
        if (child == 0) {
            // SIGKILL cannot be caught, so no cleanup runs in the child: the part file is complete
            // but not yet renamed, as after a crash.
            write_bytes_replacing_file(p, "new", nullptr, {[](const QString&) {
                                                               ::raise(SIGKILL);
                                                               // Not reached; it is there because the function must
                                                               // return a bool.
                                                               return true;
                                                           },
                                                           {}});
            // Reached only if the child was not killed. _exit skips destructors, so the child
            // cannot delete the temporary folder it shares with the parent.
            _exit(0);
        }
        // A failed fork gives -1, and waitpid would take that as a request to wait for any child.
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(read(p), "current");
        // The next write of that name takes the part file left behind over.
        QVERIFY(write_bytes_replacing_file(p, "newer", nullptr));
        QCOMPARE(read(p), "newer");
        QCOMPARE(all_entries(), QStringList({"result.jpeg"}));
    }

    void existing_file_lookup_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        QTest::newRow("case-only variant") << QStringList{"Photo.JPG"} << "photo.jpg"
                                           << "Photo.JPG";
        // Rows holding both spellings need a case-sensitive file system; elsewhere the second
        // write would land in the first file.
        QTest::newRow("exact match wins") << QStringList{"Photo.JPG", "photo.jpg"} << "photo.jpg"
                                          << "photo.jpg";
        QTest::newRow("exact upper case wins") << QStringList{"Photo.JPG", "photo.jpg"} << "Photo.JPG"
                                               << "Photo.JPG";
        QTest::newRow("hidden file") << QStringList{".cache.png"} << ".CACHE.png"
                                     << ".cache.png";
        QTest::newRow("none") << QStringList{"other.jpg"} << "photo.jpg"
                              << "";
        QTest::newRow("folders do not count") << QStringList{} << "sub"
                                              << "";
    }
    void existing_file_lookup()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, name);
        QFETCH(QString, found);
        for (const QString& f : files)
            write(dir.filePath(f), "x");
        QDir(dir.path()).mkdir("sub");
        // The expected path uses the spelling found on disk, not the one asked for. An empty name
        // is handled separately because filePath("") would yield the folder's path, not an empty
        // string.
        QCOMPARE(existing_file_in_folder(dir.path(), name),
                 found.isEmpty() ? QString() : dir.filePath(found));
    }

    void listing_order_data()
    {
        QTest::addColumn<entries>("listing");
        QTest::addColumn<QString>("sorting");
        QTest::addColumn<ratings>("stars");
        QTest::addColumn<QStringList>("order");
        // Birth and change times disagree on purpose: by birth b is newer (20 against 10), by
        // change a is (50 against 40), so the expected order shows which one is used.
        const entries births{file("a", at(10), at(50)), file("b", at(20), at(40))};
        QTest::newRow("creation newest first") << births << "creation" << ratings{} << QStringList{"b", "a"};
        QTest::newRow("creation_rev") << births << "creation_rev" << ratings{} << QStringList{"a", "b"};
        // b has no birth time: both are ordered by their metadata-change time
        const entries mixed{file("a", at(30), at(10)), file("b", QDateTime(), at(20))};
        QTest::newRow("creation falls back") << mixed << "creation" << ratings{} << QStringList{"b", "a"};
        // The upper-case B shows that names are compared by character code: c, then a, then B.
        // Ignoring case would put B in the middle.
        const entries same{file("a", at(5), at(5), at(5)), file("B", at(5), at(5), at(5)),
                           file("c", at(5), at(5), at(5))};
        QTest::newRow("equal times: greater name first")
            << same << "modification" << ratings{} << QStringList{"c", "a", "B"};
        QTest::newRow("equal times reversed")
            << same << "creation_rev" << ratings{} << QStringList{"B", "a", "c"};
        const entries modified{file("a", {}, {}, at(3)), file("b", {}, {}, at(1)), file("c", {}, {}, at(2))};
        QTest::newRow("modification")
            << modified << "modification" << ratings{} << QStringList{"a", "c", "b"};
        QTest::newRow("modification_rev")
            << modified << "modification_rev" << ratings{} << QStringList{"b", "c", "a"};
        // b has no entry and counts as 0, so the order by rating is c with 5, a with 2, then b.
        const ratings stars{{"/p/a.jpg", 2}, {"/p/c.jpg", 5}};
        QTest::newRow("rating, none counts 0") << modified << "rating" << stars << QStringList{"c", "a", "b"};
        QTest::newRow("rating_rev") << modified << "rating_rev" << stars << QStringList{"b", "a", "c"};
        // Sorting by name relies on the order the listing already has and does not sort again.
        QTest::newRow("name keeps the listing") << modified << "name" << stars << QStringList{"a", "b", "c"};
        QTest::newRow("unknown keeps the listing")
            << modified << "size" << stars << QStringList{"a", "b", "c"};
    }
    void listing_order()
    {
        QFETCH(entries, listing);
        QFETCH(QString, sorting);
        QFETCH(ratings, stars);
        QFETCH(QStringList, order);
        thumbnail_listing::sort_entries(listing, sorting, stars);
        QCOMPARE(names(listing), order);
    }

    void listing_of_real_files()
    {
        // The times put z before y, unlike the order by name in which the files are listed, so an
        // unsorted result would fail.
        for (const auto& [name, offset] : {std::pair{"x.jpg", 30}, {"y.jpg", 10}, {"z.jpg", 20}}) {
            write(dir.filePath(name), "x");
            QFile f(dir.filePath(name));
            // ReadWrite keeps the content, which WriteOnly would truncate; setFileTime needs the
            // file to be open.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(at(offset), QFileDevice::FileModificationTime));
        }
        QFileInfoList files = QDir(dir.path()).entryInfoList(QDir::Files, QDir::Name);
        thumbnail_listing::sort_listing(files, "modification", {});
        QStringList got;
        for (const QFileInfo& f : files)
            got << f.fileName();
        QCOMPARE(got, QStringList({"x.jpg", "z.jpg", "y.jpg"}));
    }

    void rating_tag_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rating");
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("x") << "x" << 0;
        // The number does not fit in an int, and it must count as no rating instead of being
        // clamped to the largest value.
        QTest::newRow("too large") << "99999999999" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void rating_tag()
    {
        QFETCH(QString, value);
        QFETCH(int, rating);
        QCOMPARE(thumbnail_listing::parse_rating_tag(value), rating);
    }

    void newcomer_choice()
    {
        using thumbnail_listing::pick_newcomer;
        // Two files are new here, b and c, and the one first by name is chosen.
        QCOMPARE(pick_newcomer({"/p/b.jpg", "/p/c.jpg", "/p/a.jpg"}, {"/p/a.jpg"}), "/p/b.jpg");
        // With nothing known before, both files are new. The result is a although b is listed
        // first, so name order decides, not list order.
        QCOMPARE(pick_newcomer({"/p/b.jpg", "/p/a.jpg"}, {}), "/p/a.jpg");
        // No new file gives an empty string, which callers can tell from a path.
        QCOMPARE(pick_newcomer({"/p/a.jpg"}, {"/p/a.jpg"}), QString());
    }
};

BL_TEST_GUILESS_MAIN(test_project_file_writer)
#include "test_project_file_writer.moc"
