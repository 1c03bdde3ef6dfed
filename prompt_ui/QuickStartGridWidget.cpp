/*
 * Shows the rows of a prompt model as a scrolling grid of cards under category headers. A model
 * reset, a mode change or a new grid count discards the widgets and builds new ones, which are
 * then laid out and sized. Resizing keeps the widgets, picks a column count for the viewport width
 * and, if it changed, lays them out again. One ordered list of widgets, each flagged as header or
 * card, drives both the layout and the height calculation, so the two must walk it by the same
 * rules. Card signals are sent on with the card's seed.
 */
#include "QuickStartGridWidget.h"

#include "QuickStartPromptModel.h"
#include "QuickStartTileWidget.h"

#include "vel/ui/palette.h"
#include "vel/ui/style_appliers.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kMinTile = 200;
constexpr int kMaxTile = 360;
constexpr int kPreferredTile = 280;

// Rounds up for positive operands: 990 over 370 gives 3.
int ceilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

} // namespace

QuickStartGridWidget::QuickStartGridWidget(QWidget* parent) : QScrollArea(parent)
{
    // The scroll area must not stretch the content, because updateTileSizes works out its exact
    // size.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(QStringLiteral("QScrollArea { background-color: %1; border: none; }")
                      .arg(ui_color::css(ui_color::canvas))
                  + ui_color::tooltip_css());
    vel::style_scroll_bars(this);
    m_content = new QWidget;
    m_content->setStyleSheet(QStringLiteral("background-color: transparent;"));
    m_layout = new QGridLayout(m_content);
    m_layout->setSpacing(10);
    m_layout->setContentsMargins(10, 10, 10, 10);
    setWidget(m_content);
}

void QuickStartGridWidget::setModel(QuickStartPromptModel* model)
{
    if (model == m_model)
        return;
    if (m_model)
        disconnect(m_model, &QAbstractItemModel::modelReset, this, &QuickStartGridWidget::rebuildTiles);
    m_model = model;
    if (m_model) {
        // Set before connecting, so a reset caused by the mode change cannot trigger a rebuild
        // ahead of the one below.
        m_model->setEditorMode(m_mode == Editor);
        connect(m_model, &QAbstractItemModel::modelReset, this, &QuickStartGridWidget::rebuildTiles);
    }
    rebuildTiles();
    updateTileSizes(true);
}

void QuickStartGridWidget::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_model)
        m_model->setEditorMode(m_mode == Editor);
    // Needed even if the rows stay the same, since wireCard chooses connections and buttons by
    // mode.
    rebuildTiles();
}

void QuickStartGridWidget::setCountX(int count)
{
    count = qMax(1, count);
    if (count == m_countX)
        return;
    m_countX = count;
    // A rebuild rather than a new layout, because the number of placeholder cards depends on
    // countX times countY.
    rebuildTiles();
}

void QuickStartGridWidget::setCountY(int count)
{
    count = qMax(1, count);
    if (count == m_countY)
        return;
    m_countY = count;
    rebuildTiles();
}

// The value is only a starting point: the call below recomputes the columns at once and may
// replace it with a count that suits the viewport.
void QuickStartGridWidget::setVisibleCountX(int count)
{
    count = qMax(1, count);
    if (count == m_visibleCountX)
        return;
    m_visibleCountX = count;
    updateTileSizes(true);
}

void QuickStartGridWidget::setVisibleCountY(int count)
{
    count = qMax(1, count);
    if (count == m_visibleCountY)
        return;
    m_visibleCountY = count;
    updateTileSizes(true);
}

QList<QWidget*> QuickStartGridWidget::headers() const
{
    QList<QWidget*> result;
    for (const auto& item : m_items)
        if (item.second)
            result << item.first;
    return result;
}

// The margins here count towards the header's size hint, which updateTileSizes adds to the content
// height.
QWidget* QuickStartGridWidget::makeHeader(const QString& category)
{
    auto* header = new QWidget(m_content);
    header->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 16, 0, 6);
    layout->setSpacing(10);
    auto* label = new QLabel(category, header);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 16px; font-weight: 700; }")
                             .arg(ui_color::css(ui_color::text)));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* line = new QFrame(header);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    line->setStyleSheet(QStringLiteral("QFrame { color: %1; background: %1; }").arg(ui_color::css(ui_color::text)));
    line->setFixedHeight(1);
    layout->addWidget(label);
    layout->addWidget(line);
    return header;
}

