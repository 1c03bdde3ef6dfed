#pragma once

#include <QJsonObject>
#include <QString>

namespace vel::nexo {

// One DAM provider that the connector offers.
struct provider {
    QString id;
    QString name;
    bool disabled_for_host = false;
    bool unsupported = false;
    QString unsupported_adapter_title;
    QString unsupported_adapter_description;
    bool direct_access_helper = false;
    bool asset_search = false;
    bool search_supports_parent_id = false;
    bool search_always_in_folder = false;
    bool similar_search = false;
    bool folder_navigation_disabled = false;
    QString search_help;
    bool login_only = false;
};

// Reads the search help in the interface language of setting "lang".
provider parse_provider(const QJsonObject& object);

} // namespace vel::nexo
