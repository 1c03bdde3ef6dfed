// Construction, layout and painting of the prompt visualizer.
#include "VisualizerWidget.h"

#include "CategoryListItemDelegate.h"
#include "visualizer_geometry.h"
#include "visualizer_painting.h"
#include "visualizer_thumbnail_cache.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/label.h"
#include "vel/ui/palette.h"
#include "vel/ui/style_appliers.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The .arg() call belongs to the first literal alone and replaces its three %1 marks with one
// colour, so groove, played part and remainder look the same and only the knob shows the value.
// The knob's -8px margins let it stand out of the thin groove: 3 + 8 + 8 gives its height of 19.
QString sliderStyle()
{
    const QString faint = ui_color::css(ui_color::text_faint);
    return QStringLiteral("QSlider::groove:horizontal{height:3px;background:%1;border-radius:1px;}"
                          "QSlider::sub-page:horizontal{height:3px;background:%1;border-radius:1px;}"
                          "QSlider::add-page:horizontal{height:3px;background:%1;border-radius:1px;}")
               .arg(faint)
        + QStringLiteral("QSlider::handle:horizontal{image:url(:/gui/fader/slider_knob.png);width:19px;height:19px;"
                         "margin:-8px 0;}");
}

} // namespace

// Sets up in a fixed order: the per-cell lists get their entries first because later code indexes
// them without growing them, then buildLayout() creates the widgets that the button, preview and
// placeholder calls dereference. The category request comes last, when the list it fills exists.
VisualizerWidget::VisualizerWidget(vel::api_proxy::prompt_visualizer_service* service, QWidget* parent)
    : QWidget(parent), m_service(service)
{
    // These lists run parallel to m_cellButtons: entry i of each belongs to cell i. An empty id, a
    // null pixmap and a null handle stand for a cell with nothing in it.
    for (int i = 0; i < kCellCount; ++i) {
        m_cellIds.append(QString());
        m_cellPixmaps.append(QPixmap());
        m_cellThumbnailHandles.append(Handle());
    }
    // Both sliders call start() on this timer, and starting a running QTimer begins its interval
    // anew. A drag therefore leads to one search, 200 ms after the last movement, instead of one
    // for each step.
    m_similarityDebounceTimer.setSingleShot(true);
    m_similarityDebounceTimer.setInterval(200);
    connect(&m_similarityDebounceTimer, &QTimer::timeout, this, &VisualizerWidget::requestSimilarityForCurrentState);
    buildLayout();
    // Works like the search timer: resizeEvent() restarts it, so the smooth scaling of the preview
    // and the ten cells runs once, 50 ms after the last resize.
    m_rescaleTimer.setSingleShot(true);
    m_rescaleTimer.setInterval(50);
    connect(&m_rescaleTimer, &QTimer::timeout, this, &VisualizerWidget::rescaleCachedPixmapsToFitPreviewAndGridCells);
    // Nothing has been picked yet, and both fetches need a current id to ask for.
    m_getImageButton->setEnabled(false);
    m_getPromptButton->setEnabled(false);
    updateActionButtonWidths();
    clearCurrentImage();
    for (QPushButton* cell : std::as_const(m_cellButtons))
        applyPlaceholderIcon(cell);

    visualizer_thumbnail_cache::cleanupExpired();
    connectSessionPersistenceToDefaultSettings();
    requestCategories();
}

// Stops the timers and releases whatever is still pending in each group of handles. The handles
// are not children of this widget, so destroying the widget alone would leave their requests
// running.
VisualizerWidget::~VisualizerWidget()
{
    m_similarityDebounceTimer.stop();
    m_rescaleTimer.stop();
    cancelPendingRequest(m_similarityHandle);
    cancelPendingRequest(m_largeThumbnailHandle);
    cancelPendingRequest(m_categoriesHandle);
    cancelUserInitiatedFetches();
    cancelCellThumbnails();
    cancelAllCategoryThumbnailHandles();
}

