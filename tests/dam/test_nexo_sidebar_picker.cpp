/*
 * Tests the sidebar's provider picker: how its popup is split into sections, how typed text
 * filters them, and what a connection row's buttons and the rename dialog do. Helpers walk the
 * popup's layout and tell rows apart by the dynamic properties "kind", "group" and "label", so the
 * tests need no row classes. Stored connections come from a JSON state in QSettings, which has to
 * be written before open() so that the store finds it. The sidebar is then built on the opened
 * store and fills its rows from it.
 */
#include "bl_test_main.h"
#include "nexo_listing_fixture.h"
#include "dam/nexo_sidebar.h"
#include "dam/nexo_status_dot.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

using namespace bl::test;

namespace {

// The popup's rows of one kind, in order, with whether each is shown.
QList<QWidget*> rows_of(nexo_sidebar& s, const QString& kind)
{
    QList<QWidget*> out;
    QLayout* layout = s.picker()->container_layout;
    // Layout order is display order. Items without a widget, such as spacers, give null and are
    // skipped.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget(); w && w->property("kind").toString() == kind)
            out << w;
    return out;
}

QStringList shown_sections(nexo_sidebar& s)
{
    QStringList out;
    for (QWidget* w : rows_of(s, "section"))
        if (!w->isHidden())
            out << w->property("group").toString();
    return out;
}

bool separator_shown(nexo_sidebar& s)
{
    const auto separators = rows_of(s, "separator");
    // No separator at all counts as not shown, the same as a hidden one.
    return !separators.isEmpty() && !separators.first()->isHidden();
}

QPushButton* button_in(QWidget* row, const QString& text)
{
    // The whole text has to match. Null means there is no such button, which the check for
    // "Disconnect" relies on.
    for (QPushButton* b : row->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QWidget* row_labelled(nexo_sidebar& s, const QString& label)
{
    for (QWidget* w : rows_of(s, "provider"))
        if (w->property("label").toString() == label)
            return w;
    return nullptr;
}

} // namespace

class test_nexo_sidebar_picker : public QObject
{
    Q_OBJECT

private slots:
    void only_bare_providers();
    void filter_hides_sections_and_separator_data();
    void filter_hides_sections_and_separator();
    void keys_reach_the_filter_and_rebuilds_keep_it();
    void entry_needing_login_reconnects();
    void rename_to_a_taken_name_stays_open();
};

void test_nexo_sidebar_picker::only_bare_providers()
{
    nexo_store_fixture f;
    f.restore();
    nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(), QImage(), QFont());
    QCOMPARE(shown_sections(sidebar), QStringList{"available"});
    // With a single section the separator is not even built, unlike the filter cases, where it
    // exists and is hidden.
    QVERIFY(rows_of(sidebar, "separator").isEmpty());
    QCOMPARE(rows_of(sidebar, "provider").size(), 2);
    QCOMPARE(sidebar.picker()->caption, QStringLiteral("Select DAM"));
    QVERIFY(button_in(rows_of(sidebar, "provider")[0], "Connect"));
}

void test_nexo_sidebar_picker::filter_hides_sections_and_separator_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<bool>("separator");
    QTest::newRow("none") << "" << QStringList{"connected", "available"} << true;
    QTest::newRow("matches nothing") << "zzz" << QStringList{} << false;
    // The outer spaces are ignored. Only the bare "vault" provider matches, so the connected
    // section goes, and the separator with it.
    QTest::newRow("only available rows") << " vault " << QStringList{"available"} << false;
    // Matches the connected "archive" entry as well as its bare provider, so both sections stay,
    // and the separator between them.
    QTest::newRow("case-insensitive") << "ARCH" << QStringList{"connected", "available"} << true;
}

void test_nexo_sidebar_picker::filter_hides_sections_and_separator()
{
    QFETCH(QString, filter);
    listing_fixture f; // "a1" of "archive" is connected; both providers are offered bare
    f.open();
    nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(), QImage(), QFont());
    sidebar.picker_filter()->setText(filter);
    QTEST(shown_sections(sidebar), "sections");
    QTEST(separator_shown(sidebar), "separator");
    // The filter row has to survive even "zzz", or the user could not change the text again.
    QVERIFY(!rows_of(sidebar, "filter").first()->isHidden());
}

