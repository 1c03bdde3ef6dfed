/*
 * Checks ref_image_bar, a row of picture slots whose keys run from "ref1" upwards. Pictures are
 * loaded into the slots directly or from a map of stored pictures, and are read back as base64
 * text to see which one ended up where. Other slots check which positions a picture limit
 * disables, and what happens when the bar shrinks and grows. A recording host notes the calls the
 * bar makes, so their order and number can be compared.
 */
#include "bl_test_main.h"

#include "recording_reference_host.h"

#include "prompt_ui/ref_image_bar.h"
#include "prompt_ui/widget_reference.h"

#include <QPointer>

namespace {

using Flags = QList<bool>;
using Numbers = QList<int>;

// Fills the 1-based slots in `filled` with small pictures.
void fill(ref_image_bar& bar, const Numbers& filled)
{
    // Numbers start at 1 but slotAt counts from 0. Adding the number to the colour makes the
    // pictures differ, so slot 3 gets 0xFF000003.
    for (int number : filled)
        bar.slotAt(number - 1)->loadImageInternal(solid_picture(4, 4, 0xFF000000u + number), true);
}

// The product wraps at 32 bits but stays different for the small numbers used here: 1 gives
// 0xFF100000 and 2 gives 0xFE200000. The 3 x 3 size sets these pictures apart from the 4 x 4 ones
// of fill.
QString slotPicture(int number)
{
    return picture_base64(solid_picture(3, 3, 0xFF100000u * number));
}

} // namespace

