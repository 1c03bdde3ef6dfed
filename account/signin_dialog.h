#pragma once

#include "login_hint.h"

#include <QDialog>
#include <QPointer>
#include <QSettings>

class QLabel;
class QHBoxLayout;

namespace myvel {

class myvel_session;
class page;
class wait_overlay;

// The dialog in which the user signs in: a top bar with the logos, the
// signed-in e-mail and the language and logout links, above one sign-in page.
class signin_dialog : public QDialog {
    Q_OBJECT

public:
    // How long a wait lasts before the "taking longer" hint; tests shorten it.
    static int overlay_delay_ms;

    explicit signin_dialog(QWidget* parent = nullptr);
    ~signin_dialog() override;

    void login();
    void logout();
    void logged_in_as(const QString& email);
    void logged_out(login_hint hint);
    void change_language();
    void wait(const QString& message) const;
    void done_waiting() const;

    myvel_session* session() const;
    QString account_key(const QString& key) const;
    QSettings& account_settings() { return account; }
    wait_overlay* overlay() const { return waiting; }
    page* current_page() const;
    QLabel* email_label() const { return email; }
    QLabel* caption_label() const { return caption; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* make_top_bar();
    void confirm_logout();

    QSettings application;
    QSettings account;
    bool previous_padding;
    wait_overlay* waiting = nullptr;
    QLabel* caption = nullptr;
    QLabel* email = nullptr;
    QHBoxLayout* page_area = nullptr;
    QPointer<page> shown_page;
};

} // namespace myvel