// A negative row makes a blank, disabled card that only fills a slot. Other rows are read from the
// model, which must be set, and are then wired by type and mode.
QuickStartTileWidget* QuickStartGridWidget::makeCard(int row, int type)
{
    auto* card = new QuickStartTileWidget(m_content);
    if (row >= 0) {
        const QModelIndex index = m_model->index(row);
        card->setTitle(index.data(QuickStartPromptModel::TitleRole).toString());
        card->setDescription(index.data(QuickStartPromptModel::DescriptionRole).toString());
        card->setJsonPath(index.data(QuickStartPromptModel::JsonPathRole).toString());
        card->setImagePath(index.data(QuickStartPromptModel::ThumbnailDataRole).toString());
        card->seed = index.data(QuickStartPromptModel::SeedRole).toString();
    }
    if (row < 0) {
        card->setVisualState(QuickStartTileWidget::Normal);
        card->setEditingEnabled(false);
        card->setEditorActionButtonsVisible(false);
        card->setTitle(QString());
        card->setDescription(QString());
        card->setImagePath(QString());
        card->setJsonPath(QString());
        card->seed.clear();
        card->setEnabled(false);
    } else {
        wireCard(card, type);
    }
    return card;
}

// Connects a card according to its entry type and the current mode. Outside editor mode an
// ordinary card can only be loaded; editor mode adds editing, revealing and saving text, and for
// Card entries changing the thumbnail.
void QuickStartGridWidget::wireCard(QuickStartTileWidget* card, int type)
{
    if (type == QuickStartPromptModel::AddTile) {
        card->setVisualState(QuickStartTileWidget::AddTile);
        card->setEditorActionButtonsVisible(false);
        // Replaces the title and description that makeCard has just read from the model.
        card->setTitle(tr("Add Quick Start prompt"));
        card->setDescription(tr("Choose a JSON file to copy into Quick Start"));
        card->setImagePath(QString());
        card->setJsonPath(QString());
        connect(card, &QuickStartTileWidget::addRequested, this, &QuickStartGridWidget::onAddTileRequested);
        card->setEditingEnabled(false);
        return;
    }
    const bool editor = m_mode == Editor;
    card->setVisualState(QuickStartTileWidget::Normal);
    // The seed is read when the signal fires, not when it is connected, so a later change to
    // card->seed is respected.
    connect(card, &QuickStartTileWidget::loadRequested, this, [this, card] { emit openSnippetRequested(card->seed); });
    if (editor) {
        connect(card, &QuickStartTileWidget::editRequested, this, [this, card] { emit editSnippetRequested(card->seed); });
        connect(card, &QuickStartTileWidget::revealInFileBrowserRequested, this,
                &QuickStartGridWidget::revealQuickStartFileRequested);
        connect(card, &QuickStartTileWidget::cardTextSaveRequested, this,
                [this, card](const QString& name, const QString& description) {
                    emit saveQuickStartCardTextRequested(card->seed, name, description);
                });
        if (type == QuickStartPromptModel::Card)
            connect(card, &QuickStartTileWidget::thumbnailChangeRequested, this,
                    [this, card](const QImage& image) { emit updateQuickStartThumbnailRequested(card->seed, image); });
    }
    card->setEditorActionButtonsVisible(editor);
    card->setEditingEnabled(editor && type == QuickStartPromptModel::Card);
}

// Discards each widget and creates new ones from the model. Without a model the grid is left
// empty.
void QuickStartGridWidget::rebuildTiles()
{
    for (const auto& item : std::as_const(m_items)) {
        m_layout->removeWidget(item.first);
        item.first->hide();
        // Deletion is deferred because the rebuild may have been started by a signal from one of
        // these cards.
        item.first->deleteLater();
    }
    m_items.clear();
    m_cards.clear();
    if (m_model) {
        const int rows = m_model->rowCount();
        // Short models are padded with blank cards: 4 rows in a 3 by 2 grid give 6 slots, so 2
        // blanks, while 9 rows give none. Header rows count as slots too.
        const int slotCount = qMax(rows, m_countX * m_countY);
        for (int i = 0; i < slotCount; ++i) {
            const int type = i < rows ? m_model->index(i).data(QuickStartPromptModel::EntryTypeRole).toInt() : 0;
            if (i < rows && type == QuickStartPromptModel::CategoryHeader) {
                m_items.append({makeHeader(m_model->index(i).data(QuickStartPromptModel::CategoryRole).toString()), true});
                continue;
            }
            QuickStartTileWidget* card = makeCard(i < rows ? i : -1, type);
            m_cards.append(card);
            m_items.append({card, false});
        }
        relayoutTiles();
    }
    for (const auto& item : std::as_const(m_items))
        item.first->show();
    // Keeps the current column count; only the tile and content sizes are brought up to date.
    updateTileSizes(false);
}

// Places headers across the full width and cards from left to right. It also runs on widgets
// already in the grid, which Qt then moves to their new cells.
void QuickStartGridWidget::relayoutTiles()
{
    if (!m_layout || m_items.isEmpty())
        return;
    const int cols = qMax(1, m_countX);
    int row = 0;
    int column = 0;
    for (const auto& item : std::as_const(m_items)) {
        if (item.second) {
            // A header closes a row that is only partly filled. With 3 columns, a header and 4
            // cards occupy rows 0 to 2, and the next header goes to row 3; after a full row the
            // counter has already moved on.
            if (column != 0)
                ++row;
            m_layout->addWidget(item.first, row, 0, 1, cols);
            ++row;
            column = 0;
            continue;
        }
        m_layout->addWidget(item.first, row, column);
        if (++column == cols) {
            column = 0;
            ++row;
        }
    }
}

