#pragma once

#include "ai/prompt_visualizer_service.h"
#include "ai/usage_price.h"
#include "prompt_ui/DialogEditPrompt.h"
#include "prompts/PromptSaveRequest.h"
#include "prompts/SnippetMultiCollection.h"

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;
class QDialog;
class QHBoxLayout;
class QImage;
class QVBoxLayout;
class QuickStartPromptModel;
class SystemPromptManager;
class VisualizerWidget;

namespace vel {
class SnippetCollection;
class button_dark;
class native_button_combobox;
class panel;
} // namespace vel

// The window's prompt stores and what opens them: the prompt history popup, the prompt library
// with its choosers and editing, Quick Start, and the assistant, system prompt and visualizer
// launchers. Its methods are split over window_library_<part>.cpp.
class window_library : public QObject
{
    Q_OBJECT

public:
    // Names the storage folders under the application-data folder and makes the history and the
    // image system prompts; the widgets come with setup_layout_selects.
    window_library(MainWindow& window, const QString& app_data_folder);
    ~window_library() override;

    // Building and wiring, called once by the window's construction.
    void setup_layout_selects(QVBoxLayout* target);
    void connect_launchers();
    void connectQuickStartGrid();
    // The Quick Start page's model lists the Quick Start prompts.
    void attach_quick_start_model(QuickStartPromptModel* model);

    // The stores and what the choosers show (queries).
    const vel::SnippetCollection* history() const { return history_collection; }
    const vel::SnippetMultiCollection& library_prompts() const { return library_collection; }
    const vel::SnippetMultiCollection& quick_start_prompts() const { return quickstart_collection; }
    const QString& history_folder_path() const { return history_folder; }
    const QString& library_folder_path() const { return library_folder; }
    const QString& quick_start_folder_path() const { return quickstart_folder; }
    vel::native_button_combobox* category_chooser_widget() const { return category_chooser; }
    vel::native_button_combobox* prompt_chooser_widget() const { return prompt_chooser; }
    vel::button_dark* library_folder_button_widget() const { return library_folder_button; }
    vel::button_dark* visual_inspiration_button_widget() const { return visual_inspiration_button; }
    vel::button_dark* quick_start_home_button_widget() const { return quick_start_home_button; }
    VisualizerWidget* visualizer_widget_shown() const { return visualizer_widget; }
    QDialog* visualizer_window() const { return visualizer_dialog.get(); }
    SystemPromptManager* image_system_prompts() const { return system_prompt_manager; }
    // The selected image system prompt; empty without one.
    QString image_system_prompt() const;
    // Kept with the window's settings.
    const QString& last_category() const { return last_manually_selected_category; }
    void restore_last_category(const QString& category) { last_manually_selected_category = category; }

    // The visualizer service, whose address and credentials the window's relay set-up gives.
    vel::api_proxy::prompt_visualizer_service& visualizer() { return visualizer_service; }
    const vel::api_proxy::prompt_visualizer_service& visualizer() const { return visualizer_service; }
    // The visualizer window's action buttons show the price of the service's "prompt_visualizer".
    void update_visualizer_action_button_prices();

    // Prompt history popup (window_library_history.cpp)
    void populatePromptHistory();
    bool restorePromptFromHistory(const vel::Snippet& entry);
    // Appends the prompt box to the history, drops copies and the oldest over the limit, adds the row.
    void record_prompt_in_history();
    void onPromptHistorySettingsChanged();
    void loadPromptFromExifToGui();

    // Opening a stored prompt into the prompt box, the reference bar and the model settings
    // (window_library_open_prompt.cpp); false when it is not found or there is no prompt box.
    bool openSnippetInMainUi(const vel::Snippet& snippet, vel::SnippetCollection* collection);
    bool openSnippetInMainUi(const vel::Snippet& snippet, vel::SnippetPictureMap pictures);

    // Prompt library choosers (window_library_choosers.cpp)
    void refreshPromptLibraryUiFromCollections();
    void onLibraryCategorySelectedFromUi(const QString& category);
    void renameLibraryCategoryFromGui(const QString& category);
    // An empty category means the prompt history; `row` is the history popup's row, if any.
    void removeSavedPromptFromGui(const vel::Snippet& snippet, const QString& category, bool quickStart,
                                  QHBoxLayout* row);

    // Saving and editing library prompts (window_library_editing.cpp, window_library_edit_saved.cpp)
    void addPromptToLibraryFromGui();
    void editSavedPromptFromGui(const vel::Snippet& snippet, const QString& category, bool quickStart);

    // Assistant, system prompt and visualizer launchers (window_library_launchers.cpp)
    void positionDialogUnderPromptBox(QDialog* dialog);
    void openImageSystemPromptDialogFromGui();
    void openPromptAssistantFromGui();
    void openVisualInspirationFromGui();
    // Plain text or a prompt file's JSON into the prompt box; `error` gets the reason on failure.
    bool openVisualizerPromptInMainUi(const QString& promptData, QString* error);

