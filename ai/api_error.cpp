/*
 * Turns an error code into a translated text for the user. The sign of the code selects the table:
 * positive codes go to relay_text(), zero and negative ones to client_text(). Both return an empty
 * string for a code they do not list, and describe_api_error() takes that as the sign to use the
 * caller's fallback or a generic text with the number. A new code therefore needs only a case in
 * the matching table.
 */
#include "api_error.h"

#include <QCoreApplication>
#include <QSettings>

namespace vel::api_proxy {

namespace {

// Must equal the context literal in the QT_TRANSLATE_NOOP calls. The macro only marks a text for
// extraction, and the lookup at run time uses this constant, so a difference would leave the texts
// untranslated.
constexpr const char* context = "vel::api_proxy::base_service";

// The source text is itself the lookup key, so rewording one also needs the new wording in the
// translation files.
QString translated(const char* text)
{
    return QCoreApplication::translate(context, text);
}

// Texts that name the support contact carry it as %1.
QString with_support(const char* text)
{
    return translated(text).arg(support_address());
}

// Texts from here are complete: those with a %1 go through with_support(), which fills in the
// support contact, and the others have no placeholder. A new text that names the contact must take
// the same route, or the user sees a bare %1.
QString relay_text(int code)
{
    switch (code) {
    case 101:
    case 102:
    case 104:
        return with_support(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "You are not authorized to use this service. Please contact %1."));
    case 200:
        return with_support(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "Some data is missing to process the request. Please contact %1 if you cannot "
            "resolve the issue yourself."));
    case 201:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "The application sent invalid data."));
    case 500:
    case 501:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "Your tokens are empty. Please purchase a new package or wait until your subscription renews."));
    case 700:
    case 702:
        return with_support(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "Service unavailable. Please try again later. If the problem persists, please contact %1."));
    case 703:
        return with_support(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "Service not available. Please contact %1."));
    case 704:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "The AI model did not return an image. This could be due to a content filter used by the "
            "service provider, which may have filtered the prompt or the resulting image. Unfortunately, "
            "Velmora has no control over this. We therefore recommend that you try a different prompt or "
            "a different AI provider."));
    case 705:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "The AI model does not understand the prompt. Please try a different prompt."));
    case 706:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "Service detected sensitive content. Unfortunately, Velmora has no control over this."));
    case 707:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "The AI model is currently unavailable due to high demand. Unfortunately, Velmora has no "
            "control over this, please try again later."));
    case 708:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "The AI model failed to generate an image for an unknown reason. Unfortunately, Velmora has "
            "no control over this."));
    // Empty means not listed, and must not be replaced by a text here, or the caller's fallback
    // would never be used for positive codes.
    default:
        return {};
    }
}

// Unlike the relay texts, some of these keep their placeholders.
QString client_text(int code)
{
    switch (code) {
    case 0:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "No error"));
    case -100:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "api_proxy not inizialized"));
    case -99:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "Failed to Validate JSON schema. See application log for details."));
    case -98:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "Type not implemented."));
    // The texts for -97 to -93 are returned with %1 and higher still in them, since the sizes,
    // ratios or counts are not known here. Whoever shows them has to fill in the values in the
    // order of the numbers, for example actual width, actual height, then the minimum width and
    // height for -96.
    case -97:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "An aspect ratio of %1 is not supported by the select model."));
    case -96:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "Image is too small, size is %1x%2 but must be at least %3x%4."));
    case -95:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "Image is too big, size is %1x%2 but must be at most %3x%4."));
    case -94:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "Image is too big, it has %1 megapixels but must have at most %2."));
    case -93:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service",
            "The selected model supports at most %1 reference images, you supplied %2."));
    case -92:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "You must enter a prompt"));
    case -91:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "Model has wrong type for requested operation"));
    case -90:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "Image couldn't be encoded"));
    case -89:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "Image couldn't be decoded"));
    case -88:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "Error reading/writing image file"));
    case -87:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "Request timeout"));
    case -86:
        return translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "Network error"));
    default:
        return {};
    }
}

QString listed_text(int code)
{
    // Zero belongs to the client side, where it reads "No error".
    return code > 0 ? relay_text(code) : client_text(code);
}

} // namespace

QString support_address()
{
    // Read afresh on each call, so a changed setting shows in the next text. The default applies
    // only when the key is missing; a stored empty value is returned as it is.
    return QSettings().value(support_address_key, QStringLiteral("support@velmora.com")).toString();
}

QString describe_api_error(ApiError code, const QString& fallback, bool wrap_internal)
{
    QString text = listed_text(code);
    // A listed text wins over the fallback. For the unlisted code 999, a fallback of "Busy" gives
    // "Busy", and an empty fallback gives the generic text with 999 in it.
    if (text.isEmpty())
        text = !fallback.isEmpty()
            ? fallback
            : translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "<TODO: Undescribed error code %1>")).arg(int(code));
    // Wrapping comes last, so it also covers a fallback or generic text. It applies to codes at or
    // below image_decode_failed, which makes the numeric order of the error codes matter: a new
    // code's value decides whether it can be shown as internal. Placeholders inside the wrapped
    // text stay in place.
    if (wrap_internal && code <= image_decode_failed)
        text = translated(QT_TRANSLATE_NOOP("vel::api_proxy::base_service", "An internal error happened: %1")).arg(text);
    return text;
}

} // namespace vel::api_proxy
