/*
 * Drives the folder tree view and the busy spinner against a store whose server replies are
 * scripted by a fixture. Tests that need rows set the fake folders first, open the store, wait
 * until the open folder is complete and only then build the view on that store. Checks go both
 * ways: a user's expand or refresh has to reach the store as a folder read, while a signal from
 * the store has to move the view without causing one. Replies arrive through the event loop, so
 * their effects are awaited with the QTRY macros, and only direct effects are compared at once.
 */
#include "bl_test_main.h"
#include "dam/nexo_busy_spinner.h"
#include "dam/nexo_folder_tree.h"
#include "nexo_listing_fixture.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStandardItem>
#include <QTest>

using namespace bl::test;

class test_nexo_folder_tree : public QObject
{
    Q_OBJECT

private slots:
    void spinner_follows_the_store();
    void expanding_reads_the_folder();
    void store_expansions_make_no_calls();
    void column_is_at_least_the_viewport();
    void placeholder_stands_in_for_rows();
    void refresh_needs_an_open_folder();
};

namespace {

// The view with its column width hint in reach.
struct probe_tree : nexo_folder_tree
{
    using nexo_folder_tree::nexo_folder_tree;
    using nexo_folder_tree::sizeHintForColumn;
};

// Brightest grey of the image's top rows, where the progress arc starts.
int brightest_top(const QImage& image)
{
    // Covers x 5 to 8 and y 0 to 3, the top centre of the 14 by 14 image that the spinner test
    // renders. A smaller image would put these pixels out of range.
    int best = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 5; x < 9; ++x)
            best = std::max(best, qGray(image.pixel(x, y)));
    return best;
}

} // namespace

void test_nexo_folder_tree::spinner_follows_the_store()
{
    listing_fixture f;
    // Both replies stall, so the load begun by restore() stays unfinished and the busy state holds
    // while progress is emitted by hand.
    const scripted_reply never = scripted_reply::failing(fault::stall);
    f.nexo->script("/assets/folder/*", {never, never});
    QWidget host;
    auto* spinner = new nexo_busy_spinner(&host);
    spinner->bind_to(&f.store());
    // A child of a hidden parent is never visible, so the host is shown before isVisible() is
    // asked.
    host.show();
    QVERIFY(spinner->isHidden());
    f.restore();
    QTRY_VERIFY(f.store().is_tree_loading());
    QVERIFY(spinner->isVisible() && spinner->is_turning());

    emit f.store().load_progress(0, 0); // no total: still turning
    QVERIFY(spinner->is_turning());
    emit f.store().load_progress(0, 10);
    QVERIFY(!spinner->is_turning());
    QCOMPARE(spinner->progress_value(), 0.0);
    QImage at_zero(14, 14, QImage::Format_ARGB32);
    // Starting from black, a grey above 150 can only come from what render() paints.
    at_zero.fill(Qt::black);
    spinner->render(&at_zero);
    QVERIFY(brightest_top(at_zero) > 150); // the 1-degree arc at 12 o'clock
    emit f.store().load_progress(5, 10);
    QCOMPARE(spinner->progress_value(), 0.5);

    // Ends the loading state without a reply. The value falls back to -1, which keeps "no
    // progress" apart from a real 0 of 10.
    f.store().clear_folder_loading();
    QVERIFY(spinner->isHidden() && !spinner->is_turning());
    QCOMPARE(spinner->progress_value(), -1.0);
    emit f.store().load_progress(5, 10); // ignored while idle
    QCOMPARE(spinner->progress_value(), -1.0);
}

void test_nexo_folder_tree::expanding_reads_the_folder()
{
    listing_fixture f;
    f.dam.folders["root"] = {folder_names({"Docs"}), 2};
    f.dam.folders["id-Docs"] = {{}, 1};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    nexo_folder_tree tree(&f.store());
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));

    // Another folder: read without reaching the bar.
    const auto shown = f.results.size();
    const QModelIndex docs = f.store().index_for_folder("id-Docs");
    tree.setExpanded(docs, true);
    // The role turns true once the folder's children are in, so the count below is taken after the
    // read, when a wrongly shown result would already be recorded.
    QTRY_VERIFY(docs.data(nexo_store::children_loaded_role).toBool());
    QCOMPARE(f.results.size(), shown);
    QVERIFY(f.store().open_state().expanded_folders.contains("id-Docs"));
    QCOMPARE(f.reads().last().path(), QStringLiteral("/api/v1/assets/folder/id-Docs"));

    // The open folder: read and shown again, so the bar is emptied first.
    const QModelIndex root = f.store().index_for_folder("root");
    // QTreeView reports only real changes, so the root is folded first to make the next expand
    // count.
    tree.setExpanded(root, false);
    QVERIFY(!f.store().open_state().expanded_folders.contains("root"));
    tree.setExpanded(root, true);
    // Compared without waiting: the emptying entry has to be recorded inside setExpanded(), before
    // the reply can append its own.
    QCOMPARE(f.results.last(), (QVariantList{0, 0, false, true}));
    QTRY_VERIFY(f.store().is_open_folder_complete());
}

