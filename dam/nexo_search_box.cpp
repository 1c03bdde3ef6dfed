/*
 * Builds a line edit with a send action and a clear button inside it, and reduces their input to
 * two signals. Return and the send action report the text as it stands, even when empty. The clear
 * button, or an edit that leaves the field empty, reports a clearing. Text set through show_text
 * raises neither signal, so an owner can mirror its own state into the field without starting a
 * search.
 */
#include "nexo_search_box.h"

#include "search_line_edit.h"
#include "vel/ui/palette.h"
#include "vel/ui/tinted_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

nexo_search_box::nexo_search_box(int height, QWidget* parent) : QWidget(parent), field(new search_line_edit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    field->setFixedHeight(height);
    field->setPlaceholderText(tr("Search"));

    QAction* send = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    send->setToolTip(tr("Search"));
    // QLineEdit makes a tool button for the action but has no accessor for it, so the first child
    // button is taken. This has to run before the clear button is created below, which is a child
    // of the same type.
    field->send_button = qobject_cast<QToolButton*>(field->findChildren<QToolButton*>().value(0));
    if (field->send_button)
        ui_color::bind_hover_icon(field->send_button, vel::tint_image(QStringLiteral(":/images/icon_send.png"),
                                                                       ui_color::icon),
                                  14, 0, [send](const QIcon& icon) { send->setIcon(icon); });
    connect(send, &QAction::triggered, this, [this] { emit search_requested(field->text()); });

    auto* clear = new QToolButton(field);
    const int s = style()->pixelMetric(QStyle::PM_LineEditIconSize, nullptr, field);
    clear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, field));
    clear->setIconSize(QSize(s, s));
    clear->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    clear->setCursor(Qt::ArrowCursor);
    clear->setFocusPolicy(Qt::NoFocus);
    clear->hide();
    field->clear_button = clear;
    // No layout here holds the clear button, so one icon width is kept free of text at the right.
    field->setTextMargins(0, 0, s, 0);

    connect(field, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    connect(field, &QLineEdit::returnPressed, this, [this] { emit search_requested(field->text()); });
    // textEdited fires for the user's edits but not for setText or clear, which is why the clear
    // button's handler emits cleared itself.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty())
            emit cleared();
    });
    connect(clear, &QToolButton::clicked, this, [this] {
        field->clear();
        emit cleared();
    });

    field->setStyleSheet(QStringLiteral("QLineEdit{background-color:%1;color:%2;border:1px solid %3;border-radius:4px;"
                                        "padding:1px 5px;font-size:12px;}")
                             .arg(ui_color::css(ui_color::canvas), ui_color::css(ui_color::text),
                                  ui_color::css(ui_color::border)) +
                         ui_color::tooltip_css());
}

void nexo_search_box::show_text(const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

bool nexo_search_box::has_focus() const
{
    return field->hasFocus();
}

void nexo_search_box::set_help(const QString& help)
{
    QStringList lines = help.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    field->setToolTip(lines.join(QLatin1Char('\n')));
}
