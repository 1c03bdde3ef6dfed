/*
 * Drives the bar's search field, filter button and recent-folders menu as real widgets over a fake
 * DAM, then checks the widgets together with the store behind them. The tests build a filter_bar,
 * whose constructor scripts the provider and its folders, restores the session and waits for the
 * open folder to be complete. Menus are answered through the static hook
 * vel::message_box::scripted_menu_answer, which run_menu sets just before the click and clears
 * after it. Store searches finish later than the call that starts them, so tests wait for
 * query().running to drop before they look again.
 */
#include "bl_test_main.h"
#include "fake_dam.h"
#include "nexo_bar_fixture.h"
#include "dam/nexo_search_box.h"
#include "vel/ui/message_box.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace bl::test;
using scope = nexo_store::search_scope;

namespace {

// A bar over the fake DAM: root lists a single-choice "kind" and a multiple-choice "tags" filter.
struct filter_bar
{
    nexo_bar_fixture fx;
    fake_dam dam;

    explicit filter_bar(const QJsonObject& capabilities = {{"assetSearch", QJsonObject{{"supportsParentId", true}}}},
                        const QJsonArray& filters = {filter_json("kind", {"k1", "k2"}),
                                                     filter_json("tags", {"multi$a", "multi$b"})})
    {
        QJsonObject archive = provider_json("archive", "Archive");
        archive.insert("capabilities", capabilities);
        // The provider list, the folders and the fake's handlers have to be in place before
        // restore(), because the wait below needs the opened folder to be answered from them.
        fx.f.provider_list = QJsonArray{archive};
        dam.folders["root"] = {folder_names({"Docs"}), 3, "image/jpeg", filters};
        dam.folders["id-Docs"] = {{}, 2, "image/jpeg", filters};
        dam.search_filters = filters;
        dam.install(*fx.f.nexo);
        fx.f.restore();
        // On a timeout this macro records the failure and returns from the constructor only.
        QTRY_VERIFY(store().is_open_folder_complete());
    }
    ~filter_bar()
    {
        // The hook is static and would outlive this bar, so it is reset here as well as in
        // run_menu.
        vel::message_box::scripted_menu_answer = nullptr;
    }

    nexo_store& store() { return fx.f.store(); }
    nexo_search_box* search_box() { return fx.bar->findChild<nexo_search_box*>(); }
    QLineEdit* search_field() { return search_box()->findChild<QLineEdit*>(); }
    QPushButton* button_with_tip(const QStringList& tips)
    {
        // The first button with one of the tips wins; nullptr when none has one.
        for (QPushButton* b : fx.bar->findChildren<QPushButton*>())
            if (tips.contains(b->toolTip()))
                return b;
        return nullptr;
    }
    QPushButton* filter_button()
    {
        // The button is known only by its tooltip, which changes with its state, so the list has
        // to hold each wording it can wear in these tests. "Archive" is the display name given to
        // the provider in the constructor.
        return button_with_tip({"Filter", "Filters are available once the folder has loaded.",
                                "Filters are available once the search results have loaded.",
                                "Archive doesn't support filters in folder.",
                                "Archive doesn't support filters or search in folder."});
    }
    QPushButton* recent_button() { return button_with_tip({"Recent cloud folders", "No recent path available"}); }

    // Opens a menu through the button and answers it with `pick` (the entry of that text, or none);
    // the entries' texts, and in `marks` the "checked" and "enabled" state of each.
    QStringList run_menu(QPushButton* button, const QString& pick, QHash<QString, QPair<bool, bool>>* marks = nullptr)
    {
        QStringList texts;
        // The lambda captures locals by reference, which holds only because the menu is run inside
        // click() and the hook is cleared before this method returns.
        vel::message_box::scripted_menu_answer = [&](QMenu* menu) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                texts << a->text();
                // The mark is read from the "checked_option" property, not from
                // QAction::isChecked().
                if (marks)
                    marks->insert(a->text(), {a->property("checked_option").toBool(), a->isEnabled()});
                if (a->text() == pick)
                    chosen = a;
            }
            return chosen;
        };
        // click() does nothing on a disabled button, so the returned list is then empty.
        button->click();
        vel::message_box::scripted_menu_answer = nullptr;
        return texts;
    }
};

} // namespace

