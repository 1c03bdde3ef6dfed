/*
 * Reads one provider from its JSON description. parse_provider takes the identity and host flags
 * from the top level and the rest from "capabilities", where read_search and read_help both look
 * into "assetSearch".
 */
#include "nexo_provider.h"

#include "nexo_json_read.h"

#include "vel/ui/language.h"

namespace vel::nexo {

namespace {

using namespace json_read;

void read_search(const QJsonObject& capabilities, provider& p)
{
    const QJsonValue search_value = capabilities.value(QLatin1String("assetSearch"));
    // The presence of an object is what counts: an empty one still means that search is offered,
    // and a bare true does not.
    p.asset_search = search_value.isObject();
    const QJsonObject search = search_value.toObject();
    p.search_supports_parent_id = flag(search, "supportsParentId");
    p.search_always_in_folder = flag(search, "alwaysSearchInFolder");
    p.similar_search = flag(search, "similarSearch");
}

QString read_help(const QJsonObject& capabilities)
{
    const QJsonObject help = object(object(capabilities, "assetSearch"), "help");
    // Help texts are keyed by language; a missing or empty one falls back to "en", and without
    // that the help is empty.
    const QString text = help.value(vel::get_language_suffix(QStringLiteral("lang"))).toString();
    return text.isEmpty() ? help.value(QLatin1String("en")).toString() : text;
}

} // namespace

provider parse_provider(const QJsonObject& o)
{
    provider p;
    p.id = text(o, "id");
    // "provider" stands in for an empty "id", as "title" does for "name" below.
    if (p.id.isEmpty())
        p.id = text(o, "provider");
    p.name = text(o, "name");
    if (p.name.isEmpty())
        p.name = text(o, "title");
    p.disabled_for_host = flag(o, "isDisabledForHost");
    p.unsupported = flag(o, "isUnsupported");
    p.unsupported_adapter_title = text(o, "unsupportedAdapterTitle");
    p.unsupported_adapter_description = text(o, "unsupportedAdapterDescription");
    const QJsonObject capabilities = object(o, "capabilities");
    const QJsonValue helper = capabilities.value(QLatin1String("directAccessHelper"));
    // Only a non-empty string counts as a helper.
    p.direct_access_helper = helper.isString() && !helper.toString().isEmpty();
    p.login_only = flag(capabilities, "loginOnly");
    read_search(capabilities, p);
    p.folder_navigation_disabled = flag(capabilities, "folderNavigationDisabled");
    p.search_help = read_help(capabilities);
    return p;
}

} // namespace vel::nexo
