// The sidebar's connection menu with the signed-in line, and the recent searches.
#include "nexo_sidebar.h"

#include "connector/nexo_client.h"
#include "connector/nexo_handle.h"
#include "nexo_search_box.h"
#include "vel/ui/desktop_launcher.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/label.h"
#include "vel/ui/menu_helpers.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace {

// The connector firm's support page; a setting so that a build can point elsewhere.
const char* const help_url_key = "nexo_help_url";
// QSettings is read at the click, so a changed nexo_help_url takes effect without a restart; this
// value is used while the key is unset.
const char* const help_url_default = "https://www.nexo-connector.example/support";

} // namespace

// Builds the line from trimmed names: user "ann" with account "Studio" gives "Logged in as ann
// (Studio)", equal names appear once, and with both empty the plain "Logged in" remains.
QString nexo_sidebar::logged_in_text() const
{
    const QString u = user.trimmed();
    const QString a = account.trimmed();
    QString name;
    if (!u.isEmpty())
        name = a.isEmpty() || a == u ? u : QStringLiteral("%1 (%2)").arg(u, a);
    else
        name = a;
    return name.isEmpty() ? tr("Logged in") : tr("Logged in as %1").arg(name);
}

// Rebuilds the menu at each opening, so the enabled states come from a fresh store status. The
// profile request may answer later; on_profile then rewrites the label through account_label.
void nexo_sidebar::show_menu()
{
    if (!menu_host || !menu_button || !menu_button->isVisible())
        return;
    request_profile();
    const nexo_store::screen s = store ? store->status() : nexo_store::screen{};
    menu_host->clear();
    menu_host->skip_next_popup = false;
    // Forget the label of the previous menu; a late profile answer must not write to it.
    account_label.clear();

    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    auto* label = new vel::label(logged_in_text());
    label->setTextFormat(Qt::PlainText); // names come from the service
    label->setStyleSheet(QStringLiteral("color:%1;").arg(ui_color::css(ui_color::text)));
    row->addWidget(label);
    menu_host->add_layout(row, false);
    account_label = label;
    menu_host->add_separator();

    const QString entry_style = QStringLiteral("QPushButton{text-align:left;background:transparent;}");
    vel::button_dark_flat* refresh = menu_host->add_button(tr("Refresh"), [this] {
        if (store)
            store->refresh_session();
    });
    // Same conditions as in the store: refresh_session does nothing while an operation runs, and a
    // restore without a session returns at once.
    refresh->setEnabled(s.idle && client && client->has_nexo_session());
    vel::button_dark_flat* manage = menu_host->add_button(tr("Manage Connections"), [this] {
        // The zero timer lets the click on this menu finish before the picker opens its own popup.
        QTimer::singleShot(0, this, &nexo_sidebar::open_provider_picker);
    });
    // An unconfirmed session still counts as signed in when a session is stored, so it has to be
    // excluded separately.
    manage->setEnabled(s.signed_in && s.session_state != nexo_store::screen::session::unconfirmed && s.idle);
    menu_host->add_separator();
    vel::button_dark_flat* help = menu_host->add_button(tr("Help"), [this] {
        vel::desktop_launcher::open_web_page(this, tr("Help"),
                                             QUrl(QSettings().value(help_url_key, help_url_default).toString()));
    });
    // The shared style is appended, not set, so that the button's own rules stay and only
    // alignment and background are overridden.
    for (vel::button_dark_flat* b : {refresh, manage, help})
        b->setStyleSheet(b->styleSheet() + entry_style);
    menu_host->setGeometry(menu_button->geometry());
    menu_host->showPopup();
}

void nexo_sidebar::open_provider_picker()
{
    if (!dam_picker || !dam_picker->isEnabled())
        return;
    dam_picker->skip_next_popup = false;
    dam_picker->showPopup();
}

// Asks for the names once per session: profile_loaded stops further requests after a good answer,
// while a failed one leaves it false, so the next menu opening tries again.
void nexo_sidebar::request_profile()
{
    if (!client || profile_loaded || !client->has_nexo_session())
        return;
    QPointer<vel::nexo::handle> h = client->check_token();
    if (!h)
        return;
    // Exactly one of the three endings is expected to release the handle, so each slot ends with
    // deleteLater.
    connect(h, &vel::nexo::handle::succeeded, this, &nexo_sidebar::on_profile);
    connect(h, &vel::nexo::handle::failed, this, &nexo_sidebar::release_profile_handle);
    connect(h, &vel::nexo::handle::cancelled, this, &nexo_sidebar::release_profile_handle);
}

void nexo_sidebar::on_profile(vel::nexo::handle* h)
{
    // An answer without a profile keeps the old names and leaves profile_loaded unset.
    if (h->profile) {
        user = h->profile->user;
        account = h->profile->account;
        profile_loaded = true;
        if (account_label)
            account_label->setText(logged_in_text());
    }
    h->deleteLater();
}

void nexo_sidebar::release_profile_handle(vel::nexo::handle* h)
{
    h->deleteLater();
}

// A present session only triggers the profile request; a lost one clears the names and the flag,
// so the next login loads its own profile.
void nexo_sidebar::on_nexo_session_changed()
{
    if (!client || client->has_nexo_session()) {
        request_profile();
        return;
    }
    user.clear();
    account.clear();
    profile_loaded = false;
    if (account_label)
        account_label->setText(logged_in_text());
}

void nexo_sidebar::show_recent_searches()
{
    if (!store || !recent_button)
        return;
    QMenu menu(this);
    menu.setStyleSheet(menu_css());
    menu.setToolTipsVisible(true);
    menu.addAction(tr("Recent searches"))->setEnabled(false);
    // Searches are kept per connection; a connection without an entry yields an empty list.
    const QStringList searches = store->recent_searches().value(store->open_connection_id());
    if (searches.isEmpty())
        menu.addAction(tr("No recent searches"))->setEnabled(false);
    for (const QString& text : searches) {
        QAction* action = add_elided_action(&menu, text, Qt::ElideRight);
        // The text is captured by value because the loop variable is gone when the action fires.
        // If the store refuses the search, the search row is brought back in line with the store.
        connect(action, &QAction::triggered, this, [this, text] {
            if (store && !store->set_search_text(text, nexo_store::search_scope::connection))
                update_search_row();
        });
    }
    if (!searches.isEmpty()) {
        menu.addSeparator();
        connect(menu.addAction(tr("Clear Recent Searches")), &QAction::triggered, this, [this] {
            if (store)
                store->clear_recent_searches(store->open_connection_id());
        });
    }
    // The menu lives on the stack, so it has to run to its end here; it opens at the button's
    // lower left corner.
    vel::message_box::run_menu(&menu, recent_button->mapToGlobal(QPoint(0, recent_button->height())));
}