// Builds two items side by side: the category pane at index 0 and the column with controls and
// grid at index 1. previewBoxFor() reads the width of item 1, so an item added before the column
// would make it measure the wrong one.
void VisualizerWidget::buildLayout()
{
    setStyleSheet(QStringLiteral("background:%1;").arg(ui_color::css(ui_color::panel)));
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(7, 14, 14, 14);
    main->setSpacing(12);

    m_categoryPane = new QWidget(this);
    // A starting width only; updateCategoryListPaneWidth() replaces it once the category names are
    // known.
    m_categoryPane->setFixedWidth(270);
    auto* paneLayout = new QVBoxLayout(m_categoryPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(7);
    m_categoryList = new QListWidget(m_categoryPane);
    m_categoryList->setFrameStyle(0);
    m_categoryList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_categoryList->setMouseTracking(true);
    m_categoryList->viewport()->setAttribute(Qt::WA_Hover);
    m_categoryList->setFocusPolicy(Qt::NoFocus);
    m_categoryList->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The same 72 x 48 is passed to renderCategoryIcon() wherever a row's icon is drawn. Change
    // them together, or the icons get scaled by the view.
    m_categoryList->setIconSize(QSize(72, 48));
    m_categoryList->setSpacing(3);
    // Allows the view to measure one item and reuse its size for the others, so rows must not
    // differ in height.
    m_categoryList->setUniformItemSizes(true);
    m_categoryList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_categoryList->setStyleSheet(
        QStringLiteral("QListWidget{background-color:%1;border:none;color:%2;outline:none;}"
                       "QListWidget::viewport{background-color:%1;border:none;}")
            .arg(ui_color::css(ui_color::panel), ui_color::css(ui_color::text_list)));
    m_categoryList->setItemDelegate(new CategoryListItemDelegate(m_categoryList));
    vel::style_scroll_bars(m_categoryList);
    connect(m_categoryList, &QListWidget::itemSelectionChanged, this, &VisualizerWidget::onCategorySelectionChanged);
    paneLayout->addWidget(m_categoryList, 1);
    main->addWidget(m_categoryPane, 0);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* panel = new QWidget(this);
    buildControlsPanel(panel);
    column->addWidget(panel, 0);
    // buildGrid() creates m_gridFrame, so it has to run before the frame is added to the column.
    buildGrid();
    column->addWidget(m_gridFrame, 0, Qt::AlignHCenter);
    // The stretch takes up the height left over, which keeps the controls and the grid together at
    // the top.
    column->addStretch(1);
    main->addLayout(column, 1);
}

// Stacks the button row, the preview and the two slider rows in one panel. The margins and spacing
// chosen here are counted again in previewContainerChromeHeight(), so a new row or a changed gap
// must be reflected there too.
void VisualizerWidget::buildControlsPanel(QWidget* panel)
{
    panel->setStyleSheet(QStringLiteral("QWidget{background-color:%1;}").arg(ui_color::css(ui_color::panel)));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 4, 12, 10);
    layout->setSpacing(8);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // Only the height is fixed here. The width depends on the text and is set by
    // updateActionButtonWidths() when the labels change.
    auto makeButton = [this, panel](const QString& text) {
        auto* button = new button_round_quillon(text, QString(), panel);
        button->setFixedHeight(24);
        return button;
    };
    m_uploadButton = makeButton(tr("Upload Image"));
    m_takeMainImageButton = makeButton(tr("Take Main Image"));
    m_getImageButton = makeButton(tr("Get Image"));
    m_getPromptButton = makeButton(tr("Get Prompt"));
    auto* separator = new QFrame(panel);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setLineWidth(1);
    separator->setFixedHeight(14);
    separator->setStyleSheet(QStringLiteral("QFrame{color:%1;}").arg(ui_color::css(ui_color::separator)));
    buttons->addWidget(m_uploadButton);
    buttons->addWidget(m_takeMainImageButton);
    buttons->addWidget(separator);
    buttons->addWidget(m_getImageButton);
    buttons->addWidget(m_getPromptButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // The signal goes out before the widget's own handler, so directly connected listeners run
    // first. Get Image and Get Prompt follow the same order.
    connect(m_uploadButton, &QPushButton::clicked, this, [this] {
        emit uploadImageClicked();
        onUploadImageClicked();
    });
    // Signal to signal: the click is passed on and the widget itself does nothing with it.
    connect(m_takeMainImageButton, &QPushButton::clicked, this, &VisualizerWidget::takeMainImageClicked);
    connect(m_getImageButton, &QPushButton::clicked, this, [this] {
        emit loadImageClicked();
        onGetImageClicked();
    });
    connect(m_getPromptButton, &QPushButton::clicked, this, [this] {
        emit loadPromptClicked();
        onGetPromptClicked();
    });

    m_previewFrame = new QWidget(panel);
    m_previewFrame->setObjectName(QStringLiteral("visualizer-current-image-frame"));
    // The size policy matters only until updatePreviewGeometry() gives the frame a fixed size.
    m_previewFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_previewFrame->setStyleSheet(QStringLiteral("QWidget#visualizer-current-image-frame{background:transparent;}"));
    auto* previewLayout = new QVBoxLayout(m_previewFrame);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    m_previewLabel = new QLabel(m_previewFrame);
    m_previewLabel->setObjectName(QStringLiteral("visualizer-preview"));
    // With no margins in the frame's layout the label fills the frame, so the label's size is the
    // size the current image is scaled to.
    m_previewLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_previewLabel->setAlignment(Qt::AlignCenter);
    m_previewLabel->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;}")
                                      .arg(ui_color::css(ui_color::panel), ui_color::css(ui_color::text_preview)));
    previewLayout->addWidget(m_previewLabel);
    layout->addWidget(m_previewFrame, 0, Qt::AlignHCenter);

    // Builds one labelled slider, stores it in the member passed by reference and returns the row
    // with its two labels, whose widths are evened out once both rows exist. The value is set
    // before valueChanged is connected, so building the panel neither emits a change nor starts a
    // search.
    auto makeRow = [panel](const QString& left, const QString& right, QSlider*& slider, int value) {
        auto* row = new QWidget(panel);
        row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(6, 0, 6, 0);
        rowLayout->setSpacing(8);
        auto* leftLabel = new vel::label(left, row);
        auto* rightLabel = new vel::label(right, row);
        for (vel::label* l : {leftLabel, rightLabel})
            l->setStyleSheet(text_color_css(ui_color::text_dim));
        slider = new QSlider(Qt::Horizontal, row);
        slider->setRange(0, 100);
        slider->setValue(value);
        slider->setStyleSheet(sliderStyle());
        rowLayout->addWidget(leftLabel);
        rowLayout->addWidget(slider, 1);
        rowLayout->addWidget(rightLabel);
        return std::pair{row, std::pair{leftLabel, rightLabel}};
    };
    // Adding 0.5 before the cast rounds to the nearest step. A weight of 0.29 may come out
    // slightly under 29 after the float multiplication; a bare cast would then give 28, while 29.5
    // or just under it gives 29.
    auto [subject, subjectLabels] = makeRow(tr("Subject"), tr("Color"), m_subjectSlider, int(m_subjectWeight * 100 + 0.5f));
    auto [random, randomLabels] = makeRow(tr("Similar"), tr("Random"), m_randomnessSlider, int(m_randomness * 100 + 0.5f));
    m_subjectRow = subject;
    m_randomnessRow = random;
    // Gives the two left labels one width and the two right labels another, each taken from the
    // longer text, so that both sliders start and end at the same place. One font measures all
    // four, which holds as long as the labels share it.
    const QFontMetrics metrics(subjectLabels.first->font());
    const int leftWidth = qMax(metrics.horizontalAdvance(subjectLabels.first->text()),
                               metrics.horizontalAdvance(randomLabels.first->text()));
    const int rightWidth = qMax(metrics.horizontalAdvance(subjectLabels.second->text()),
                                metrics.horizontalAdvance(randomLabels.second->text()));
    subjectLabels.first->setFixedWidth(leftWidth);
    randomLabels.first->setFixedWidth(leftWidth);
    subjectLabels.second->setFixedWidth(rightWidth);
    randomLabels.second->setFixedWidth(rightWidth);
    layout->addWidget(m_subjectRow, 0, Qt::AlignHCenter);
    layout->addWidget(m_randomnessRow, 0, Qt::AlignHCenter);
    // Turns a position from 0 to 100 into a weight from 0 to 1, so 35 becomes 0.35. The weight is
    // stored before the signal goes out, and listeners hear of each step while the search waits
    // for the timer. Zero is the end labelled Subject and 1 the end labelled Color.
    connect(m_subjectSlider, &QSlider::valueChanged, this, [this](int v) {
        m_subjectWeight = float(v) / 100.0f;
        emit subjectWeightChanged(m_subjectWeight);
        m_similarityDebounceTimer.start();
    });
    connect(m_randomnessSlider, &QSlider::valueChanged, this, [this](int v) {
        m_randomness = float(v) / 100.0f;
        emit randomnessChanged(m_randomness);
        m_similarityDebounceTimer.start();
    });
}

