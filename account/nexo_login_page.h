#pragma once

#include "base_login_page.h"

#include <QPointer>

class QLabel;

namespace vel {
class button_dark;
class clickable_label;
} // namespace vel

namespace vel::nexo {
class client;
class nexo_action_marker;
} // namespace vel::nexo

namespace myvel {

// Sign-in through the connector: a stored connector session is verified by
// itself, otherwise the button starts the connector's browser login; then the
// account service signs in with the connector's access token.
class nexo_login_page : public base_login_page {
    Q_OBJECT

public:
    static const QString support_address;

    explicit nexo_login_page(signin_dialog* dialog);

    void nexo_login();
    void check_nexo_login_token();
    void myvel_login(const QString& access_token);

    vel::button_dark* login_button() const { return button; }

    // The failure text for a connector login error code.
    static QString nexo_login_failure_text(const QString& code);

private:
    // Disables the page and shows the overlay; the marker keeps re-authentication notices away meanwhile.
    vel::nexo::client* begin_connector_step(const QString& message, QPointer<vel::nexo::nexo_action_marker>& marker);

    vel::clickable_label* logo;
    vel::button_dark* button;
};

} // namespace myvel
