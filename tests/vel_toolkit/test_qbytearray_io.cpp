/*
 * Exercises the callbacks that vel::setQByteArrayIO fills in, first by direct calls and then
 * through FreeImage's own save and load. A stream is a pointer to the caller's byte array plus a
 * position; reads, writes and successful seeks move that position, and writes change the array
 * itself. The callback table holds no stream state, so the tests can share one that is filled
 * before they run.
 */
#include "bl_test_main.h"

#include "vel/image/qbytearray_io.h"

#include <FreeImage.h>

// FreeImage's stream callbacks over a QByteArray: bounds and growth.
class test_qbytearray_io : public QObject
{
    Q_OBJECT

    FreeImageIO io{};

private slots:
    void initTestCase() { vel::setQByteArrayIO(&io, true); }

    void read_only_io_has_no_writer()
    {
        FreeImageIO ro{};
        // The flag decides whether write_proc is set. With false it stays null, so such a table
        // serves for loading only.
        vel::setQByteArrayIO(&ro, false);
        QVERIFY(ro.read_proc && ro.seek_proc && ro.tell_proc);
        QVERIFY(!ro.write_proc);
    }

    void reads_whole_items_and_stops_at_the_end()
    {
        QByteArray bytes("abcdefg");
        vel::qbytearray_stream s{&bytes, 0};
        char buffer[16] = {};
        QCOMPARE(io.read_proc(buffer, 2, 2, &s), 2u);
        QCOMPARE(QByteArray(buffer, 4), QByteArray("abcd"));
        QCOMPARE(io.tell_proc(&s), 4L);
        // Three bytes left, items of two: one whole item, position at the end.
        QCOMPARE(io.read_proc(buffer, 2, 4, &s), 1u);
        // The leftover g is copied too, although the return value counts only the whole item "ef".
        QCOMPARE(QByteArray(buffer, 3), QByteArray("efg"));
        QCOMPARE(io.tell_proc(&s), 7L);
        QCOMPARE(io.read_proc(buffer, 1, 1, &s), 0u);
    }

    void read_past_the_end_returns_nothing()
    {
        QByteArray bytes("abc");
        vel::qbytearray_stream s{&bytes, 0};
        // Seeking past the end succeeds. Only the read that follows finds nothing, and it leaves
        // both the buffer and the position 10 untouched.
        QCOMPARE(io.seek_proc(&s, 10, SEEK_SET), 0);
        char buffer[4] = {'x', 'x', 'x', 'x'};
        QCOMPARE(io.read_proc(buffer, 1, 4, &s), 0u);
        QCOMPARE(buffer[0], 'x');
        QCOMPARE(io.tell_proc(&s), 10L);
    }

    void seeks_data()
    {
        QTest::addColumn<long>("offset");
        QTest::addColumn<int>("origin");
        QTest::addColumn<int>("result");
        QTest::addColumn<long>("position");
        // Stream of 5 bytes, positioned at 2.
        QTest::newRow("before the start") << -1L << SEEK_SET << -1 << 2L;
        QTest::newRow("set") << 4L << SEEK_SET << 0 << 4L;
        QTest::newRow("current") << 1L << SEEK_CUR << 0 << 3L;
        // 2 - 3 = -1 lies before the start, so the seek fails and the position stays at 2.
        QTest::newRow("current before the start") << -3L << SEEK_CUR << -1 << 2L;
        QTest::newRow("end") << -1L << SEEK_END << 0 << 4L;
        // 5 + 3 = 8; a position beyond the last byte is accepted.
        QTest::newRow("past the end") << 3L << SEEK_END << 0 << 8L;
    }

    void seeks()
    {
        QFETCH(long, offset);
        QFETCH(int, origin);
        QFETCH(int, result);
        QFETCH(long, position);
        QByteArray bytes("01234");
        vel::qbytearray_stream s{&bytes, 2};
        QCOMPARE(io.seek_proc(&s, offset, origin), result);
        QCOMPARE(io.tell_proc(&s), position);
    }

    void write_past_the_end_grows_and_zero_fills()
    {
        QByteArray bytes("ab");
        // The two arrays share one buffer until either changes, which gives the write something to
        // detach from.
        const QByteArray shared = bytes;
        vel::qbytearray_stream s{&bytes, 0};
        // The position becomes 2 + 3 = 5, so the write must fill bytes 2 to 4 with zeros before y
        // and z land at 5 and 6.
        QCOMPARE(io.seek_proc(&s, 3, SEEK_END), 0);
        char data[2] = {'y', 'z'};
        QCOMPARE(io.write_proc(data, 1, 2, &s), 2u);
        QCOMPARE(bytes, QByteArray("ab\0\0\0yz", 7));
        QCOMPARE(io.tell_proc(&s), 7L);
        QCOMPARE(shared, QByteArray("ab")); // the write detached its own copy
        // Overwrite inside, then past the end by part of the write.
        QCOMPARE(io.seek_proc(&s, 6, SEEK_SET), 0);
        // One item of two bytes at position 6 of 7: y replaces the old z, and the new z extends
        // the array to 8 bytes.
        QCOMPARE(io.write_proc(data, 2, 1, &s), 1u);
        QCOMPARE(bytes, QByteArray("ab\0\0\0yyz", 8));
    }

    void freeimage_round_trip_through_memory()
    {
        FreeImage_Initialise(FALSE);
        FIBITMAP* bitmap = FreeImage_Allocate(7, 3, 24);
        QVERIFY(bitmap);
        RGBQUAD colour{10, 20, 30, 0};
        // (6, 2) is the corner opposite the origin of the 7 x 3 bitmap, so a flipped or shortened
        // image would not have this colour there.
        FreeImage_SetPixelColor(bitmap, 6, 2, &colour);
        QByteArray bytes;
        vel::qbytearray_stream out{&bytes, 0};
        QVERIFY(FreeImage_SaveToHandle(FIF_PNG, bitmap, &io, &out, 0));
        FreeImage_Unload(bitmap);
        QVERIFY(bytes.startsWith("\x89PNG"));

        FreeImageIO reader{};
        vel::setQByteArrayIO(&reader, false);
        vel::qbytearray_stream in{&bytes, 0};
        QCOMPARE(FreeImage_GetFileTypeFromHandle(&reader, &in, 0), FIF_PNG);
        // Loading has to begin at the PNG signature, so the position is set back to 0 wherever the
        // type check left it.
        in.position = 0;
        FIBITMAP* loaded = FreeImage_LoadFromHandle(FIF_PNG, &reader, &in, 0);
        QVERIFY(loaded);
        QCOMPARE(FreeImage_GetWidth(loaded), 7u);
        RGBQUAD back{};
        QVERIFY(FreeImage_GetPixelColor(loaded, 6, 2, &back));
        // The initialiser of colour fills blue first, so 10 comes back as blue and 30 as red;
        // swapped channels would show here.
        QCOMPARE(int(back.rgbBlue), 10);
        QCOMPARE(int(back.rgbRed), 30);
        FreeImage_Unload(loaded);
        FreeImage_DeInitialise();
    }
};

BL_TEST_GUILESS_MAIN(test_qbytearray_io)
#include "test_qbytearray_io.moc"