// Lays ten cells over four columns: two large ones on top, each two columns wide, then two rows of
// four. The row stretches 2:1:1 make the top row twice as high as the others, so all cells keep
// the same proportions.
void VisualizerWidget::buildGrid()
{
    m_gridFrame = new QWidget(this);
    m_gridFrame->setObjectName(QStringLiteral("visualizer-grid-frame"));
    m_gridFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_gridLayout = new QGridLayout(m_gridFrame);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(0);
    for (int c = 0; c < 4; ++c)
        m_gridLayout->setColumnStretch(c, 1);
    m_gridLayout->setRowStretch(0, 2);
    m_gridLayout->setRowStretch(1, 1);
    m_gridLayout->setRowStretch(2, 1);
    for (int i = 0; i < kCellCount; ++i) {
        auto* cell = new QPushButton(m_gridFrame);
        cell->setMinimumSize(34, 34);
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        cell->setFlat(true);
        cell->setAutoDefault(false);
        cell->setDefault(false);
        cell->setFocusPolicy(Qt::NoFocus);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setIconSize(QSize(0, 0));
        // Lets eventFilter() see the pointer enter and leave the cell.
        cell->installEventFilter(this);
        // The index is captured by value and is also the cell's position in the parallel lists, so
        // cells must be appended in this order.
        connect(cell, &QPushButton::clicked, this, [this, i] { onGridCellClicked(i); });
        // Cells 0 and 1 go to row 0, columns 0 and 2. For the rest, two is subtracted first: cell
        // 7 gives 5, so row 1 + 5 / 4 = 2 and column 5 % 4 = 1.
        if (i < 2)
            m_gridLayout->addWidget(cell, 0, 2 * i, 1, 2);
        else
            m_gridLayout->addWidget(cell, 1 + (i - 2) / 4, (i - 2) % 4);
        m_cellButtons.append(cell);
    }
}

