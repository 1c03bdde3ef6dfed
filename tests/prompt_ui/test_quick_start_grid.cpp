/*
 * Checks how the quick start grid lays out its cards and passes on their requests. Prompts are
 * written to a temporary folder, loaded into a SnippetMultiCollection and given to the model, from
 * which the grid builds headers, cards and fillers. The tests then compare card sizes and layout
 * cells, or emit card signals and look at what the grid sends out in Browse and Editor mode.
 */
#include "bl_test_main.h"

#include "prompt_ui/QuickStartGridWidget.h"
#include "prompt_ui/QuickStartPromptModel.h"
#include "prompt_ui/QuickStartTileWidget.h"
#include "quick_start_cards.h"
#include "prompts/SnippetCollection.h"
#include "prompts/SnippetMultiCollection.h"

#include <QDir>
#include <QGridLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vel;

namespace {

void writePrompt(const QString& folder, const QString& name, const QString& category)
{
    // QVERIFY returns from this helper only: a failed write marks the test as failed, but the
    // calling test runs on.
    QVERIFY(writeCardPrompt(folder, name, category));
}

// Grid cell (row, column) of a widget.
QPoint cellOf(QGridLayout* layout, QWidget* w)
{
    // The point holds the row in x and the column in y. A widget that is not in the layout leaves
    // the -1 values and gives (-1, -1).
    int row = -1, column = -1, rs = 0, cs = 0;
    layout->getItemPosition(layout->indexOf(w), &row, &column, &rs, &cs);
    return {row, column};
}

// A grid in Browse mode with 2 x 2 slots and an empty model. The model is declared first, so it
// outlives the grid that points to it.
struct Grid
{
    QuickStartPromptModel model;
    QuickStartGridWidget grid;
    Grid()
    {
        grid.setMode(QuickStartGridWidget::Browse);
        grid.setModel(&model);
        grid.setCountX(2);
        grid.setCountY(2);
        grid.setVisibleCountX(2);
        grid.setVisibleCountY(2);
    }
};

} // namespace

