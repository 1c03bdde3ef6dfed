#pragma once

#include "login_hint.h"
#include "page.h"

#include <QPointer>

namespace myvel {

// A sign-in page that can say why the user must sign in again and can verify
// the stored account token.
class base_login_page : public page {
    Q_OBJECT

public:
    explicit base_login_page(signin_dialog* dialog);

    void set_login_hint(int hint);
    void check_myvel_login_token();

    QLabel* hint_label() const { return hint; }

protected:
    // The account sign-in succeeded or was confirmed for this e-mail.
    void signed_in(const QString& email);
    void finish_waiting();

    QLabel* hint;

private:
    void on_token_rejected();

    QPointer<QObject> token_check;
};

} // namespace myvel