// Negative prices become 0, and a price of 0 leaves the label without a star. A price of 25 shows
// as "Get Image (★25)".
void VisualizerWidget::updateActionButtonPrices(int imagePrice, int promptPrice)
{
    m_imagePrice = qMax(0, imagePrice);
    m_promptPrice = qMax(0, promptPrice);
    refreshActionButtonLabels();
}

void VisualizerWidget::refreshActionButtonLabels()
{
    m_getImageButton->setText(m_imagePrice < 1 ? tr("Get Image") : tr("Get Image (★%1)").arg(m_imagePrice));
    m_getPromptButton->setText(m_promptPrice < 1 ? tr("Get Prompt") : tr("Get Prompt (★%1)").arg(m_promptPrice));
    // A price changes the length of the text, so the fixed widths have to be computed again after
    // it.
    updateActionButtonWidths();
}

void VisualizerWidget::updateActionButtonWidths()
{
    if (!m_uploadButton || !m_takeMainImageButton || !m_getImageButton || !m_getPromptButton)
        return;
    // One font measures all four texts, on the assumption that the buttons share it.
    const QFontMetrics metrics(m_getImageButton->font());
    for (button_round_quillon* b : {m_uploadButton, m_takeMainImageButton, m_getImageButton, m_getPromptButton})
        b->setFixedWidth(visualizer_geometry::actionButtonWidth(metrics.horizontalAdvance(b->text())));
}

