#pragma once

#include "ai/api_proxy.h"
#include "ai/model_catalogue.h"
#include "ai/token_info.h"
#include "ai/usage_price.h"
#include "prompts/PromptVariant.h"
#include "prompts/SnippetPictureVariant.h"
#include "ai_request_data.h"
#include "job_ai_processing.h"
#include "reference_images_result.h"

#include "vel/image/exif_tag_map.h"

#include <QCoreApplication>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class MainWindow;
class button_round_quillon;
struct unsaved_ai_result;

// The window's generation jobs: the relay client with the account's tokens and the model prices, the
// image models and the chosen model and ratio, the processing lock, the Create and Edit requests with
// their reference pictures, and the results they save. The rest of the window (prompt box, view, folder,
// buttons) is reached through the window it was made for.
class window_generation
{
    // Texts keep the window's translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    explicit window_generation(MainWindow& window);
    window_generation(const window_generation&) = delete;
    window_generation& operator=(const window_generation&) = delete;

    // Relay client and account (window_generation.cpp)
    void setup_services(const QString& relay_base_url);
    // Both parts or neither: the relay refuses half a pair.
    void set_account_credentials(const QString& token, const QString& second_credential);
    vel::api_proxy::api_proxy& relay() { return api_service; }
    const vel::api_proxy::api_proxy& relay() const { return api_service; }
    // The relay's report of the account's tokens; the visual inspiration service counts the same account's.
    void on_api_token_info(const vel::api_proxy::token_info& info);
    void on_visualizer_token_info(const vel::api_proxy::token_info& info);
    vel::api_proxy::token_info token_info() const;
    QSharedPointer<QMap<QString, vel::api_proxy::usage_price>> prices() const { return model_prices; }
    void update_ai_token_display();
    QString model_name(const QString& model_id) const;

    // Models, the chosen model and ratio (window_generation_models.cpp)
    void update_model_list();
    const vel::api_proxy::model_catalogue& models() const { return ai_models_available; }
    QMap<QString, vel::api_proxy::ai_model_info> ai_models_enabled() const;
    const QSet<QString>& disabled_models() const { return ai_models_disabled; }
    // The user's choice in the settings dialog.
    void set_disabled_models(const QSet<QString>& disabled) { ai_models_disabled = disabled; }
    const QString& current_model_id() const { return current_ai_model_id; }
    QPoint aspect_ratio() const { return gen_aspect_ratio; }
    // The reference pictures the current model takes.
    int reference_limit() const { return ai_reference_limit; }
    void set_ai_model(const QString& model_id, const QString& model_name);
    void setModelInActiveVariantAndDefault(const QString& model_id, const QString& model_name);
    void set_gen_size(QPair<int, int> size, const QString& text);
    void setGenParamsInUI(const QString& modelId, const QString& modelName, int aspectW, int aspectH, bool glow);
    QString formatTabValidationMessage(int count, const QStringList& tab_names, const QString& one,
                                       const QString& several) const;
    void connect_prompt_box_variant_signals();
    // Ids of the relay's first models; they count as seen for settings older than the seen list.
    static const QStringList& builtin_seen_model_ids();
    // The stored ratio and switched-off models, and the ratio and model stored back.
    void restore_aspect_ratio();
    void restore_disabled_models();
    void save_settings();
    // Create pads references to the ratio; the log command switches it. Returns the new state.
    bool toggle_expand_aspect_ratio();

    // Prices, the warning icon and the processing lock (window_generation_prices.cpp)
    void set_ai_processing_locked(bool locked);
    bool locked() const { return ai_processing_locked; }
    // The button whose click started the running requests; null when none runs.
    button_round_quillon* starter_button() const { return ai_starter_button; }
    void update_token_prices();
    std::pair<bool, QString> check_fit_for_edit() const;
    void update_gen_edit_warning_icon();
    void ai_cancel_jobs();

    // Requests (window_generation_requests.cpp)
    // True when every variant was sent or skipped, false when a check stopped the run.
    bool ai_generate_or_edit_image_inner(bool generate, const QList<vel::PromptVariant>& variants, bool replace,
                                         bool true_size, bool multi_mode);
    // Sent requests whose completion is still to run, cancelled or not.
    std::size_t running_jobs() const { return running_ai_jobs.size(); }
    // A sent request that was not cancelled is still waiting for its completion.
    bool has_live_ai_job() const;
    // The number of those.
    std::size_t live_jobs() const;