class test_nexo_file_bar_filters : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the next one by the "_data" suffix and runs that one once per
    // row.
    void search_field_follows_the_provider_data();
    void search_field_follows_the_provider();
    void search_field_keeps_typing_and_skips_sidebar_searches();
    void filter_button_states();
    void filter_menu_marks_and_picks();
    void recent_folders_menu();
};

void test_nexo_file_bar_filters::search_field_follows_the_provider_data()
{
    QTest::addColumn<QJsonObject>("capabilities");
    QTest::addColumn<bool>("shown");
    QTest::newRow("parent ids") << QJsonObject{{"assetSearch", QJsonObject{{"supportsParentId", true}}}} << true;
    QTest::newRow("no parent ids") << QJsonObject{{"assetSearch", QJsonObject{}}} << false;
    // Navigation being disabled wins: the field stays hidden although parent ids are supported.
    QTest::newRow("no folder navigation")
        << QJsonObject{{"assetSearch", QJsonObject{{"supportsParentId", true}}}, {"folderNavigationDisabled", true}}
        << false;
}

void test_nexo_file_bar_filters::search_field_follows_the_provider()
{
    QFETCH(QJsonObject, capabilities);
    filter_bar b(capabilities);
    QTEST(b.search_box()->isVisible(), "shown");
}

void test_nexo_file_bar_filters::search_field_keeps_typing_and_skips_sidebar_searches()
{
    filter_bar b;
    b.dam.search_hits["cats"] = 2;
    QVERIFY(b.store().set_search_text("cats", scope::connection));
    QTRY_VERIFY(!b.store().query().running);
    QCOMPARE(b.search_field()->text(), QString()); // a sidebar search is not the bar's

    QLineEdit* field = b.search_field();
    // A widget has the focus only in an active window, so the window comes first.
    b.fx.bar->activateWindow();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, "do");
    b.store().set_search_text("cats", scope::connection); // the store announces a change
    QCOMPARE(field->text(), QStringLiteral("do"));
    // "do" survived the store's change, so the field now reads "dogs". Return submits it with the
    // open_folder scope, replacing the connection-wide search.
    QTest::keyClicks(field, "gs");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(b.store().query().text, QStringLiteral("dogs"));
    QCOMPARE(b.store().query().scope, scope::open_folder);
}

void test_nexo_file_bar_filters::filter_button_states()
{
    {
        // An empty filter list leaves the button disabled, with a tooltip giving the reason.
        filter_bar none({{"assetSearch", QJsonObject{{"supportsParentId", true}}}}, QJsonArray{});
        QPushButton* button = none.filter_button();
        QVERIFY(button);
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), QStringLiteral("Archive doesn't support filters in folder."));
        // While the folder loads.
        none.fx.f.nexo->script("/assets/folder/root", {scripted_reply::failing(fault::stall)});
        // The scripted reply stalls, so the re-read stays pending and the loading tooltip lasts
        // long enough to be seen.
        QVERIFY(none.store().reread_open_folder());
        QTRY_COMPARE(button->toolTip(), QStringLiteral("Filters are available once the folder has loaded."));
    }
    filter_bar b;
    QPushButton* button = b.filter_button();
    QVERIFY(button->isEnabled() && button->isVisible());
    QCOMPARE(button->text(), QString());
    // One id from each filter is chosen, and the button's text is their number: "k1" and "multi$a"
    // give "2", while no choice gives an empty text.
    QVERIFY(b.store().set_filter_ids({"k1", "multi$a"}));
    QTRY_VERIFY(!b.store().query().running);
    QCOMPARE(button->text(), QStringLiteral("2"));
}

