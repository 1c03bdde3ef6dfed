/*
 * Sets up the window's prompt stores and keeps the visualizer's action buttons priced.
 * Construction fixes the folder paths first, then links store changes to the chooser refresh and
 * the service's token reports to the price update. Prices stay in a shared map, so a report that
 * arrives before the visualizer window exists is still there when the buttons are next updated.
 */
#include "window_library.h"

#include "join_path.h"
#include "main_window.h"

#include "assistant/SystemPromptManager.h"
#include "assistant/assistant_settings.h"
#include "assistant/VisualizerWidget.h"
#include "prompts/SnippetCollection.h"
#include "prompts/storage_paths.h"

#include <QDialog>

window_library::window_library(MainWindow& window, const QString& app_data_folder)
    : window(window)
{
    history_folder = join_path(app_data_folder, vel::storage_paths::kHistory);
    library_folder = join_path(app_data_folder, vel::storage_paths::kLibrary);
    quickstart_folder = join_path(app_data_folder, vel::storage_paths::kQuickstart);
    connect(&library_collection, &vel::SnippetMultiCollection::collectionChanged, this,
            &window_library::refreshPromptLibraryUiFromCollections);

    system_prompt_manager =
        new SystemPromptManager(&window.settings(), assistant_settings::image_system_prompt_selected_id,
                                join_path(app_data_folder, vel::storage_paths::kSystemPromptsGeneral),
                                assistant_settings::image_system_prompt_items, &window);
    history_collection = new vel::SnippetCollection(&window);
    history_collection->setStoragePath(history_folder);
    history_collection->setDefaultSnippetOptions(2);

    // An invalid report leaves the earlier prices in place, yet the buttons are still updated.
    connect(&visualizer_service, &vel::api_proxy::base_service::full_token_info_updated, this,
            [this](const vel::api_proxy::full_token_info& info) {
                if (info.valid)
                    visualizer_prices = QSharedPointer<QMap<QString, vel::api_proxy::usage_price>>::create(info.prices);
                update_visualizer_action_button_prices();
            });
}

// Defaulted here because deleting visualizer_dialog needs the complete QDialog type, which the
// header only forward-declares.
window_library::~window_library() = default;

QString window_library::image_system_prompt() const
{
    return system_prompt_manager ? system_prompt_manager->systemPrompt() : QString();
}

// Both buttons get the same price. A base_cost of 3 shows 3, while a missing entry or a cost below
// 1 leaves 0.
void window_library::update_visualizer_action_button_prices()
{
    // The service's last valid report fills in only when no prices are held, so a map already
    // received is not replaced here.
    if ((!visualizer_prices || visualizer_prices->isEmpty()) && visualizer_service.current_full_token_info.valid)
        visualizer_prices = QSharedPointer<QMap<QString, vel::api_proxy::usage_price>>::create(
            visualizer_service.current_full_token_info.prices);
    int price = 0;
    if (visualizer_prices) {
        const auto it = visualizer_prices->constFind(QStringLiteral("prompt_visualizer"));
        if (it != visualizer_prices->constEnd() && it->base_cost >= 1)
            price = it->base_cost;
    }
    if (visualizer_widget)
        visualizer_widget->updateActionButtonPrices(price, price);
}