    // Reference pictures of a request (window_generation_references.cpp)
    // mainSize with a side below 1 means no main image; a null map takes every slot holding a picture.
    vel::reference_images_result getReferenceImagesFromSidebar(const vel::api_proxy::ai_model_info& model,
                                                               bool labels, QSize mainSize,
                                                               const QMap<QString, vel::SnippetPictureVariant>* map,
                                                               std::pair<int, int> aspect);

    // Results (window_generation_results.cpp)
    void save_ai_result(job_ai_processing& job, vel::api_proxy::handle& handle, const ai_request_data& request);
    // Image bytes of the visual inspiration tool, named from name_text.
    bool save_raw_image_bytes_to_workspace(const QByteArray& bytes, const QString& name_text,
                                           QString* saved_path = nullptr, QString* error_text = nullptr);

    // Create and Edit buttons (window_generation_buttons.cpp)
    void setup_generation_buttons();
    bool ai_generate_or_edit_image(bool generate, bool replace, button_round_quillon* button, bool from_multi_run,
                                   bool multi_mode);
    void ai_generate_or_edit_multiple_images(bool generate, bool replace, button_round_quillon* button,
                                             bool multi_mode);

private:
    bool send_ai_requests(bool generate, const QList<vel::PromptVariant>& variants, bool replace, bool true_size,
                          bool multi_mode);
    bool send_ai_generate_request(const vel::PromptVariant& variant, const ai_request_data& request,
                                  const vel::api_proxy::ai_model_info& model, bool labels, bool multi_mode);
    bool send_ai_edit_request(const vel::PromptVariant& variant, ai_request_data request,
                              const vel::api_proxy::ai_model_info& model, bool labels);
    // The variant's ratio when it has both terms, else the current size.
    std::pair<int, int> variant_aspect_ratio(const vel::PromptVariant& variant) const;
    bool colour_adjustments_active() const;
    // The loaded JPEG file whose own bytes an unchanged edit sends; empty when the rendering must go.
    QString unchanged_source_file() const;
    // Unlocks, shows the failed check and ends the run (false).
    bool stop_ai_run(const QString& title, const QString& text);
    void register_ai_job(const QPointer<vel::api_proxy::handle>& handle, const ai_request_data& request, bool edit);

    bool hasSidebarReferenceImagesForVisibilityMap(const QMap<QString, vel::SnippetPictureVariant>& map) const;

    void finish_ai_job(job_ai_processing* job, const QPointer<vel::api_proxy::handle>& handle,
                       const ai_request_data& request, bool edit);
    // The relay's bytes as they came, tagged; false (errno when known) when the decoded image must go instead.
    bool save_ai_result_bytes(const QByteArray& bytes, const QString& base_name, const vel::exif_tag_map& tags,
                              int* error_number);
    void save_ai_result_image(job_ai_processing& job, vel::api_proxy::handle& handle, const ai_request_data& request,
                              unsaved_ai_result& kept);
    void show_ai_processing_error(const QString& text);
    // A result written into the project folder: taken by the next scan at once; a folder that cannot be
    // watched any more is told, with where the file went.
    void take_written_result(const QString& path);

    void on_generation_button_clicked(button_round_quillon* button);
    // Shows the first failed check in a critical box (or the model question for Replace).
    bool check_generation_request(bool generate, bool replace);
    void uncheck_annotation_tools();

    MainWindow& w;

    vel::api_proxy::api_proxy api_service;
    bool token_valid = false;
    QString token_plan;
    int tokens_used = 0;
    int tokens_limit = 0;
    QSharedPointer<QMap<QString, vel::api_proxy::usage_price>> model_prices;

    // The relay's image models; the user's switched-off ones, the chosen model and size
    vel::api_proxy::model_catalogue ai_models_available;
    QSet<QString> ai_models_disabled;
    QString current_ai_model_id;
    QPoint gen_aspect_ratio;
    int ai_reference_limit_widest = 1;
    int ai_reference_limit = 0;
    bool create_expand_aspect_ratio = false;

    bool ai_processing_locked = false;
    // The button whose click started the running requests; null when none runs
    button_round_quillon* ai_starter_button = nullptr;
    // Sent requests whose completion is still to run
    std::vector<std::unique_ptr<job_ai_processing>> running_ai_jobs;
};