class test_ref_image_bar : public QObject
{
    Q_OBJECT

private slots:
    void slot_states_follow_the_limit_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<Numbers>("filled");
        QTest::addColumn<Numbers>("inactive");
        QTest::addColumn<int>("limit");
        QTest::addColumn<Flags>("disabled");
        QTest::addColumn<Flags>("eyeUsable");
        // Active pictures use up the limit in slot order, so the third is disabled, and so is the
        // empty slot. The eye is usable only on a slot that has a picture and is not disabled.
        QTest::newRow("more active than allowed")
            << 4 << Numbers{1, 2, 3} << Numbers{} << 2 << Flags{false, false, true, true}
            << Flags{true, true, false, false};
        // One active picture against a limit of 3 leaves two places, so the empty slots stay
        // enabled and the inactive picture in slot 3 can be switched on again.
        QTest::newRow("room left, an inactive picture may come back")
            << 4 << Numbers{1, 3} << Numbers{3} << 3 << Flags{false, false, false, false}
            << Flags{true, false, true, false};
        // The two active pictures fill the limit, so the inactive one can no longer be brought
        // back and its eye is unusable.
        QTest::newRow("exactly at the limit")
            << 4 << Numbers{1, 2, 3} << Numbers{3} << 2 << Flags{false, false, true, true}
            << Flags{true, true, false, false};
        QTest::newRow("limit zero") << 3 << Numbers{1} << Numbers{} << 0 << Flags{true, true, true}
                                    << Flags{false, false, false};
        // Empty slots stay enabled as far as there is room: with a limit of 2, slots 1 and 2 of
        // the five.
        QTest::newRow("no pictures") << 5 << Numbers{} << Numbers{} << 2
                                     << Flags{false, false, true, true, true}
                                     << Flags{false, false, false, false, false};
    }
    void slot_states_follow_the_limit()
    {
        QFETCH(int, count);
        QFETCH(Numbers, filled);
        QFETCH(Numbers, inactive);
        QFETCH(int, limit);
        QFETCH(Flags, disabled);
        QFETCH(Flags, eyeUsable);
        ref_image_bar bar;
        bar.setWidgetCount(count);
        fill(bar, filled);
        ref_image_bar::PictureSettings map;
        // Only inactive pictures get an entry, for example "ref3". A filled slot without an entry
        // counts as active, as in the first row, where the map is empty.
        for (int number : inactive)
            map.insert(QStringLiteral("ref%1").arg(number), {false, QRectF(0, 0, 1, 1)});
        const QList<ref_slot_state> states = bar.computeSlotStates(map, limit);
        QCOMPARE(states.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(states[i].disabled, disabled[i]);
            QCOMPARE(states[i].eyeUsable, eyeUsable[i]);
        }

        // Applied to the slots: an empty map counts every picture as active.
        bar.setCurrentModelLimit(limit);
        // The limit is not among these arguments; it was set on the bar in the step before.
        bar.applySlotStatesToUI(map, -1);
        for (int i = 0; i < count; ++i)
            QCOMPARE(bar.slotAt(i)->forceDrawDisabled, disabled[i]);
        // This count comes from the map and not from the slots: with no entries it is 0 even when
        // pictures are loaded.
        QCOMPARE(bar.getActiveImageCountFromMap({}), 0);
    }

    void stored_pictures_find_their_slots_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<Numbers>("slotNumbers");
        QTest::addColumn<QStringList>("expected"); // the key shown in slot 1, 2, 3
        // "ref2" takes slot 2 by its number. "ref9" has no usable number, neither stored nor in
        // its key, and gets the first free slot, 1.
        QTest::newRow("number out of range goes to the first free slot")
            << QStringList{"ref2", "ref9"} << Numbers{2, -1} << QStringList{"ref9", "ref2", ""};
        // The map is walked in key order. "pic" has no number and takes slot 1, so "ref1" finds it
        // taken and moves to 2, "ref2" moves to 3, and nothing is left for "ref3".
        QTest::newRow("key order, one dropped")
            << QStringList{"pic", "ref1", "ref2", "ref3"} << Numbers{-1, 1, 2, 3}
            << QStringList{"pic", "ref1", "ref2"};
        QTest::newRow("same number twice") << QStringList{"a", "b"} << Numbers{1, 1} << QStringList{"a", "b", ""};
        QTest::newRow("number read from the key") << QStringList{"ref3"} << Numbers{0} << QStringList{"", "", "ref3"};
    }
    void stored_pictures_find_their_slots()
    {
        QFETCH(QStringList, keys);
        QFETCH(Numbers, slotNumbers);
        QFETCH(QStringList, expected);
        // The host is declared before the bar and so outlives it.
        recording_reference_host host;
        ref_image_bar bar;
        bar.setWidgetCount(3);
        // Slots are filled beforehand to show that loading also empties those that get no stored
        // picture.
        fill(bar, {1, 2, 3});
        QMap<QString, vel::SnippetPicture> pictures;
        QMap<QString, QString> textOf;
        for (int i = 0; i < keys.size(); ++i) {
            vel::SnippetPicture picture;
            picture.base64image = slotPicture(i + 1);
            picture.slotNumber = slotNumbers[i];
            pictures.insert(keys[i], picture);
            textOf.insert(keys[i], picture.base64image);
        }
        // Drops what filling the slots recorded, so the last call can only come from the load.
        host.calls.clear();
        bar.loadReferencePicturesFromBase64(pictures);
        // An expected "" is not in textOf, so value returns an empty string, which is what an
        // empty slot has to give.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bar.slotAt(i)->getImageAsBase64(), textOf.value(expected[i]));
        QCOMPARE(host.calls.last(), QString("syncRefSlotUIToCurrentTab"));
    }

    void pictures_are_handed_out_with_their_settings()
    {
        recording_reference_host host;
        ref_image_bar bar;
        bar.setWidgetCount(3);
        vel::SnippetPicture stored;
        stored.base64image = slotPicture(1);
        stored.originalFileName = "holiday.png";
        // The lambda sets the slot number and returns a copy, while stored keeps its text for the
        // comparisons below.
        bar.loadReferencePicturesFromBase64({{"ref2", [&] { stored.slotNumber = 2; return stored; }()}});
        // Comes after the load, which would otherwise clear slot 3 again.
        fill(bar, {3});
        bar.slotAt(2)->setButtonEyeChecked(false);

        // With false, switched-off pictures are included and marked as not active; with true, as
        // further down, "ref3" is left out.
        const QMap<QString, vel::SnippetPicture> all = bar.getReferencePictureBase64(false);
        QCOMPARE(all.keys(), (QStringList{"ref2", "ref3"}));
        QCOMPARE(all["ref2"].base64image, stored.base64image);
        QCOMPARE(all["ref2"].slotNumber, 2);
        QCOMPARE(all["ref2"].originalFileName, QString("holiday.png"));
        QVERIFY(all["ref2"].active);
        QVERIFY(!all["ref3"].active);
        QVERIFY(all["ref3"].originalFileName.isEmpty());
        QCOMPARE(bar.getReferencePictureBase64(true).keys(), QStringList{"ref2"});
        QCOMPARE(bar.getReferenceNames(true), QStringList{"ref2"});
        QVERIFY(bar.hasReferenceImages(false));
    }

    void shrinking_keeps_the_first_slots()
    {
        ref_image_bar bar;
        bar.setWidgetCount(5);
        fill(bar, {1, 2, 3, 4, 5});
        QPointer<widget_reference> fourth = bar.slotAt(3);
        const QString third = bar.slotAt(2)->getImageAsBase64();
        bar.setWidgetCount(3);
        QCOMPARE(bar.widgetCount(), 3);
        // Removed slots are deleted through deferred deletion, which needs the event loop. Sending
        // those events by hand lets the QPointer turn null here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(fourth.isNull());
        QCOMPARE(bar.slotAt(2)->getImageAsBase64(), third);
        // Growing again creates a new slot: it has the name "ref4" but not the picture the old
        // fourth slot held.
        bar.setWidgetCount(4);
        QCOMPARE(bar.slotAt(3)->name, QString("ref4"));
        QVERIFY(!bar.slotAt(3)->hasImage());
    }

    void many_changes_in_one_pass_refresh_once()
    {
        recording_reference_host host;
        ref_image_bar bar;
        host.bar = &bar;
        bar.setWidgetCount(4);
        fill(bar, {1, 2, 3, 4});
        // Lets the refresh caused by filling run now, so that it is not mistaken for one caused by
        // clearing.
        QCoreApplication::processEvents();
        host.calls.clear();
        for (widget_reference* slot : bar.referenceSlots())
            slot->clearImage();
        QCoreApplication::processEvents();
        // Four slots were cleared before the event loop ran, yet each host call appears once, in
        // this order.
        QCOMPARE(host.calls,
                 (QStringList{"update_prompt_references", "syncRefSlotUIToCurrentTab", "update_token_prices",
                              "update_image"}));
    }
};

BL_TEST_MAIN(test_ref_image_bar)
#include "test_ref_image_bar.moc"
