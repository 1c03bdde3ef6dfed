/*
 * Shows a warning strip that follows the state of an account_service_watch. The watch's signals
 * drive it: one fills in the text and shows the label, the other hides it. A watch that was
 * already unreachable has sent its signal too early for this label, so the constructor also reads
 * the present state.
 */
#include "account_service_notice.h"

#include "account_service_watch.h"

#include "vel/ui/palette.h"

namespace myvel {

account_service_notice::account_service_notice(account_service_watch* watch, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("account_service_notice"));
    setWordWrap(true);
    // Address and reason are inserted as they come, so they must not be read as markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;padding:6px 20px;border-bottom:1px solid %3;}")
                      .arg(ui_color::css(ui_color::error_fill), ui_color::css(ui_color::text_body),
                           ui_color::css(ui_color::error)));
    hide();
    if (!watch)
        return;
    connect(watch, &account_service_watch::became_unreachable, this, &account_service_notice::show_unreachable);
    connect(watch, &account_service_watch::became_reachable, this, &QWidget::hide);
    if (watch->unreachable())
        show_unreachable(watch->address(), watch->reason());
}

QString account_service_notice::text_for(const QString& address, const QString& reason)
{
    // One arg call fills both markers, so a "%2" inside the address is not replaced by the reason.
    return tr("The account service at %1 could not be reached (%2). Until it answers there are no AI models and "
              "no token balance; Brightloom tries again shortly and whenever you click.")
        .arg(address, reason);
}

void account_service_notice::show_unreachable(const QString& address, const QString& reason)
{
    setText(text_for(address, reason));
    show();
}

} // namespace myvel
