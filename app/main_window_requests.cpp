/*
 * Answers a generate or edit request with true at once, without looking at an argument or starting
 * any work.
 */
#include "main_window.h"

bool MainWindow::ai_generate_or_edit_image_inner(bool generate, const QList<vel::PromptVariant>& variants,
                                                 bool replace, bool true_size, bool multi_mode)
{
    Q_UNUSED(generate);
    Q_UNUSED(variants);
    Q_UNUSED(replace);
    Q_UNUSED(true_size);
    Q_UNUSED(multi_mode);
    return true;
}
