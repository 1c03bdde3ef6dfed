/*
 * Turns the chosen pictures into ones the model accepts, or into the first failure's title and
 * text. The main image is checked first and gives a target size; each picture is then cropped,
 * checked and handed to one of two preparation paths, depending on whether there is a main image.
 * Failures travel as a pair whose empty text means success, so callers test the second member. The
 * counter k ties a picture's label to the name in its error text.
 */
#include "reference_image_preparation.h"

#include "picture_operations.h"
#include "reference_image_checks.h"

#include <QCoreApplication>

#include <cmath>

namespace reference_image_preparation {

namespace {

using picture_operations::image;
using vel::api_proxy::ai_model_info;

// Looks the text up in the "MainWindow" context. Titles passed on as plain pointers are marked
// with QT_TRANSLATE_NOOP, which leaves them untranslated until they reach this function.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The pixel count limit is applied to the result of the edge limit, so the order matters.
QSize fitted_to_model(const ai_model_info& model, QSize size)
{
    return model.constrain_to_pixel_count(model.constrain_to_edge_length(size));
}

QSize size_of(const image& picture)
{
    return QSize(picture.width(), picture.height());
}

// Both checks; the failure's title and text, or an empty text.
std::pair<QString, QString> check(const ai_model_info& model, QSize size, const QString& name,
                                  const char* size_title, const char* ratio_title)
{
    // The size is tested first, so a picture failing both limits reports only its size.
    QString text = reference_image_checks::check_minimum_size(model, size.width(), size.height(), name);
    if (!text.isEmpty())
        return {tr(size_title), text};
    text = reference_image_checks::check_aspect_ratio_limits(model, size.width(), size.height(), name);
    if (!text.isEmpty())
        return {tr(ratio_title), text};
    return {};
}

// Used twice with a main image: on the cropped picture and again on its padded size.
std::pair<QString, QString> check_reference(const ai_model_info& model, QSize size, const QString& name)
{
    return check(model, size, name, QT_TRANSLATE_NOOP("MainWindow", "Reference Image Size Error"),
                 QT_TRANSLATE_NOOP("MainWindow", "Reference Image Aspect Ratio Error"));
}

// The picture's size widened or heightened to the main image's aspect ratio.
QSize padded_size(QSize picture, QSize main)
{
    // Only one side ever grows. With a square main image, 1000x500 has a = 2 > m = 1 and becomes
    // 1000x1000; 500x1000 becomes 1000x1000 through the last line. Heights must not be 0.
    const double m = double(main.width()) / main.height();
    const double a = double(picture.width()) / picture.height();
    if (std::fabs(a - m) <= 0.001)
        return picture;
    if (a > m)
        return QSize(picture.width(), int(std::lround(picture.width() / m)));
    return QSize(int(std::lround(m * picture.height())), picture.height());
}

// The picture's aspect ratio inside the box.
QSize fitted_into(QSize picture, QSize box)
{
    // The relatively longer side fills the box and the other follows, cut down to whole pixels:
    // 1000x500 in an 800x800 box has r = 2 > 1 and gives 800x400.
    const double r = double(picture.width()) / picture.height();
    const double box_ratio = double(box.width()) / box.height();
    const int w = r > box_ratio ? box.width() : int(r * box.height());
    const int h = box_ratio < r ? int(box.width() / r) : box.height();
    return QSize(w, h);
}

// With a main image of target size t; the error text is empty on success.
std::pair<QString, QString> prepare_with_main(const ai_model_info& model, image& picture, int k, bool labels,
                                              QSize t, const QString& name, bool& expanded)
{
    const QSize own = size_of(picture);
    const QSize padded = padded_size(own, t);
    // Padding changes both size and ratio, so the check of the unpadded picture does not cover
    // this size.
    auto failure = check_reference(model, padded, name);
    if (!failure.second.isEmpty())
        return failure;
    const QSize box = fitted_to_model(model, padded);
    const QSize fitted = fitted_into(own, box);
    // Resizes only when a side would shrink; a picture that already fits keeps its pixels.
    if (fitted.width() < own.width() || fitted.height() < own.height())
        picture = picture_operations::resized_to(picture, fitted);
    // Drawn before the canvas grows, so the text goes onto the picture and not onto the padding.
    if (labels)
        picture_operations::add_reference_text(picture, k, 20);
    // Compares with the size after the resize above, so a picture that already fills the box is
    // not reported as expanded.
    if (box != size_of(picture)) {
        picture = picture_operations::expand_centered_image(picture, box.width(), box.height());
        expanded = true;
    }
    // Enlarging comes last and scales picture, label and padding together.
    const QSize upscaled = model.upscale_to_model(size_of(picture));
    if (upscaled != size_of(picture))
        picture = picture_operations::resized_to(picture, upscaled);
    return {};
}

void prepare_without_main(const ai_model_info& model, image& picture, int k, bool labels, bool create_expand,
                          std::pair<int, int> aspect, bool& expanded)
{
    // An aspect with a zero or negative part is ignored, which also keeps the division below
    // valid.
    if (create_expand && aspect.first > 0 && aspect.second > 0) {
        const double p = double(aspect.first) / aspect.second;
        const int w = picture.width();
        const int h = picture.height();
        if (std::fabs(double(w) / h - p) > 0.001) {
            // A wanted ratio below the picture's adds height, otherwise width: 1000x500 at 1:1
            // becomes 1000x1000, and 1000x1000 at 16:9 becomes 1778x1000.
            picture = p < double(w) / h
                          ? picture_operations::expand_centered_image(picture, w, int(std::lround(w / p)))
                          : picture_operations::expand_centered_image(picture, int(std::lround(p * h)), h);
            expanded = true;
        }
    }
    // Both size steps are computed first, so the pixels are resampled at most once.
    const QSize s = model.upscale_to_model(fitted_to_model(model, size_of(picture)));
    if (s != size_of(picture))
        picture = picture_operations::resized_to(picture, s);
    // Drawn after the last resize, so here the label is not scaled.
    if (labels)
        picture_operations::add_reference_text(picture, k, 20);
}

// Leaves entries empty and expanded false, so pictures already prepared are dropped with the
// failure.
vel::reference_images_result failed(const std::pair<QString, QString>& failure)
{
    vel::reference_images_result r;
    r.ok = false;
    r.errorTitle = failure.first;
    r.errorText = failure.second;
    return r;
}

} // namespace

vel::reference_images_result getReferenceImages(const ai_model_info& model, bool labels, QSize main_size,
                                                QList<vel::reference_image_entry> chosen,
                                                bool create_expand_aspect_ratio, std::pair<int, int> aspect)
{
    // A default QSize is -1 x -1 and so counts as no main image.
    const bool with_main = main_size.width() >= 1 && main_size.height() >= 1;
    QSize target;
    if (with_main) {
        const auto failure =
            check(model, main_size, tr("Main image"), QT_TRANSLATE_NOOP("MainWindow", "Image Size Error"),
                  QT_TRANSLATE_NOOP("MainWindow", "Aspect Ratio Error"));
        if (!failure.second.isEmpty())
            return failed(failure);
        // The pictures use only this size's aspect ratio, through padded_size.
        target = model.upscale_to_model(fitted_to_model(model, main_size));
    }

    vel::reference_images_result result;
    int k = 1;
    for (vel::reference_image_entry& entry : chosen) {
        // Cropping comes first so that the limits apply to the part that is sent.
        entry.image = picture_operations::crop_normalised(entry.image, entry.rect_crop.rect);
        const QString name = tr("Reference image %1").arg(k);
        auto failure = check_reference(model, size_of(entry.image), name);
        if (failure.second.isEmpty() && with_main)
            failure = prepare_with_main(model, entry.image, k, labels, target, name, result.expanded);
        if (!failure.second.isEmpty())
            return failed(failure);
        if (!with_main)
            prepare_without_main(model, entry.image, k, labels, create_expand_aspect_ratio, aspect,
                                 result.expanded);
        ++k;
    }
    result.entries = std::move(chosen);
    return result;
}

} // namespace reference_image_preparation