class test_quick_start_grid : public QObject
{
    Q_OBJECT
private slots:
    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("startColumns");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QSize>("card");
        QTest::addColumn<bool>("horizontalBar");
        // The widths fit 10 pixels per column plus 10 more for gaps and margins: (1200 - 50) / 4
        // gives 287. The heights fit (width - 16) * 9 / 16 + 70, here 152 + 70 = 222. At 400, two
        // cards of 200 need 430, hence the horizontal bar.
        QTest::newRow("1200") << 1200 << 2 << 4 << QSize(287, 222) << false;
        QTest::newRow("1000") << 1000 << 2 << 3 << QSize(320, 241) << false;
        QTest::newRow("800") << 800 << 2 << 3 << QSize(253, 203) << false;
        QTest::newRow("400") << 400 << 2 << 2 << QSize(200, 173) << true;
        QTest::newRow("3630 keeps 13") << 3630 << 13 << 13 << QSize(268, 211) << false;
    }
    void columnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, startColumns);
        QFETCH(int, columns);
        QFETCH(QSize, card);
        QFETCH(bool, horizontalBar);
        Grid g;
        // Tall enough that no vertical scroll bar should take away width; the viewport check below
        // confirms it.
        g.grid.resize(width, 2000);
        g.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
        g.grid.setVisibleCountX(startColumns);
        QCOMPARE(g.grid.viewport()->width(), width);
        QCOMPARE(g.grid.visibleCountX(), columns);
        QCOMPARE(g.grid.countX(), columns);
        QCOMPARE(QSize(g.grid.tileWidth(), g.grid.tileHeight()), card);
        // Cards made anew must come out at the computed size too.
        g.grid.rebuildTiles();
        QCOMPARE(g.grid.cards().first()->size(), card);
        QCOMPARE(g.grid.horizontalScrollBar()->isVisible(), horizontalBar);
    }

    void emptyModelShowsDisabledFillers()
    {
        Grid g;
        QCOMPARE(g.grid.cards().size(), 4);
        for (QuickStartTileWidget* card : g.grid.cards()) {
            QVERIFY(!card->isEnabled());
            QVERIFY(card->title().isEmpty());
        }
        // Fillers run row by row, so the fourth of the 2 x 2 slots is at row 1, column 1.
        QCOMPARE(cellOf(g.grid.gridLayout(), g.grid.cards().at(3)), QPoint(1, 1));
    }

    // A header after a row with one card starts a new row; the next card goes below it.
    void headersStartRows()
    {
        QTemporaryDir dir;
        writePrompt(dir.filePath("A"), "one", "A");
        writePrompt(dir.filePath("B"), "two", "B");
        // Declared before the Grid, so the collection outlives the model, which is given a pointer
        // to it.
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(dir.path(), 0, SnippetLoadDepth::Full);
        Grid g;
        g.model.setCollection(&multi);
        QGridLayout* layout = g.grid.gridLayout();
        const QList<QWidget*> headers = g.grid.headers();
        QCOMPARE(headers.size(), 2);
        QCOMPARE(cellOf(layout, headers.at(0)), QPoint(0, 0));
        QCOMPARE(cellOf(layout, g.grid.cards().at(0)), QPoint(1, 0));
        // Column 1 of row 1 is still free, yet the second header goes to row 2 and its card to row
        // 3.
        QCOMPARE(cellOf(layout, headers.at(1)), QPoint(2, 0));
        QCOMPARE(cellOf(layout, g.grid.cards().at(1)), QPoint(3, 0));
        QCOMPARE(g.grid.cards().size(), 2);
    }

    void signalsCarryTheSeed()
    {
        QTemporaryDir dir;
        writePrompt(dir.filePath("A"), "one", "A");
        SnippetMultiCollection multi;
        multi.loadFromDirectoryLayout(dir.path(), 0, SnippetLoadDepth::Full);
        Grid g;
        g.model.setCollection(&multi);
        const QString seed = SnippetCollection::seedFromFilePath(dir.filePath("A/one.json"));
        QSignalSpy open(&g.grid, &QuickStartGridWidget::openSnippetRequested);
        QSignalSpy edit(&g.grid, &QuickStartGridWidget::editSnippetRequested);
        QSignalSpy add(&g.grid, &QuickStartGridWidget::importNewQuickStartPromptRequested);
        QSignalSpy text(&g.grid, &QuickStartGridWidget::saveQuickStartCardTextRequested);

        // The card's signals are emitted directly in place of real clicks, so this tests the
        // grid's forwarding alone. In Browse mode the open request passes, while edit and add
        // requests are dropped.
        emit g.grid.cards().first()->loadRequested();
        emit g.grid.cards().first()->editRequested();
        g.grid.onAddTileRequested();
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.at(0).at(0).toString(), seed);
        QCOMPARE(edit.count() + add.count(), 0);

        g.grid.setMode(QuickStartGridWidget::Editor);
        // Fetched again after the mode change instead of keeping a pointer to an earlier card.
        QuickStartTileWidget* card = g.grid.cards().first();
        QVERIFY(card->isEditingEnabled());
        // The card, the add card, then one filler of the 2 x 2 slots.
        QCOMPARE(g.grid.cards().size(), 3);
        QCOMPARE(g.grid.cards().at(1)->visualState(), QuickStartTileWidget::AddTile);
        emit card->editRequested();
        emit card->cardTextSaveRequested("n", "d");
        emit g.grid.cards().at(1)->addRequested();
        QCOMPARE(edit.count(), 1);
        QCOMPARE(edit.at(0).at(0).toString(), seed);
        // The grid puts the seed in front of the name and description, so the receiver knows which
        // prompt to save.
        QCOMPARE(text.at(0), (QVariantList{seed, "n", "d"}));
        QCOMPARE(add.count(), 1);
    }

    void countsAtLeastOne()
    {
        Grid g;
        g.grid.setCountX(0);
        QCOMPARE(g.grid.countX(), 1);
        // A count of 0 is raised to 1, and with 2 rows the empty model gives 1 x 2 fillers.
        QCOMPARE(g.grid.cards().size(), 2);
    }
};

BL_TEST_MAIN(test_quick_start_grid)
#include "test_quick_start_grid.moc"