// Picks the column count whose tiles come closest to the preferred width, within the minimum and
// maximum tile sizes. At width 1000 with margins and spacing of 10, e is 990, the limits are 3 and
// 4 and the preference is 3.
int QuickStartGridWidget::resolvedColumnCountForViewportWidth(int width) const
{
    const int current = qMax(1, m_visibleCountX);
    if (width <= 0 || !m_layout)
        return current;
    const int s = m_layout->horizontalSpacing();
    const QMargins m = m_layout->contentsMargins();
    const int available = width - m.left() - m.right();
    // One extra gap is added so that n columns take exactly n times tile plus spacing, which lets
    // plain division count them.
    const int e = available + s;
    if (e < 1)
        return 1;
    const int minCols = qMax(1, ceilDiv(e, kMaxTile + s));
    const int maxCols = qMax(1, qMax(minCols, e / (kMinTile + s)));
    // Adding half the divisor rounds to the nearest count: 990 plus 145 is 1135, and over 290 that
    // gives 3.
    const int pref = qMax(1, (e + (kPreferredTile + s) / 2) / (kPreferredTile + s));
    const int target = qMax(minCols, qMin(maxCols, pref));
    const int tw = (available - s * (current - 1)) / current;
    // A change also needs the present tiles to be more than 12 px off the preferred 280. At width
    // 1000, 4 columns make tiles of 237, below 268, so the count drops to 3.
    if (target > current)
        return tw > 292 ? target : current;
    if (target < current)
        return tw < 268 ? target : current;
    return current;
}

int QuickStartGridWidget::tileWidth() const
{
    if (!viewport() || !m_layout || m_visibleCountX <= 0)
        return kMinTile;
    const QMargins m = m_layout->contentsMargins();
    const int s = m_layout->horizontalSpacing();
    // Shares out the width left after margins and gaps: 1000 px and 3 columns give 320. The floor
    // of 200 can make the content wider than the viewport, and the horizontal scroll bar then
    // appears.
    return qMax(kMinTile,
                (viewport()->width() - m.left() - m.right() - s * (m_visibleCountX - 1)) / m_visibleCountX);
}

int QuickStartGridWidget::tileHeight() const
{
    // Nine sixteenths of the width less 16, plus a fixed 70: a width of 320 gives 171 + 70 = 241.
    // As the width is at least 200, the height is at least 173.
    return 70 + qMax(10, (tileWidth() * 450 - 7200) / 800);
}

// Works in a fixed order: columns, then tile size, then content size, each depending on the one
// before. Passing false skips the first step.
void QuickStartGridWidget::updateTileSizes(bool recomputeColumns)
{
    if (recomputeColumns && viewport()) {
        const int c = resolvedColumnCountForViewportWidth(viewport()->width());
        // Both counts are set together, so the grid is laid out with the same number of columns
        // the tile width is based on.
        if (c != m_visibleCountX || c != m_countX) {
            m_visibleCountX = c;
            m_countX = c;
            relayoutTiles();
        }
    }
    const int w = tileWidth();
    const int h = tileHeight();
    for (QuickStartTileWidget* card : std::as_const(m_cards))
        if (card->size() != QSize(w, h))
            card->setFixedSize(w, h);

    const int cols = qMax(1, m_countX);
    const int s = m_layout->horizontalSpacing();
    const int vs = m_layout->verticalSpacing();
    const int contentWidth = cols * w + (cols - 1) * s;
    const QMargins m = m_layout->contentsMargins();
    // Adds up the height by the same row rules as relayoutTiles, so a change to one has to be made
    // in both. A header and 4 cards in 3 columns give the margins, the header, two card rows and
    // two gaps.
    int height = m.top() + m.bottom();
    int row = 0;
    int column = 0;
    for (const auto& item : std::as_const(m_items)) {
        if (item.second) {
            item.first->setFixedWidth(qMax(1, contentWidth));
            height += (row > 0 ? vs : 0) + item.first->sizeHint().height();
            ++row;
            column = 0;
            continue;
        }
        // Only the first card of a row adds height; the others share it.
        if (column == 0) {
            height += (row > 0 ? vs : 0) + h;
            ++row;
        }
        if (++column == cols)
            column = 0;
    }
    const QSize size(m.left() + m.right() + contentWidth, height);
    m_content->setMinimumSize(size);
    m_content->resize(size);
}

void QuickStartGridWidget::onAddTileRequested()
{
    // An add tile does nothing outside editor mode.
    if (m_mode == Editor)
        emit importNewQuickStartPromptRequested();
}

void QuickStartGridWidget::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    updateTileSizes(true);
}

void QuickStartGridWidget::hideEvent(QHideEvent* event)
{
    // The list includes blank cards and the add tile, so they get this call as well.
    for (QuickStartTileWidget* card : std::as_const(m_cards))
        card->abandonInlineEditingIfAny();
    QScrollArea::hideEvent(event);
}