// Adds up the height of everything in the controls panel except the preview, so that
// previewBoxFor() can tell how much is left for the picture. The 38 equals the panel's margins, 4
// + 10, plus three gaps of 8 between its four rows; 62 is that plus a button height of 24.
int VisualizerWidget::previewContainerChromeHeight() const
{
    const int font = fontMetrics().height();
    const int buttons = m_uploadButton ? m_uploadButton->sizeHint().height() + 38 : 62;
    const int subject = m_subjectSlider ? qMax(font, m_subjectSlider->sizeHint().height()) : 0;
    const int random = m_randomnessSlider ? qMax(font, m_randomnessSlider->sizeHint().height()) : 0;
    return buttons + subject + random;
}

// Works out the size shared by the preview and the grid, or an empty size while no width is known,
// which callers take as a sign to change nothing. The column's width is preferred because the
// frame's own width was fixed by an earlier call and would not follow the window.
QSize VisualizerWidget::previewBoxFor(QWidget* frame) const
{
    int available = frame && frame->width() > 0 ? frame->width() : width();
    if (layout() && layout()->count() >= 2) {
        const int column = layout()->itemAt(1)->geometry().width();
        if (column > 0)
            available = column;
    }
    if (available <= 0)
        return QSize();
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // At least 1, so a window lower than its margins does not pass on a zero or negative height.
    const int content = qMax(1, height() - margins.top() - margins.bottom());
    return visualizer_geometry::previewBox(available, content, previewContainerChromeHeight(), usableScreenHeight(this));
}

// The slider rows take the width of the preview, so their ends line up with it.
void VisualizerWidget::updatePreviewGeometry()
{
    const QSize box = previewBoxFor(m_previewFrame);
    if (box.isEmpty())
        return;
    m_previewFrame->setFixedSize(box);
    m_subjectRow->setFixedWidth(box.width());
    m_randomnessRow->setFixedWidth(box.width());
}

void VisualizerWidget::updateGridGeometry()
{
    const QSize box = previewBoxFor(m_gridFrame);
    if (!box.isEmpty())
        m_gridFrame->setFixedSize(box);
}

// The frames follow the window at once, while redrawing the pictures is left to the timer because
// smooth scaling is costly. Until it fires, the old pixmaps are shown in the new frames.
void VisualizerWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updatePreviewGeometry();
    updateGridGeometry();
    m_rescaleTimer.start();
}

// Draws the preview and the cells again from the unscaled pixmaps, never from what is on screen,
// so repeated resizing does not blur them. Placeholders are redrawn as well, because they too are
// made for a certain size.
void VisualizerWidget::rescaleCachedPixmapsToFitPreviewAndGridCells()
{
    if (m_currentPixmap.isNull())
        clearCurrentImage();
    else
        setCurrentImageFromPixmap(m_currentPixmap);
    for (int i = 0; i < kCellCount; ++i) {
        if (m_cellPixmaps[i].isNull())
            applyPlaceholderIcon(m_cellButtons[i]);
        else
            updateGridCellThumbnailPresentation(i);
    }
}

