#pragma once

#include "prompts/PromptVariant.h"
#include "ai/ai_model_info.h"
#include "ai/token_info.h"
#include "ai/usage_price.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

// The price arithmetic behind the Create and Edit labels and the token
// counter's colour rule, apart from the window's widgets.
namespace token_prices {

struct price_input
{
    bool has_prompt_box = true;
    QList<vel::PromptVariant> variants; // every tab; only enabled ones count
    QString current_model_id;
    QSet<QString> catalogue_ids;
    QMap<QString, vel::api_proxy::usage_price> prices;
    QStringList slots_with_image; // reference names ("ref1", ...) of slots holding a picture
    int active_enabled_slots = 0; // without a prompt box: slots holding a picture, active and enabled
    int selected_thumbnails = 0;
    bool image_loaded = false; // a local file or a connector asset
    bool markings = false;     // the annotation layer exists and is not of one colour
};

// The two figures as shown: decimal, or "?" when no enabled tab is priced.
struct price_texts
{
    QString create;
    QString edit;
};

// What update_token_prices computes before it sets the labels (32-bit ints).
price_texts compute_prices(const price_input& in);

enum class starter { none, create, edit };

struct button_labels
{
    QString create;
    QString edit;
};

// The Create and Edit labels for the figures and the window's state; the
// starter of a locked run reads "Cancel" (both do when it is unknown).
button_labels labels(const price_texts& texts, bool has_prompt_box, bool locked, starter started_by,
                     bool selection_checked, int selected_thumbnails);

struct token_display
{
    QString text;
    QString colour; // "red", "yellow" or empty
    QString tooltip;
};

// The header's token counter as update_ai_token_display shows it.
token_display ai_token_display(const vel::api_proxy::token_info& info);

struct fit_result
{
    bool fits = true;
    QString text; // logged only
};

// Whether the main image (or, with "Selection", its crop rectangle in whole
// pixels) suits the model; no model (null) or no image counts as fitting.
fit_result check_fit_for_edit(const vel::api_proxy::ai_model_info* model, QSize main_image,
                              bool selection_checked, const QRectF& crop);

} // namespace token_prices
