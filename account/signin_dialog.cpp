/*
 * Shows a top bar, one replaceable sign-in page and a wait overlay stretched over both. The
 * constructor builds the frame and shows the stored e-mail, while login() adds the page later. The
 * e-mail and the login hint live in the account settings under keys from account_key(), so reading
 * and writing must see the same session prefix. logout() clears the token, these values and the
 * connector's sessions in one go, then resets the display.
 */
#include "signin_dialog.h"

#include "account_settings.h"
#include "myvel_api.h"
#include "myvel_log.h"
#include "myvel_session.h"
#include "connector/nexo_client.h"
#include "nexo_login_page.h"
#include "wait_overlay.h"

#include "vel/log/application_log.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/clickable_label.h"
#include "vel/ui/input_dialog.h"
#include "vel/ui/language.h"
#include "vel/ui/message_box.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace myvel {

int signin_dialog::overlay_delay_ms = 5000;

// enable_padding is shared by the button class, not owned by this dialog. Its old value is saved
// in the initialiser list, before the body sets it to true, and the destructor puts it back.
signin_dialog::signin_dialog(QWidget* parent)
    : QDialog(parent),
      application(QCoreApplication::organizationName(), QCoreApplication::applicationName()),
      account(QCoreApplication::organizationName(), QString()),
      previous_padding(vel::button_dark::enable_padding)
{
    vel::button_dark::enable_padding = true;
    setMinimumSize(800, 600);
    setStyleSheet(QStringLiteral("QDialog { background-color: rgb(47, 47, 47); } * { color: rgb(198,213,210); }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(make_top_bar());
    page_area = new QHBoxLayout;
    page_area->setContentsMargins(25, 25, 25, 25);
    layout->addLayout(page_area, 1);

    // The overlay is in no layout, so its geometry is set by hand here and again in resizeEvent().
    waiting = new wait_overlay(overlay_delay_ms, this);
    waiting->setGeometry(rect());
    waiting->hide();

    if (auto* log = vel::application_log::instance())
        log->add_shortcuts_to(this);

    // Needs the labels made by make_top_bar(). The address shown is the one just read, so
    // logged_in_as() finds it unchanged and writes nothing.
    logged_in_as(account.value(account_key(account_settings::email)).toString());
}

signin_dialog::~signin_dialog()
{
    vel::button_dark::enable_padding = previous_padding;
}

QWidget* signin_dialog::make_top_bar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("top_bar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#top_bar { background-color: black; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 25, 25, 25);

    auto* logo = new QLabel(bar);
    logo->setPixmap(QPixmap(QStringLiteral(":/myvel/images/myvel.png")));
    row->addWidget(logo);
    row->addSpacing(25);

    auto* lockup = new QLabel(bar);
    const QString lockup_path = session() ? session()->lockup_image_path() : QString();
    const QPixmap lockup_image(lockup_path);
    // Without a session the path is empty and the pixmap null. The label then stays blank, but its
    // stretch still pushes the account block to the right.
    if (!lockup_image.isNull())
        lockup->setPixmap(lockup_image.scaledToHeight(50, Qt::SmoothTransformation));
    lockup->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(lockup, 1);

    auto* block = new QVBoxLayout;
    caption = new QLabel(tr("Logged in as:"), bar);
    email = new QLabel(bar);
    email->setTextFormat(Qt::PlainText);
    block->addWidget(caption);
    block->addWidget(email);
    auto* links = new QHBoxLayout;
    auto* language = new vel::clickable_label(tr("Change language"), true, bar);
    auto* logout_link = new vel::clickable_label(tr("Logout"), true, bar);
    language->setObjectName(QStringLiteral("change_language"));
    logout_link->setObjectName(QStringLiteral("logout"));
    links->addWidget(language);
    links->addWidget(new QLabel(QStringLiteral("|"), bar));
    links->addWidget(logout_link);
    links->addStretch();
    block->addLayout(links);
    block->addStretch();
    row->addLayout(block);

    connect(language, &vel::clickable_label::clicked, this, &signin_dialog::change_language);
    connect(logout_link, &vel::clickable_label::clicked, this, &signin_dialog::confirm_logout);
    return bar;
}

myvel_session* signin_dialog::session() const
{
    return myvel_session::instance();
}

page* signin_dialog::current_page() const
{
    return shown_page;
}

// Without a session the key is returned with no prefix.
QString signin_dialog::account_key(const QString& key) const
{
    return (session() ? session()->key_prefix() : QString()) + key;
}

void signin_dialog::login()
{
    // deleteLater() keeps the old page alive until control returns to the event loop, so a handler
    // of that page can still finish.
    if (shown_page) {
        page_area->removeWidget(shown_page);
        shown_page->deleteLater();
    }
    shown_page = new nexo_login_page(this);
    page_area->addWidget(shown_page);
    // A child created later is stacked on top, so the new page would cover the overlay without
    // this.
    waiting->raise();
}

void signin_dialog::logout()
{
    myvel_session* owner = session();
    if (owner) {
        owner->api()->set_auth_token({});
        owner->token_store().remove();
    }
    // With the key gone, logged_in_as({}) below compares empty with empty and does not write it
    // back. The login hint is different: logged_out() stores it again as login_hint_none.
    account.remove(account_key(account_settings::email));
    account.remove(account_key(account_settings::login_hint));
    if (owner && owner->get_nexo_client())
        owner->get_nexo_client()->clear_nexo_and_provider_sessions();
    logged_out(login_hint_none);
}

void signin_dialog::confirm_logout()
{
    const QString name = QGuiApplication::applicationDisplayName();
    const auto answer = vel::message_box::question(
        this, tr("Logout & Quit?"), tr("Do you really want to logout your MyVel account and quit %1?").arg(name),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    logout();
    QCoreApplication::quit();
}

void signin_dialog::logged_in_as(const QString& address)
{
    email->setText(address);
    caption->setVisible(!address.isEmpty());
    email->setVisible(!address.isEmpty());
    const QString key = account_key(account_settings::email);
    // A missing key reads as an empty string, so an empty address creates no entry.
    if (account.value(key).toString() != address)
        account.setValue(key, address);
}

void signin_dialog::logged_out(login_hint hint)
{
    logged_in_as({});
    account.setValue(account_key(account_settings::login_hint), int(hint));
}

// names and values are filled in step, so a row in one is the same language in the other. The list
// shows native names, while the setting stores the value.
void signin_dialog::change_language()
{
    const QString current = vel::get_language_suffix(vel::language_setting);
    QStringList names;
    QStringList values;
    int preselected = 0;
    for (const QLocale& locale : vel::supported_languages) {
        values.append(vel::get_lang_value_for_locale(locale));
        names.append(locale.nativeLanguageName());
        // The match was just appended, so its row is the size minus one: a match on the third
        // language gives 3 - 1 = 2. With no match the first row stays selected.
        if (values.last() == current)
            preselected = int(values.size()) - 1;
    }
    bool ok = false;
    const QString chosen =
        vel::input_dialog::get_item(this, tr("Change language"), tr("Language:"), names, preselected, false, &ok);
    if (!ok)
        return;
    const qsizetype row = names.indexOf(chosen);
    if (row < 0)
        return;
    application.setValue(vel::language_setting, values.at(row));
    // current was read before the setting was written, so it still names the previous language for
    // the comparison.
    vel::ask_for_application_restart_if_language_changed(this, current);
}

void signin_dialog::wait(const QString& message) const
{
    waiting->show(message);
}

void signin_dialog::done_waiting() const
{
    // Hiding does not stop the timer, so it is stopped separately.
    waiting->stop_timer();
    waiting->hide();
}

void signin_dialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    waiting->setGeometry(rect());
}

} // namespace myvel
