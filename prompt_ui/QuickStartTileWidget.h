/*
 * Holds the data of one card, shows it through child widgets and reports user actions as signals.
 * Each setter stores its value and refreshes the parts that depend on it, so a card can be filled
 * in any order and reused for another prompt. In-place editing needs both setEditingEnabled(true)
 * and the Normal state; losing either one closes an open edit.
 */
#pragma once

#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QLabel;
class QMimeData;
class QToolButton;
class QVBoxLayout;

namespace quick_start_tile_detail {
// Declared in a named namespace, because the members below and the source file must refer to the
// same types, which an unnamed namespace would not allow.
class ThumbnailLabel;
class ClickableLabel;
class LineEditWithEscapeCancel;
} // namespace quick_start_tile_detail

// One Quick Start card: a 16:9 picture, a title and a two-line description.
// It raises requests only; the grid tags them with the card's seed.
class QuickStartTileWidget : public QFrame
{
    Q_OBJECT
public:
    // An add tile cannot be edited, even with editing enabled, and a click on its picture raises
    // addRequested instead of loadRequested.
    enum VisualState { Normal = 0, AddTile = 1 };
    // A single value rather than two flags, so at most one text can be under edit.
    enum InlineTextField { None = 0, Title = 1, Description = 2 };

    explicit QuickStartTileWidget(QWidget* parent = nullptr);

    // Setting the title or the description closes an open edit and discards its draft.
    void setTitle(const QString& title);
    void setDescription(const QString& description);
    void setImagePath(const QString& path);
    void setJsonPath(const QString& path);
    void setVisualState(VisualState state);
    void setEditingEnabled(bool enabled);
    void setEditorActionButtonsVisible(bool visible);
    void abandonInlineEditingIfAny();

    QString title() const { return m_title; }
    QString description() const { return m_description; }
    QString jsonPath() const { return m_jsonPath; }
    VisualState visualState() const { return m_visualState; }
    bool isEditingEnabled() const { return m_editingEnabled; }
    InlineTextField inlineField() const { return m_inlineField; }
    QLabel* pictureLabel() const;
    QLabel* titleLabel() const;
    QLabel* descriptionLabel() const;
    QToolButton* editButton() const { return m_editButton; }
    QToolButton* revealButton() const { return m_revealButton; }
    QToolButton* saveNameButton() const { return m_saveNameButton; }
    QToolButton* saveDescriptionButton() const { return m_saveDescriptionButton; }
    QSize lastImageTargetSize() const { return m_lastImageTargetSize; }

    // Set and read by the grid; the card never uses it.
    QString seed;

signals:
    void loadRequested();
    void addRequested();
    void editRequested();
    void revealInFileBrowserRequested(const QString& filePath);
    // Carries both texts; the one that was not edited has its stored value.
    void cardTextSaveRequested(const QString& name, const QString& titleDescription);
    void thumbnailChangeRequested(const QImage& image);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildPicture(QVBoxLayout* layout);
    void buildActionButtons();
    void buildTextRows(QVBoxLayout* layout);
    bool isEditable() const;
    void refreshTextEditingUi();
    void applyInlineFieldVisibility();
    void onEditableTextChanged();
    void switchToInlineEdit(InlineTextField field);
    void cancelInlineEdit();
    void onPictureClicked();
    void saveTitle();
    void saveDescription();
    void updateImage();
    void updateImagePixmapIfNeeded();
    void resetImageLabelStyle();
    void layoutDescription();
    void placeActionButtons();
    int availableImageWidth() const;
    bool isAcceptableDrag(const QMimeData* data) const;

    // The child widgets are owned by Qt's parent chain, so these pointers are not deleted by hand.
    // The constructor fills them all before any setter can run.
    quick_start_tile_detail::ThumbnailLabel* m_picture = nullptr;
    QToolButton* m_editButton = nullptr;
    QToolButton* m_revealButton = nullptr;
    QWidget* m_titleRow = nullptr;
    QWidget* m_descriptionRow = nullptr;
    QToolButton* m_saveNameButton = nullptr;
    QToolButton* m_saveDescriptionButton = nullptr;
    quick_start_tile_detail::ClickableLabel* m_titleLabel = nullptr;
    quick_start_tile_detail::ClickableLabel* m_descriptionLabel = nullptr;
    quick_start_tile_detail::LineEditWithEscapeCancel* m_titleEdit = nullptr;
    quick_start_tile_detail::LineEditWithEscapeCancel* m_descriptionEdit = nullptr;
    // The last text set or saved. What the user is typing lives in the edit until it is saved.
    QString m_title;
    QString m_description;
    QString m_imagePath;
    QString m_jsonPath;
    // The picture as decoded, or null if there is none or it could not be read.
    QPixmap m_sourcePicture;
    // No real size is negative, so the value (-1, -1) marks the displayed picture as out of date.
    // It is restored whenever the source picture or the visual state changes.
    QSize m_lastImageTargetSize{-1, -1};
    // Here -1 likewise matches no real width; setDescription restores it for each new text.
    int m_lastDescriptionWidth = -1;
    bool m_pressed = false;
    VisualState m_visualState = Normal;
    bool m_editingEnabled = false;
    bool m_dragHover = false;
    // Forced back to None whenever the card is not editable.
    InlineTextField m_inlineField = None;
};
