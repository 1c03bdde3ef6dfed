#include "nexo_sidebar.h"

#include "nexo_client.h"
#include "nexo_store.h"
#include "vel/ui/palette.h"

#include <QLabel>
#include <QVBoxLayout>

nexo_sidebar::nexo_sidebar(nexo_store* s, vel::nexo::client* c, const QImage&, const QImage&,
                           const QFont& font, QWidget* parent)
    : nexo_fold_panel(parent), store(s), client(c)
{
    setObjectName(QStringLiteral("nexo_sidebar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#nexo_sidebar{background:%1;border-right:1px solid %2;}")
                      .arg(ui_color::css(ui_color::cloud_bar), ui_color::css(ui_color::header_line)));
    setFixedWidth(200);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Nexo"), content);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(ui_color::css(ui_color::text_body)));
    layout->addWidget(title);
    account = new QLabel(content);
    account->setWordWrap(true);
    account->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(ui_color::css(ui_color::text)));
    layout->addWidget(account);
    layout->addStretch(1);
    outer->addWidget(content);
    if (client)
        connect(client, &vel::nexo::client::nexo_session_changed, this, &nexo_sidebar::update_account_row);
    update_account_row();
}

nexo_sidebar::~nexo_sidebar() = default;

void nexo_sidebar::apply_collapsed(bool c)
{
    content->setVisible(!c);
    setFixedWidth(c ? 0 : 200);
}

void nexo_sidebar::update_account_row()
{
    account->setText(client && client->has_nexo_session() ? tr("Signed in") : tr("Not signed in"));
}