// Keeps the full pixmap and shows a scaled copy that fits the label without distortion: 900 x 600
// in a label of 540 x 400 becomes 540 x 360. While the label has no size the pixmap is shown as it
// is. A null pixmap clears the preview.
void VisualizerWidget::setCurrentImageFromPixmap(const QPixmap& pixmap)
{
    if (pixmap.isNull()) {
        clearCurrentImage();
        return;
    }
    m_currentPixmap = pixmap;
    const QSize size = m_previewLabel->size();
    if (size.width() < 1 || size.height() < 1)
        m_previewLabel->setPixmap(pixmap);
    else
        m_previewLabel->setPixmap(pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_previewLabel->setText(QString());
}

// Forgets the pixmap and paints a placeholder to the label's size, or to 540 x 360 before the
// label has one. The current id is left untouched.
void VisualizerWidget::clearCurrentImage()
{
    m_currentPixmap = QPixmap();
    const QSize size = m_previewLabel->size();
    m_previewLabel->setPixmap(drawImagePlaceholder(size.width() < 1 || size.height() < 1 ? QSize(540, 360) : size));
    m_previewLabel->setText(QString());
}

// Repaints one cell from its stored pixmap for its present size and hover state. A cell without a
// size is skipped; its pixmap stays stored, and the redraw after the next resize picks it up.
void VisualizerWidget::updateGridCellThumbnailPresentation(int index)
{
    if (index < 0 || index >= m_cellPixmaps.size() || index >= m_cellButtons.size() || !m_cellButtons[index])
        return;
    QPushButton* cell = m_cellButtons[index];
    if (cell->width() < 1 || cell->height() < 1)
        return;
    if (m_cellPixmaps[index].isNull()) {
        applyPlaceholderIcon(cell);
        return;
    }
    const bool hovered = cell->property("visualizer_hovered").toBool() || cell->testAttribute(Qt::WA_UnderMouse);
    cell->setIcon(QIcon(cellPresentation(m_cellPixmaps[index], cell->size(), hovered)));
    // An icon as large as the button lets the picture cover the whole cell.
    cell->setIconSize(cell->size());
}

// Stores the pixmap before painting, so it is kept even when the cell cannot be painted yet. A
// null pixmap is ignored and does not erase what the cell shows.
void VisualizerWidget::applyThumbnailToCell(int index, const QPixmap& pixmap)
{
    if (index < 0 || index >= m_cellPixmaps.size() || pixmap.isNull())
        return;
    m_cellPixmaps[index] = pixmap;
    updateGridCellThumbnailPresentation(index);
}

// Records the hover state as a property and repaints the cell, since the hover look is drawn into
// the icon and not left to the style sheet. The event is then passed on through the base class, so
// the button still handles it.
bool VisualizerWidget::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QPushButton*>(watched);
    const int index = button ? int(m_cellButtons.indexOf(button)) : -1;
    if (index >= 0 && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        button->setProperty("visualizer_hovered", event->type() == QEvent::Enter);
        updateGridCellThumbnailPresentation(index);
    }
    return QWidget::eventFilter(watched, event);
}

// Gives all cells the same background, hovered or not, which keeps the style's own button look
// from showing around the pictures.
void VisualizerWidget::refreshGridSelectionStyle()
{
    const QString panel = ui_color::css(ui_color::panel);
    for (QPushButton* cell : std::as_const(m_cellButtons))
        cell->setStyleSheet(QStringLiteral("QPushButton{background-color:%1;border:none;border-radius:0px;}"
                                           "QPushButton:hover{background-color:%1;border:none;}")
                                .arg(panel));
}

// Finds the row by the id stored under Qt::UserRole and stops at the first match. An id that is no
// longer in the list changes nothing, so a thumbnail may arrive after the list was refilled.
void VisualizerWidget::applyCategoryThumbnail(const QString& id, const QPixmap& pixmap)
{
    if (!m_categoryList || id.isEmpty() || pixmap.isNull())
        return;
    for (int i = 0; i < m_categoryList->count(); ++i) {
        QListWidgetItem* item = m_categoryList->item(i);
        if (item->data(Qt::UserRole).toString() == id) {
            item->setData(Qt::DecorationRole, QIcon(renderCategoryIcon(pixmap, QSize(72, 48))));
            return;
        }
    }
}

// Fits the pane to the longest category name plus the scroll bar. When the pane grows, the window
// grows by the same amount, so the preview column keeps its width: from 270 to 310, a window of
// 1000 becomes 1040. When it shrinks, the window stays and the column gains the space.
void VisualizerWidget::updateCategoryListPaneWidth()
{
    if (!m_categoryList || !m_categoryPane)
        return;
    const QFontMetrics metrics(m_categoryList->font());
    int widest = 0;
    for (int i = 0; i < m_categoryList->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(m_categoryList->item(i)->text()));
    const int scrollBar = m_categoryList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_categoryList);
    const int wanted = visualizer_geometry::categoryPaneWidth(widest, scrollBar);
    const int before = m_categoryPane->maximumWidth(); // the fixed width, also before the first layout
    if (wanted == before)
        return;
    m_categoryPane->setFixedWidth(wanted);
    if (wanted > before && window())
        window()->resize(window()->width() + wanted - before, window()->height());
}
