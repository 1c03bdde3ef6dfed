/*
 * Presents the rows of a prompt model as a scrollable grid of headers and cards, and offers the
 * cards' requests to the outside as its own signals. A listener is told which prompt is meant by a
 * seed or a file path and needs no pointer to the card itself.
 */
#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QScrollArea>

class QGridLayout;
class QuickStartPromptModel;
class QuickStartTileWidget;

// The Quick Start page's scroll area: cards in a grid whose column count
// follows the viewport width, a full-width header above each category.
class QuickStartGridWidget : public QScrollArea
{
    Q_OBJECT
public:
    enum Mode { Browse = 0, Editor = 1 };

    explicit QuickStartGridWidget(QWidget* parent = nullptr);

    void setModel(QuickStartPromptModel* model);
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void setCountX(int count);
    void setCountY(int count);
    void setVisibleCountX(int count);
    void setVisibleCountY(int count);
    int countX() const { return m_countX; }
    int visibleCountX() const { return m_visibleCountX; }

    void relayoutTiles();
    void updateTileSizes(bool recomputeColumns);
    int resolvedColumnCountForViewportWidth(int width) const;
    int tileWidth() const;
    int tileHeight() const;

    // Returned by reference, so a caller that triggers a rebuild while looping over it should take
    // a copy first.
    const QList<QuickStartTileWidget*>& cards() const { return m_cards; }
    QList<QWidget*> headers() const;
    QGridLayout* gridLayout() const { return m_layout; }

public slots:
    void rebuildTiles();
    void onAddTileRequested();

signals:
    void openSnippetRequested(const QString& seed);
    void editSnippetRequested(const QString& seed);
    void importNewQuickStartPromptRequested();
    void revealQuickStartFileRequested(const QString& filePath);
    // Carries both texts even if one was edited, because a card sends its stored value for the
    // other.
    void saveQuickStartCardTextRequested(const QString& seed, const QString& name, const QString& titleDescription);
    void updateQuickStartThumbnailRequested(const QString& seed, const QImage& image);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeHeader(const QString& category);
    QuickStartTileWidget* makeCard(int row, int type);
    void wireCard(QuickStartTileWidget* card, int type);

    // Null until a model is set, so code that reads it has to allow for that.
    QuickStartPromptModel* m_model = nullptr;
    QWidget* m_content = nullptr;
    QGridLayout* m_layout = nullptr;
    // Keeps headers and cards in one sequence. The flag is needed because a header spans the full
    // width while a card takes a single column.
    QList<QPair<QWidget*, bool>> m_items; // widget, is a header
    QList<QuickStartTileWidget*> m_cards;
    int m_countX = 2;
    int m_countY = 2;
    int m_visibleCountX = 2;
    int m_visibleCountY = 2;
    Mode m_mode = Browse;
};