void test_nexo_sidebar_picker::keys_reach_the_filter_and_rebuilds_keep_it()
{
    listing_fixture f;
    f.open();
    nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(), QImage(), QFont());
    sidebar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
    sidebar.open_provider_picker();
    QFrame* popup = sidebar.picker()->popup;
    QTRY_VERIFY(popup->isVisible());
    // The keys go to the popup itself, which has to pass them on, so that typing works without
    // clicking into the field first.
    QTest::keyClicks(popup, "vau");
    QCOMPARE(sidebar.picker_filter()->text(), QStringLiteral("vau"));
    QCOMPARE(shown_sections(sidebar), QStringList{"available"});

    sidebar.fill_providers(); // a rebuild keeps the filter and its effect
    QCOMPARE(sidebar.picker_filter()->text(), QStringLiteral("vau"));
    QCOMPARE(shown_sections(sidebar), QStringList{"available"});

    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(!popup->isVisible());
    // Awaited on its own, since the text may be emptied only after the popup has closed.
    QTRY_VERIFY(sidebar.picker_filter()->text().isEmpty()); // the next opening starts unfiltered
}

void test_nexo_sidebar_picker::entry_needing_login_reconnects()
{
    listing_fixture f;
    // "v1" of "vault" is stored, but the client holds no session for it.
    QSettings().setValue(nexo_store::browse_state_settings_key,
                         R"({"version":3,"last_provider":"a1","dams":{"a1":{"provider_id":"archive","order":0},
                             "v1":{"provider_id":"vault","order":1}}})");
    f.open();
    nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(), QImage(), QFont());
    // The entry has no custom_name, so its row is labelled with the automatic name.
    QWidget* row = row_labelled(sidebar, f.store().automatic_connection_name("v1"));
    QVERIFY(row);
    QCOMPARE(row->property("group").toString(), QStringLiteral("attention"));
    auto* dot = row->findChild<nexo_status_dot*>();
    QVERIFY(dot && dot->is_filled());
    QCOMPARE(dot->color(), QColor(255, 165, 0));
    QVERIFY(button_in(row, "Reconnect") && button_in(row, "Remove"));
    QVERIFY(!button_in(row, "Disconnect"));

    fake_connector_logins::plan waiting;
    // The login never finishes, which leaves dam_login in place long enough to be seen.
    waiting.result = fake_connector_logins::login_result::never;
    f.logins->queue.append(waiting);
    button_in(row, f.store().automatic_connection_name("v1"))->click(); // the name reconnects
    QTRY_COMPARE(f.store().current(), nexo_store::operation::dam_login);
    // Ends the hanging login before the fixture is destroyed.
    f.store().cancel_operation();
}

void test_nexo_sidebar_picker::rename_to_a_taken_name_stays_open()
{
    listing_fixture f;
    f.add_connection("a2", "archive");
    // "Second" is already taken by "a2", while "a1" has no custom name; the rename below tries to
    // give it the same one.
    QSettings().setValue(nexo_store::browse_state_settings_key,
                         R"({"version":3,"last_provider":"a1","dams":{"a1":{"provider_id":"archive","order":0},
                             "a2":{"provider_id":"archive","custom_name":"Second","order":1}}})");
    f.open();
    nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(), QImage(), QFont());
    QStringList boxes;
    bool stayed_open = false;
    // Runs twice, nested. The rename dialog comes first; clicking its OK opens the message box,
    // which calls this function again and is accepted before click() returns.
    vel::message_box::scripted_answer = [&](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            boxes << box->text();
            box->accept();
            return;
        }
        auto* field = d->findChild<QLineEdit*>();
        field->setText("Second");
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
        // Reached once the message box is gone, so it shows whether the rename dialog survived the
        // refusal.
        stayed_open = d->isVisible() && d->result() != QDialog::Accepted;
    };
    sidebar.rename_connection("a1", f.store().automatic_connection_name("a1"));
    // The function refers to locals of this test, so it is removed before they go out of scope.
    vel::message_box::scripted_answer = nullptr;
    QCOMPARE(boxes, QStringList{"A connection with this name already exists."});
    QVERIFY(stayed_open);
    // The refused name must not have been stored.
    QCOMPARE(f.store().dams()["a1"].custom_name, QString());
}

BL_TEST_MAIN(test_nexo_sidebar_picker)
#include "test_nexo_sidebar_picker.moc"
