#include "nexo_file_bar.h"

#include "nexo_asset_fetch.h"
#include "nexo_store.h"
#include "widget_thumbnail.h"
#include "vel/ui/palette.h"

#include <QLabel>
#include <QVBoxLayout>

nexo_file_bar::nexo_file_bar(nexo_store* s, vel::nexo::client*, nexo_asset_fetch*, const QImage&,
                             const QImage&, QWidget* parent)
    : nexo_fold_panel(parent), store(s)
{
    setObjectName(QStringLiteral("nexo_file_bar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#nexo_file_bar{background:%1;border-top:1px solid %2;}")
                      .arg(ui_color::css(ui_color::cloud_bar), ui_color::css(ui_color::header_line)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 4);
    layout->setSpacing(4);
    title = new QLabel(tr("Connected Assets"), this);
    title->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(ui_color::css(ui_color::text)));
    layout->addWidget(title);
    strip = new QWidget(this);
    strip->setFixedHeight(60);
    layout->addWidget(strip);
}

nexo_file_bar::~nexo_file_bar() = default;

void nexo_file_bar::apply_collapsed(bool c)
{
    strip->setVisible(!c);
}

widget_thumbnail* nexo_file_bar::find_thumb(const QString& connection_id, const QString& asset_id) const
{
    for (widget_thumbnail* tile : findChildren<widget_thumbnail*>())
        if (tile->kind == widget_thumbnail::cloud && tile->origin.connection_id == connection_id
            && tile->origin.asset_id == asset_id)
            return tile;
    return nullptr;
}

void nexo_file_bar::set_connection_refresh(bool on)
{
    connection_refresh = on;
}
