/*
 * Runs the sidebar on a store with scripted server and login replies and checks what its account
 * row, search row and menu show. State flows from the store into the widgets, and clicks and keys
 * flow back as store operations. When the store refuses one, the sidebar warns in a message box,
 * which a recorder answers so that the test does not block. Fixture data has to be set before the
 * store is opened or restored, and each sidebar that uses a store is declared after it, so it is
 * destroyed first.
 */
#include "bl_test_main.h"
#include "nexo_listing_fixture.h"
#include "dam/nexo_search_box.h"
#include "dam/nexo_sidebar.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/label.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace bl::test;
using plan = fake_connector_logins::plan;

namespace {

QJsonObject provider_with(const QString& id, const QString& name, const QJsonObject& capabilities)
{
    // Inserting replaces a "capabilities" value that is already there, so the caller's object is
    // the whole set and nothing is merged.
    QJsonObject p = provider_json(id, name);
    p.insert("capabilities", capabilities);
    return p;
}

QLineEdit* field_of(nexo_search_box* box)
{
    return box->findChild<QLineEdit*>();
}

// Texts of the message boxes the sidebar runs, each closed at once.
struct box_recorder
{
    QStringList texts;
    box_recorder()
    {
        // The hook is shared and holds this recorder's address, so only the latest recorder gets
        // the dialogs, and the destructor has to take the hook out again.
        vel::message_box::scripted_answer = [this](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d))
                texts << box->text();
            // Accepts other dialogs too, without recording them, since an open modal dialog would
            // hold up the test.
            d->accept();
        };
    }
    ~box_recorder() { vel::message_box::scripted_answer = nullptr; }
};

} // namespace

class test_nexo_sidebar : public QObject
{
    Q_OBJECT

private slots:
    void account_row_follows_the_session();
    void refused_switch_warns();
    void blocked_fold_stays_open();
    void logged_in_line_data();
    void logged_in_line();
    void search_row_follows_the_provider_data();
    void search_row_follows_the_provider();
    void sidebar_search_is_remembered_and_refusal_restores();
};

void test_nexo_sidebar::account_row_follows_the_session()
{
    {
        vel::nexo::client signed_out;
        nexo_store store(&signed_out);
        nexo_sidebar sidebar(&store, &signed_out, QImage(), QImage(), QFont());
        sidebar.show();
        QVERIFY(!sidebar.menu_button_widget()->isVisible());
        QVERIFY(!sidebar.account_pages()->isVisible());
        // The row around the hidden pages keeps its 48 pixels while signed out.
        QCOMPARE(sidebar.account_pages()->parentWidget()->height(), 48);
    }
    listing_fixture f;
    f.dam.folders["root"] = {{}, 1};
    f.open();
    nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(), QImage(), QFont());
    sidebar.show();
    QVERIFY(sidebar.menu_button_widget()->isVisible());
    QCOMPARE(sidebar.account_pages()->currentWidget(), sidebar.picker());
    QVERIFY(sidebar.picker()->isEnabled());
    QCOMPARE(sidebar.picker()->caption, f.store().open_connection_label());

    // A DAM login in the browser: "Cancel" in place of the picker.
    fake_connector_logins::plan waiting;
    // A login that never ends holds the store in dam_login until it is cancelled. The plan is
    // queued before connect_available(), so that it is there when the login starts.
    waiting.result = fake_connector_logins::login_result::never;
    f.logins->queue.append(waiting);
    f.store().connect_available("vault");
    QTRY_COMPARE(f.store().current(), nexo_store::operation::dam_login);
    auto* cancel = qobject_cast<QPushButton*>(sidebar.account_pages()->currentWidget());
    // The cast alone would not prove that the page changed, as the picker may be a push button as
    // well; the pointers are therefore compared too.
    QVERIFY(cancel && cancel != static_cast<QWidget*>(sidebar.picker()));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(cancel->isEnabled());
    cancel->click();
    QTRY_COMPARE(f.store().current(), nexo_store::operation::none);
    QCOMPARE(sidebar.account_pages()->currentWidget(), sidebar.picker());
}