void test_nexo_file_bar_filters::filter_menu_marks_and_picks()
{
    // "k2" is applied by the DAM itself; "multi$a" has a count.
    QJsonObject kind = filter_json("kind", {"k1", "k2"});
    // Qt's JSON classes are values, so the changed option has to be put back into the array and
    // the array back into the filter.
    QJsonArray kind_options = kind["options"].toArray();
    QJsonObject applied = kind_options[1].toObject();
    applied.insert("isActive", true);
    kind_options[1] = applied;
    kind.insert("options", kind_options);
    QJsonObject tags = filter_json("tags", {"multi$a", "multi$b"});
    QJsonArray tag_options = tags["options"].toArray();
    QJsonObject counted = tag_options[0].toObject();
    // A count of zero is still shown, as "multi$a (0)"; "multi$b" has no count and keeps its bare
    // text.
    counted.insert("count", 0);
    tag_options[0] = counted;
    tags.insert("options", tag_options);
    filter_bar b({{"assetSearch", QJsonObject{{"supportsParentId", true}}}}, QJsonArray{kind, tags});

    QStringList texts = b.run_menu(b.filter_button(), "k1");
    // The filter names are entries too. "Clear Filters" is absent, because "k2" being applied by
    // the DAM is not a choice made here.
    QCOMPARE(texts, (QStringList{"kind", "k1", "k2", "tags", "multi$a (0)", "multi$b"}));
    QTRY_COMPARE(b.store().query().filter_ids, QStringList{"k1"});
    QTRY_VERIFY(!b.store().query().running);

    QHash<QString, QPair<bool, bool>> marks; // checked, enabled
    texts = b.run_menu(b.filter_button(), QString(), &marks);
    QVERIFY(texts.contains("Clear Filters"));
    QCOMPARE(marks["k1"], qMakePair(true, true));   // chosen here
    QCOMPARE(marks["k2"], qMakePair(true, false));  // applied by the DAM
    QCOMPARE(marks["multi$b"], qMakePair(false, true));

    // Clearing changes the query at once, so the next line needs no wait.
    b.run_menu(b.filter_button(), "Clear Filters");
    QVERIFY(b.store().query().filter_ids.isEmpty());
    texts = b.run_menu(b.filter_button(), QString());
    QVERIFY(!texts.contains("Clear Filters"));
}

void test_nexo_file_bar_filters::recent_folders_menu()
{
    filter_bar b;
    QPushButton* recent = b.recent_button();
    QVERIFY(recent);
    // With nothing stored, the menu holds a heading and a placeholder.
    QCOMPARE(b.run_menu(recent, QString()), (QStringList{"Recent cloud folders", "No recent path available"}));
    QCOMPARE(recent->toolTip(), QStringLiteral("No recent path available"));

    // One folder known by two names, one with an empty path; the connection was renamed since.
    nexo_store_state::recent_folder named{"archive", "Archive", "a1", "id-Docs", "Root > Docs",
                                          {"root", "id-Docs"}, {"Root", "Docs"}, {}};
    // With an empty path the entry falls back on the folder id, giving "Archive / f9". Its empty
    // third field does not match "a1", so the renaming below leaves its name alone.
    nexo_store_state::recent_folder bare{"archive", "Archive", "", "f9", "", {}, {}, {}};
    QSettings settings;
    nexo_store_state::save_recent_folders(settings, nexo_store::recent_folders_settings_key, {named, bare});
    // The entries are read from the settings before the renaming, so the menu has to take the name
    // "Studio" from the connection and not from the saved "Archive".
    b.store().load_recent_folders();
    b.store().set_connection_name("a1", "Studio");
    const QStringList texts = b.run_menu(recent, "Studio / Root > Docs");
    QCOMPARE(texts, (QStringList{"Recent cloud folders", "Studio / Root > Docs", "Archive / f9"}));
    QCOMPARE(recent->toolTip(), QStringLiteral("Recent cloud folders"));
    QTRY_COMPARE(b.store().open_folder_id(), QStringLiteral("id-Docs"));
}

BL_TEST_MAIN(test_nexo_file_bar_filters)
#include "test_nexo_file_bar_filters.moc"
