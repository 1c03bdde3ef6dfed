/*
 * Checks the version comparison and the update decision with tables, without network or windows.
 * feed_of() turns short texts into a feed, and the decision is always made for installed version
 * 1.9.5.
 */
#include "account/update_decision.h"

#include "bl_test_main.h"

#include <QTest>

using myvel::myvel_api;
using myvel::update_decision;

namespace {

// "1.10.0" available, "L1.9.5" locked, "U2.0" not available.
myvel_api::UpdateResult feed_of(const QStringList& entries)
{
    myvel_api::UpdateResult feed;
    feed.update_url = "https://example.com/get";
    // Takes a copy of the text because the marker is cut off: "L1.9.5" becomes version 1.9.5 with
    // the lock set, "1.10.0" stays as it is.
    for (QString text : entries) {
        myvel_api::UpdateResult::entry entry;
        entry.locked = text.startsWith('L');
        entry.available = !text.startsWith('U');
        if (entry.locked || !entry.available)
            text.remove(0, 1);
        entry.version = text;
        feed.versions.append(entry);
    }
    return feed;
}

} // namespace

class test_update_decision : public QObject {
    Q_OBJECT

private slots:
    void compare_versions_data();
    void compare_versions();
    void decision_data();
    void decision();
};

void test_update_decision::compare_versions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    // Parts are compared as numbers: 10 is above 9, although "1.10.0" sorts before "1.9.5" as
    // text.
    QTest::newRow("minor above nine") << "1.10.0" << "1.9.5" << 1;
    QTest::newRow("two parts against three") << "2.0" << "1.9.5" << 1;
    QTest::newRow("missing parts are zero") << "1.9.5.0" << "1.9.5" << 0;
    // The third part decides, 3 against 4; a huge fourth part must not carry over into it.
    QTest::newRow("four parts do not wrap") << "1.2.3.4000000" << "1.2.4" << -1;
    QTest::newRow("empty parts skipped") << "1..9.5" << "1.9.5" << 0;
    QTest::newRow("not a number is zero") << "1.x.5" << "1.0.5" << 0;
    // 99999999999 does not fit a 32-bit int, so the part counts as 0.
    QTest::newRow("too large is zero") << "1.99999999999" << "1.0" << 0;
    QTest::newRow("older") << "1.9.4" << "1.9.5" << -1;
}

void test_update_decision::compare_versions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(update_decision::compare_versions(a, b), order);
    // Swapping the arguments must turn the sign, and equal versions stay at 0.
    QCOMPARE(update_decision::compare_versions(b, a), -order);
}

void test_update_decision::decision_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("offer");
    QTest::newRow("newer minor offered") << QStringList{"1.9.5", "1.10.0"} << false << "1.10.0";
    // A lock on the installed version suppresses the offer, even with 1.10.0 available.
    QTest::newRow("locked beside newer") << QStringList{"L1.9.5", "1.10.0"} << true << QString();
    QTest::newRow("two-part major offered") << QStringList{"2.0"} << false << "2.0";
    // A lock on another version only takes that version out of the offers.
    QTest::newRow("locked newer not offered") << QStringList{"L1.10.0"} << false << QString();
    QTest::newRow("unavailable newer not offered") << QStringList{"U1.10.0", "1.9.6"} << false << "1.9.6";
    QTest::newRow("highest wins") << QStringList{"1.9.6", "1.11", "1.10.2"} << false << "1.11";
    // 1.10 and 1.10.0 are equal, so the earlier entry stays and is offered as the feed spells it.
    QTest::newRow("first of equals wins") << QStringList{"1.10", "1.10.0"} << false << "1.10";
    QTest::newRow("only older") << QStringList{"1.9.0", "1.8"} << false << QString();
    QTest::newRow("other version locked") << QStringList{"L1.9.0"} << false << QString();
}

void test_update_decision::decision()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, locked);
    QFETCH(QString, offer);
    const update_decision result = update_decision::from("1.9.5", feed_of(entries));
    QCOMPARE(result.locked, locked);
    QCOMPARE(result.has_offer, !offer.isEmpty());
    QCOMPARE(result.offered_version, offer);
}

BL_TEST_GUILESS_MAIN(test_update_decision)
#include "test_update_decision.moc"