void test_nexo_sidebar::refused_switch_warns()
{
    listing_fixture f;
    f.dam.folders["root"] = {folder_names({"Docs"}), 1};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(), QImage(), QFont());
    box_recorder boxes;
    // Returning true means transfers are running. The guard is set only after the first folder is
    // open, so it meets just the switch below.
    f.store().set_transfer_guard([] { return true; });
    // Called on the store, not through the sidebar: the warning has to appear whoever asked for
    // the switch. Comparing the whole list also shows that there is only one box.
    f.store().select_folder("id-Docs", {}, {});
    QTRY_COMPARE(boxes.texts,
                 QStringList{"Downloads or uploads are running. Let them finish or cancel them first."});
}

void test_nexo_sidebar::blocked_fold_stays_open()
{
    // Folding has to work without a store or a client.
    nexo_sidebar sidebar(nullptr, nullptr, QImage(), QImage(), QFont());
    QSignalSpy folds(&sidebar, &nexo_sidebar::collapsed_changed);
    sidebar.set_collapse_blocked([] { return true; });
    // The refused toggle still emits collapsed_changed, with false, so a listener that expected
    // the fold learns that the sidebar is open.
    sidebar.toggle_collapsed();
    QVERIFY(!sidebar.is_collapsed());
    QCOMPARE(sidebar.width(), 210);
    QCOMPARE(folds.size(), 1);
    QCOMPARE(folds[0][0].toBool(), false);

    sidebar.set_collapse_blocked({});
    // An empty function lifts the block, and the width goes from 210 to 12. This is the second
    // signal; the set_collapsed() calls below must leave the count at 2, whether or not they
    // change anything.
    sidebar.toggle_collapsed();
    QVERIFY(sidebar.is_collapsed());
    QCOMPARE(sidebar.width(), 12);
    sidebar.set_collapsed(true); // already folded: nothing
    QCOMPARE(folds.size(), 2);
    sidebar.set_collapsed(false); // silent
    QCOMPARE(sidebar.width(), 210);
    QCOMPARE(folds.size(), 2);
}

void test_nexo_sidebar::logged_in_line_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("line");
    QTest::newRow("user and account") << "Ann" << "Design" << "Logged in as Ann (Design)";
    // The account is compared without its outer spaces: " Ann " equals "Ann", so no bracket is
    // added.
    QTest::newRow("equal names once") << "Ann" << " Ann " << "Logged in as Ann";
    QTest::newRow("account only") << "" << "Design" << "Logged in as Design";
    QTest::newRow("none") << "" << "" << "Logged in";
    // Goes with the PlainText check in the test: the tags have to appear as typed characters, not
    // as bold text.
    QTest::newRow("markup stays text") << "<b>Ann</b>" << "" << "Logged in as <b>Ann</b>";
}

void test_nexo_sidebar::logged_in_line()
{
    QFETCH(QString, user);
    QFETCH(QString, account);
    QFETCH(QString, line);
    nexo_store_fixture f;
    // Registered before restore(), so whichever step asks for the token check gets this row's
    // names.
    f.nexo->on("/auth/checkToken", fake_connector::auth::nexo, [=](const recorded_request&) {
        return scripted_reply::json(QJsonObject{{"user", user}, {"account", account}});
    });
    f.restore();
    nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(), QImage(), QFont());
    sidebar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
    sidebar.show_menu();
    // Awaited, since the names come with a server reply and the line may change after the menu has
    // opened.
    QTRY_COMPARE(sidebar.logged_in_text(), line);
    auto* label = sidebar.menu()->container->findChild<vel::label*>();
    QVERIFY(label);
    QTRY_COMPARE(label->text(), line);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QStringList entries;
    for (QPushButton* b : sidebar.menu()->get_buttons())
        entries << b->text();
    QCOMPARE(entries, (QStringList{"Refresh", "Manage Connections", "Help"}));
    // The popup is closed before the sidebar goes out of scope.
    sidebar.menu()->hidePopup();
}