void test_nexo_folder_tree::store_expansions_make_no_calls()
{
    listing_fixture f;
    f.dam.folders["root"] = {folder_names({"Docs"}), 2};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    nexo_folder_tree tree(&f.store());
    const QModelIndex docs = f.store().index_for_folder("id-Docs");
    QVERIFY(!tree.isExpanded(docs));
    const auto reads = f.reads().size();
    // The test emits this in the store's place, so the store's own state is untouched. If the view
    // reported the expansion back as a user action, the id would turn up in expanded_folders
    // below.
    emit f.store().folder_expand_changed("id-Docs", true);
    QVERIFY(tree.isExpanded(docs));
    // Gives a read that was merely queued the time to go out; without the wait it would escape the
    // count.
    QTest::qWait(20);
    QCOMPARE(f.reads().size(), reads);
    QVERIFY(!f.store().open_state().expanded_folders.contains("id-Docs"));
    emit f.store().folder_expand_changed("unknown", true); // ignored
}

void test_nexo_folder_tree::column_is_at_least_the_viewport()
{
    listing_fixture f;
    f.dam.folders["root"] = {folder_names({"A folder with a very long name that does not fit", "B"}), 0};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    probe_tree tree(&f.store());
    tree.resize(120, 200);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    // The column takes the larger of the viewport width and the widest row's hint plus 8. In a
    // tree 120 wide the long name exceeds the viewport, so the hint decides and the horizontal bar
    // gets a range.
    const int wide = tree.sizeHintForColumn(0) + 8;
    QVERIFY(wide > tree.viewport()->width());
    QTRY_COMPARE(tree.header()->sectionSize(0), wide);
    QTRY_VERIFY(tree.horizontalScrollBar()->maximum() > 0);

    // Swaps the fake reply and reads again, so the long row goes away and the column has to
    // shrink. Waiting for one child under the root row proves that the new rows are in before the
    // width is compared.
    f.dam.folders["root"] = {folder_names({"B"}), 0};
    f.store().reread_open_folder();
    QTRY_COMPARE(f.store().tree_model()->item(0)->rowCount(), 1);
    QTRY_COMPARE(tree.header()->sectionSize(0), std::max(tree.viewport()->width(), tree.sizeHintForColumn(0) + 8));
    QCOMPARE(tree.header()->sectionSize(0), tree.viewport()->width());
}

void test_nexo_folder_tree::placeholder_stands_in_for_rows()
{
    nexo_store_fixture f; // signed in, no DAM connection
    f.restore();
    nexo_folder_tree tree(&f.store());
    tree.resize(200, 120);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QCOMPARE(f.store().tree_placeholder(), QStringLiteral("Connect a DAM to browse folders."));
    QCOMPARE(tree.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QImage shot = tree.viewport()->grab().toImage();
    // Counts pixels with a grey above 100. More than 20 are required, so an empty dark viewport
    // fails; the wording itself is checked through tree_placeholder() above.
    int text_pixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            text_pixels += qGray(shot.pixel(x, y)) > 100 ? 1 : 0;
    QVERIFY(text_pixels > 20);
}

void test_nexo_folder_tree::refresh_needs_an_open_folder()
{
    {
        nexo_store_fixture f;
        f.restore();
        nexo_folder_tree tree(&f.store());
        // The caller owns the menu. Declared after the tree, it is deleted before it.
        std::unique_ptr<QMenu> menu(tree.make_context_menu());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Refresh"));
        QVERIFY(!menu->actions()[0]->isEnabled());
    }
    listing_fixture f;
    f.dam.folders["root"] = {{}, 2};
    f.open();
    QTRY_VERIFY(f.store().is_open_folder_complete());
    nexo_folder_tree tree(&f.store());
    std::unique_ptr<QMenu> menu(tree.make_context_menu());
    QVERIFY(menu->actions()[0]->isEnabled());
    const int reads = f.store().n_open_folder_reads();
    menu->actions()[0]->trigger();
    // No wait here: the counter has to rise when the read starts, not when its reply arrives.
    QCOMPARE(f.store().n_open_folder_reads(), reads + 1);
}

BL_TEST_MAIN(test_nexo_folder_tree)
#include "test_nexo_folder_tree.moc"
