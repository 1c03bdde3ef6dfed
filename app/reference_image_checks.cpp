/*
 * Checks a picture's size and aspect ratio against a model's limits. Each check returns an empty
 * string when the picture passes, else a translated message for the user.
 */
#include "reference_image_checks.h"

#include <QCoreApplication>

namespace reference_image_checks {

namespace {

// Free functions have no tr of their own. This one looks texts up in the MainWindow context, the
// same one that the marked texts below name.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QString shown_name(const QString& name)
{
    return name.isEmpty() ? tr("Image") : name;
}

// A missing limit, zero or a negative value means that there is no limit.
bool counts(const std::optional<float>& limit)
{
    return limit.has_value() && *limit > 0;
}

} // namespace

QString check_minimum_size(const vel::api_proxy::ai_model_info& model, int width, int height,
                           const QString& name)
{
    // A model without a usable minimum gets 16 pixels, separately for each side.
    const int min_w = model.input_width_min < 1 ? 16 : model.input_width_min;
    const int min_h = model.input_height_min < 1 ? 16 : model.input_height_min;
    if (width >= min_w && height >= min_h)
        return QString();
    // Passing the values in a single arg call keeps a "%2" inside the name from being replaced.
    return tr("%1 size is too small. Minimum size is %2x%3 pixels, but %1 is %4x%5 pixels.")
        .arg(shown_name(name), QString::number(min_w), QString::number(min_h), QString::number(width),
             QString::number(height));
}

QString check_aspect_ratio_limits(const vel::api_proxy::ai_model_info& model, int width, int height,
                                  const QString& name)
{
    // For example, 1000 x 300 gives 3.33, which a maximum of 3 rejects with "3.00:1" and "3.33:1"
    // in the message.
    const double r = double(width) / double(height);
    const char* text = nullptr;
    double limit = 0;
    if (counts(model.aspect_ratio_min) && r < double(*model.aspect_ratio_min)) {
        text = QT_TRANSLATE_NOOP(
            "MainWindow",
            "%1 aspect ratio is too small. Minimum aspect ratio is %2:1, but %1 aspect ratio is %3:1.");
        limit = double(*model.aspect_ratio_min);
    } else if (counts(model.aspect_ratio_max) && r > double(*model.aspect_ratio_max)) {
        text = QT_TRANSLATE_NOOP(
            "MainWindow",
            "%1 aspect ratio is too large. Maximum aspect ratio is %2:1, but %1 aspect ratio is %3:1.");
        limit = double(*model.aspect_ratio_max);
    }
    if (!text)
        return QString();
    return tr(text).arg(shown_name(name), QString::number(limit, 'f', 2), QString::number(r, 'f', 2));
}

} // namespace reference_image_checks