void test_nexo_sidebar::search_row_follows_the_provider_data()
{
    // "box" holds for the search field and the recents button alike, and "folders" for both the
    // header and the tree area, so each pair has to show or hide together.
    QTest::addColumn<QJsonObject>("capabilities");
    QTest::addColumn<bool>("box");
    QTest::addColumn<bool>("notice");
    QTest::addColumn<bool>("folders");
    QTest::newRow("no search") << QJsonObject{} << false << false << true;
    // The key's presence is enough; its object may be empty.
    QTest::newRow("search") << QJsonObject{{"assetSearch", QJsonObject{}}} << true << false << true;
    // Search is supported here, yet the flag takes the box away again.
    QTest::newRow("always in folder")
        << QJsonObject{{"assetSearch", QJsonObject{{"alwaysSearchInFolder", true}}}} << false << false << true;
    QTest::newRow("no folder navigation") << QJsonObject{{"folderNavigationDisabled", true}} << false << true << false;
}

void test_nexo_sidebar::search_row_follows_the_provider()
{
    QFETCH(QJsonObject, capabilities);
    listing_fixture f;
    // The id and the name differ on purpose for the check: the notice below has to say "Photos",
    // not "archive".
    f.provider_list = QJsonArray{provider_with("archive", "Photos", capabilities)};
    f.open();
    nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(), QImage(), QFont());
    sidebar.show();
    QTEST(sidebar.search()->isVisible(), "box");
    QTEST(sidebar.recents_button()->isVisible(), "box");
    QTEST(sidebar.notice()->isVisible(), "notice");
    QTEST(sidebar.folders_header_widget()->isVisible(), "folders");
    QTEST(sidebar.tree_area_widget()->isVisible(), "folders");
    if (sidebar.notice()->isVisible())
        QCOMPARE(sidebar.notice()->text(),
                 QStringLiteral("Folder navigation is not supported by Photos. Please use the search instead."));

    // With no provider there are no capabilities to go by, so the folder area stays and neither
    // the search row nor the notice appears.
    nexo_store_fixture none; // no provider selected
    none.restore();
    nexo_sidebar plain(&none.store(), none.client.get(), QImage(), QImage(), QFont());
    plain.show();
    QVERIFY(!plain.search()->isVisible() && !plain.notice()->isVisible());
    QVERIFY(plain.folders_header_widget()->isVisible() && plain.tree_area_widget()->isVisible());
}

void test_nexo_sidebar::sidebar_search_is_remembered_and_refusal_restores()
{
    listing_fixture f;
    f.provider_list = QJsonArray{provider_with("archive", "Archive", {{"assetSearch", QJsonObject{}}})};
    f.dam.folders["root"] = {{}, 1};
    f.dam.search_hits["cats"] = 2;
    f.open();
    nexo_sidebar sidebar(&f.store(), f.client.get(), QImage(), QImage(), QFont());
    sidebar.show();
    QLineEdit* field = field_of(sidebar.search());
    QTest::keyClicks(field, "cats");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(f.store().query().text, QStringLiteral("cats"));
    QCOMPARE(f.store().query().scope, nexo_store::search_scope::connection);
    // Recent searches are kept per connection, here under "a1".
    QCOMPARE(f.store().recent_searches().value("a1"), QStringList{"cats"});
    // The first search has to finish before the guard is set, so that the refusal below concerns
    // only "dogs".
    QTRY_VERIFY(!f.store().query().running);

    box_recorder boxes;
    // From here on the store refuses a new search: "dogs" is typed and sent, the query stays
    // "cats", the field is put back to match it, and one box explains why.
    f.store().set_transfer_guard([] { return true; });
    field->setText("dogs");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(f.store().query().text, QStringLiteral("cats"));
    QCOMPARE(field->text(), QStringLiteral("cats")); // the box shows the store's search again
    QCOMPARE(boxes.texts.size(), 1);
}

BL_TEST_MAIN(test_nexo_sidebar)
#include "test_nexo_sidebar.moc"
