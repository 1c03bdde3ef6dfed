/*
 * Each method hands its arguments unchanged to generation_concern and returns what that gives
 * back. Nothing is stored or checked here, so generation_concern must exist before the first call.
 */
#include "main_window.h"

#include "window_generation.h"

// The names other parts of the program call; the generation object does the work.

void MainWindow::update_token_prices()
{
    generation_concern->update_token_prices();
}

// The settings dialog ends in this call, by way of apply_stored_settings, so that models just
// switched on or off show up in the list.
void MainWindow::update_model_list()
{
    generation_concern->update_model_list();
}

QString MainWindow::model_name(const QString& model_id) const
{
    return generation_concern->model_name(model_id);
}

void MainWindow::update_gen_edit_warning_icon()
{
    generation_concern->update_gen_edit_warning_icon();
}

// The map comes back by value, so changing the result does not change what the generation object
// holds.
QMap<QString, vel::api_proxy::ai_model_info> MainWindow::ai_models_enabled() const
{
    return generation_concern->ai_models_enabled();
}

void MainWindow::set_ai_model(const QString& model_id, const QString& model_name)
{
    generation_concern->set_ai_model(model_id, model_name);
}

void MainWindow::set_gen_size(QPair<int, int> size, const QString& text)
{
    generation_concern->set_gen_size(size, text);
}

void MainWindow::setGenParamsInUI(const QString& modelId, const QString& modelName, int aspectW, int aspectH,
                                  bool glow)
{
    generation_concern->setGenParamsInUI(modelId, modelName, aspectW, aspectH, glow);
}

QString MainWindow::formatTabValidationMessage(int count, const QStringList& tab_names, const QString& one,
                                               const QString& several) const
{
    return generation_concern->formatTabValidationMessage(count, tab_names, one, several);
}

void MainWindow::set_ai_processing_locked(bool locked)
{
    generation_concern->set_ai_processing_locked(locked);
}

// The result is the generation object's own, passed on as it is; a caller has to look at it to
// learn whether the call succeeded.
bool MainWindow::ai_generate_or_edit_image_inner(bool generate, const QList<vel::PromptVariant>& variants,
                                                 bool replace, bool true_size, bool multi_mode)
{
    return generation_concern->ai_generate_or_edit_image_inner(generate, variants, replace, true_size, multi_mode);
}

// Both output pointers go on as the caller gave them, with no null check at this level.
bool MainWindow::save_raw_image_bytes_to_workspace(const QByteArray& bytes, const QString& name_text,
                                                   QString* saved_path, QString* error_text)
{
    return generation_concern->save_raw_image_bytes_to_workspace(bytes, name_text, saved_path, error_text);
}
