/*
 * Declares a dialog that edits one prompt as a set of variant tabs, together with its category,
 * name and reference pictures. The prompt box holds the variants, including each tab's picture
 * visibility, while the dialog keeps the picture data and a working copy of the active tab's model
 * and ratio. A choice in either editor writes that copy to the active variant, and the copy has to
 * be loaded again when another tab becomes active. Callers construct the dialog, fill it through
 * the setters and read the result through the const getters.
 */
#pragma once

#include "prompts/PromptVariant.h"
#include "prompts/SnippetPicture.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QStringList>

class AnimatedPlusButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;
class RefPreviewThumbLabel;

namespace vel {
class PromptBox;
class native_button_combobox;
} // namespace vel

// Adds the prompt box's prompt to the library, or edits (or duplicates) a
// stored prompt: category, name, variant tabs with model and ratio, and the
// reference pictures' visibility per tab. It only edits; the caller saves.
class DialogEditPrompt : public QDialog
{
    Q_OBJECT
public:
    // The name may be blank; the model list and displayNameForModelId() then show the id in its
    // place.
    struct ModelOption
    {
        QString id;
        QString name;
    };
    // Both sides must be positive for a ratio to be offered, so a default 0 by 0 option gets no
    // entry in the ratio editor.
    struct AspectRatioOption
    {
        int width = 0;
        int height = 0;
    };

    DialogEditPrompt(const QStringList& categoryNames, const QString& preselectedCategory,
                     bool includeReferenceImages, const QList<ModelOption>& models,
                     const QList<AspectRatioOption>& ratios, QWidget* parent = nullptr);
    ~DialogEditPrompt() override;

    void setCategoryName(const QString& name);
    void setPromptName(const QString& name);
    void setPromptText(const QString& text);
    void setVariants(const QList<vel::PromptVariant>& variants);
    void setActiveVariantIndex(int index);
    void setReferencePicturesForPreview(const vel::SnippetPictureMap& pictures);
    void setDuplicateButtonInEdit(bool allowed);
    void setWindowTitleForEdit();

    QString categoryName() const;
    QString promptName() const;
    // The active tab's text, trimmed.
    QString promptText() const;
    // The text the prompt is saved with (the first enabled tab with text, else
    // the first tab), trimmed; empty while the first tab is. OK needs it, and
    // the callers save with it, so an accepted dialog always has a prompt.
    QString savedPromptText() const;
    QList<vel::PromptVariant> getAllVariants() const;
    int activeVariantIndex() const;
    bool isIncludeReferenceImages() const;
    bool duplicateRequested() const { return m_duplicateRequested; }

    QString aspectRatioLabel(int width, int height) const;
    QString displayNameForModelId(const QString& id) const;

    // Spaces for line breaks, white space simplified, at most 40 characters.
    static QString normalizedPromptName(const QString& text);
    static constexpr int kMaxLength = 40;

    vel::PromptBox* promptBox() const { return m_promptBox; }
    vel::native_button_combobox* categoryChooser() const { return m_categoryChooser; }
    vel::native_button_combobox* modelEditor() const { return m_modelEditor; }
    vel::native_button_combobox* ratioEditor() const { return m_ratioEditor; }
    QLineEdit* newCategoryField() const { return m_newCategoryField; }
    QLineEdit* nameField() const { return m_nameField; }
    QLabel* categoryCounter() const { return m_categoryCounter; }
    QLabel* nameCounter() const { return m_nameCounter; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QCheckBox* includeReferenceImagesCheckBox() const { return m_includeCheckBox; }
    AnimatedPlusButton* plusButton() const { return m_plusButton; }
    // Keyed by picture name. The pointers last only until the next
    // setReferencePicturesForPreview(), which deletes the labels and builds new ones.
    const QMap<QString, RefPreviewThumbLabel*>& previewThumbnails() const { return m_thumbnails; }
    bool isNewCategoryMode() const { return m_newCategoryMode; }

public slots:
    void onToggleButtonClicked();

private slots:
    void onCategoryTextChanged(const QString& text);
    void onNewCategoryTextChanged(const QString& text);
    void onPromptNameTextChanged(const QString& text);
    void onPromptTextChanged(const QString& text);
    void onIncludeReferenceImagesCheckboxChanged();
    void onOkClicked();

private:
    void setupUI();
    QVBoxLayout* buildCategoryBlock();
    QVBoxLayout* buildNameBlock();
    QLayout* buildMetadataGrid();
    QVBoxLayout* buildPromptBlock();
    QHBoxLayout* buildButtonRow();
    void fillCategoryChooser();
    void showCategoryInChooser(const QString& name);
    void updateFieldValidation(const QString& field, bool valid);
    void validateFields();
    static void setCounter(QLabel* label, const QString& text);

    void fillMetadataEditors();
    void applyMetadataEditorsToActiveVariant();
    void updateMetadataEditorsFromActiveVariant();

    void rebuildReferencePreviewStrip();
    void updateReferencePreviewForActiveVariant();
    void updateReferencePreviewInteractionHints();
    void onReferenceThumbnailClicked(const QString& referenceName);
    void disconnectRefPreviewVariantLink();

    static QString getValidStyleSheet();
    static QString getInvalidStyleSheet();

    QStringList m_categoryNames;
    QString m_preselectedCategory;
    QList<ModelOption> m_models;
    QList<AspectRatioOption> m_ratios;
    bool m_newCategoryMode = false;
    bool m_duplicateRequested = false;
    bool m_duplicateButtonAllowed = true;
    QString m_autoName;
    // These four fields are the working copy behind the two metadata editors. An empty id and a
    // ratio of 0 by 0 stand for "Not saved". They are written to the variant together, so a choice
    // in one editor also sends the other editor's current value.
    QString m_editorModelId;
    QString m_editorModelName;
    int m_editorRatioW = 0;
    int m_editorRatioH = 0;
    // An empty map hides the strip and leaves m_previewLink unconnected.
    vel::SnippetPictureMap m_pictures;
    // The labels are children of m_previewStrip and are deleted through its layout, so this map
    // must be cleared whenever they go.
    QMap<QString, RefPreviewThumbLabel*> m_thumbnails;
    // Kept so that a new set of pictures can cut the earlier connection. Otherwise each variant
    // change would refresh the strip once for every set loaded so far.
    QMetaObject::Connection m_previewLink;

    QVBoxLayout* m_mainLayout = nullptr;
    vel::native_button_combobox* m_categoryChooser = nullptr;
    QLineEdit* m_newCategoryField = nullptr;
    AnimatedPlusButton* m_plusButton = nullptr;
    QLabel* m_categoryCounter = nullptr;
    QCheckBox* m_includeCheckBox = nullptr;
    // The preview methods use the strip, its layout and the check box without a null test, so all
    // three must be built before pictures are set.
    QWidget* m_previewStrip = nullptr;
    QHBoxLayout* m_previewLayout = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLabel* m_nameCounter = nullptr;
    vel::native_button_combobox* m_modelEditor = nullptr;
    vel::native_button_combobox* m_ratioEditor = nullptr;
    vel::PromptBox* m_promptBox = nullptr;
    QLabel* m_errorLabel = nullptr;
};