    // Quick Start (window_library_quick_start.cpp)
    // The first show's step: the built-in Quick Start prompts, the library, the history popup,
    // and the Quick Start prompts when their page is shown.
    void loadPromptStoresOnFirstShow();
    void ensureQuickStartLoaded();
    // The "Open quick start prompts" button: loads the cards once, then shows their page.
    // Ctrl or Meta held opens the cards for editing.
    void openQuickStartPageFromGui(Qt::KeyboardModifiers modifiers);
    void show_quick_start_page();
    void editQuickStartPromptFromGui(const QString& seed);
    void importQuickStartPromptFromGui();
    void saveQuickStartCardTextFromGui(const QString& seed, const QString& title, const QString& description);

private:
    friend struct window_library_test_access;

    struct PromptNameConflictResolution
    {
        vel::SnippetCollection* collection = nullptr;
        QStringList seedsToReplace;
    };

    QHBoxLayout* createHistoryItemUI(const vel::Snippet& entry);

    void rebuildCategoryComboBox();
    QHBoxLayout* createCategoryItemUI(const QString& category);
    void populatePromptsForCategory(const QString& category);
    QHBoxLayout* createPromptItemUI(const vel::Snippet& snippet, const QString& category);

    QList<DialogEditPrompt::ModelOption> promptDialogModelOptions() const;
    QList<DialogEditPrompt::AspectRatioOption> promptDialogRatioOptions() const;
    std::unique_ptr<DialogEditPrompt> makePromptDialog(const QStringList& categories, const QString& category,
                                                       bool hasPictures);
    vel::SnippetCollection* collectionForCategory(vel::SnippetMultiCollection& tree, const QString& root,
                                                  const QString& category, bool* created);
    vel::SnippetCollection* collectionForLibraryCategory(const QString& category, bool* created = nullptr);
    vel::SnippetCollection* quickStartCollectionForCategory(const QString& category, bool* created = nullptr);
    bool preparePromptNameReplacement(vel::SnippetCollection* collection, const QString& name,
                                      const QString& excludeSeed, PromptNameConflictResolution* resolution);
    void applyPromptNameReplacement(const PromptNameConflictResolution& resolution, const QString& keptSeed);
    // False when saved; true when the caller's dialog should open again. With `inPlace` the
    // stored prompt's own file is replaced.
    bool savePromptWithConflictResolution(const QString& name, const QString& excludeSeed,
                                          vel::SnippetCollection* collection, vel::PromptSaveRequest request,
                                          const QString& failureTitle, const QString& failureText,
                                          vel::Snippet* stored = nullptr,
                                          PromptNameConflictResolution* resolution = nullptr,
                                          const vel::Snippet* inPlace = nullptr);
    void duplicateSavedPrompt(const DialogEditPrompt& edited, const QStringList& categories, const QString& category,
                              const vel::SnippetPictureMap& pictures);

    void onVisualizerTakeMainImage();
    // Saves the full-size picture of an example into the project folder.
    void onVisualizerFullImageReady(const QByteArray& bytes, const QString& sourceId);
    void openPromptLibraryFolderFromGui();

    QString quickStartBundledResourcePath() const;
    bool extractBundledQuickStartPrompts();
    void openQuickStartSnippet(const QString& seed);
    void revealQuickStartFileInSystemBrowser(const QString& path);
    void updateQuickStartThumbnailFromGui(const QString& seed, const QImage& picture);

    MainWindow& window;

    // Storage folders
    QString history_folder;
    QString library_folder;
    QString quickstart_folder;

    // Prompt stores
    vel::SnippetCollection* history_collection = nullptr;
    vel::SnippetMultiCollection library_collection;
    vel::SnippetMultiCollection quickstart_collection;
    bool quickstart_loaded = false;
    QString last_manually_selected_category;
    SystemPromptManager* system_prompt_manager = nullptr;

    // Built by the library selector row; the library code works without them.
    vel::native_button_combobox* category_chooser = nullptr;
    vel::native_button_combobox* prompt_chooser = nullptr;
    vel::panel* library_selects_panel = nullptr;
    vel::button_dark* library_folder_button = nullptr;
    vel::button_dark* visual_inspiration_button = nullptr;
    vel::button_dark* quick_start_home_button = nullptr;
    bool library_refreshing = false;
    bool library_refresh_pending = false;

    // The visualizer service and its Visual Inspiration window: made on first use, kept and
    // deleted with the window.
    vel::api_proxy::prompt_visualizer_service visualizer_service;
    QSharedPointer<QMap<QString, vel::api_proxy::usage_price>> visualizer_prices;
    std::unique_ptr<QDialog> visualizer_dialog;
    VisualizerWidget* visualizer_widget = nullptr;
};
