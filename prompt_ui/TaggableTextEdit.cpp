#include "TaggableTextEdit.h"

#include "TagTextObjectHandler.h"

#include "vel/ui/palette.h"
#include "vel/ui/style_appliers.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace vel {

namespace {

bool isLetterOrDigit(QChar c)
{
    return c.isLetterOrNumber();
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

TaggableTextEdit::TaggableTextEdit(QWidget* parent)
    : QTextEdit(parent), tagPattern(QStringLiteral("(^|\\s)@[A-Za-z0-9_]+"))
{
    setAcceptRichText(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    setFont(f);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);

    document()->documentLayout()->registerHandler(TagObjectType, new TagTextObjectHandler(this));
    connect(document(), &QTextDocument::contentsChange, this, &TaggableTextEdit::onDocumentContentsChange);

    vel::style_scroll_bars(this);
    menu = new QMenu(this);
}

void TaggableTextEdit::setPlainText(const QString& text)
{
    const QString cut = maximumLength > 0 && text.size() > maximumLength ? text.left(maximumLength) : text;
    if (cut == toPlainText())
        return;
    QTextEdit::setPlainText(cut);
    rescanAndApplyFormats();
    emit plainTextChanged(cut);
}

void TaggableTextEdit::setPlaceholderText(const QString& text)
{
    if (text == placeholder)
        return;
    placeholder = text;
    viewport()->update();
}

void TaggableTextEdit::setReferences(const QList<QString>& names)
{
    if (names == referenceNames)
        return;
    referenceNames = names;
    if (mode == HighlightMode::References)
        rescanAndApplyFormats();
}

void TaggableTextEdit::setHighlightMode(HighlightMode newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    rescanAndApplyFormats();
}

void TaggableTextEdit::setMaxLength(int length)
{
    maximumLength = length;
    if (length > 0 && toPlainText().size() > length)
        setPlainText(toPlainText().left(length));
}

void TaggableTextEdit::onDocumentContentsChange(int, int, int)
{
    if (updating)
        return;
    rescanAndApplyFormats();
    emit plainTextChanged(toPlainText());
}

void TaggableTextEdit::rescanAndApplyFormats()
{
    updating = true;
    QTextCursor cursor(document());
    cursor.beginEditBlock();

    QTextCharFormat plain;
    plain.setObjectType(0);
    plain.setForeground(QBrush(QColor(ui_color::text_prompt)));
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(plain);
    }

    const QString text = document()->toPlainText();
    if (mode == HighlightMode::References)
        markReferenceTags(text);
    else
        markPatternTags(text);

    cursor.endEditBlock();
    updating = false;
}

void TaggableTextEdit::markReferenceTags(const QString& text)
{
    for (const QString& name : referenceNames) {
        const QString tag = QLatin1Char('@') + name;
        for (qsizetype at = text.indexOf(tag, 0, Qt::CaseSensitive); at >= 0;
             at = text.indexOf(tag, at + tag.size(), Qt::CaseSensitive)) {
            const qsizetype after = at + tag.size();
            if (at > 0 && isLetterOrDigit(text.at(at - 1)))
                continue;
            if (after < text.size() && isLetterOrDigit(text.at(after)))
                continue;
            applyFormatToTag(int(at), int(tag.size()), tag);
        }
    }
}

void TaggableTextEdit::markPatternTags(const QString& text)
{
    QRegularExpressionMatchIterator matches = tagPattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        int start = int(match.capturedStart());
        QString tag = match.captured();
        if (!tag.isEmpty() && tag.at(0).isSpace()) {
            ++start;
            tag = tag.trimmed();
        }
        if (tag.startsWith(QLatin1Char('@')))
            applyFormatToTag(start, int(tag.size()), tag);
    }
}

void TaggableTextEdit::applyFormatToTag(int start, int length, const QString& text)
{
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setObjectType(TagObjectType);
    format.setFont(font());
    format.setProperty(TagTextProperty, text);
    format.setForeground(QBrush(QColor(ui_color::text_tag)));
    cursor.setCharFormat(format);
}

int TaggableTextEdit::room(int replacedLength) const
{
    if (maximumLength <= 0)
        return -1;
    return qMax(0, maximumLength - (int(toPlainText().size()) - replacedLength));
}

void TaggableTextEdit::insertLimited(QTextCursor& cursor, QString text)
{
    const int free = room(int(cursor.selectedText().size()));
    if (free == 0)
        return;
    if (free > 0 && text.size() > free)
        text.truncate(free);
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void TaggableTextEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    if (maximumLength > 0 && !typed.isEmpty() && event->key() != Qt::Key_Backspace
        && event->key() != Qt::Key_Delete) {
        const int kept = int(toPlainText().size() - textCursor().selectedText().size());
        if (kept + typed.size() > maximumLength) {
            if (kept < maximumLength) {
                QKeyEvent cut(event->type(), event->key(), event->modifiers(), typed.left(maximumLength - kept),
                              event->isAutoRepeat(), event->count());
                QTextEdit::keyPressEvent(&cut);
            } else {
                event->accept();
            }
            return;
        }
    }
    if (typed != QLatin1String("@")) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    const int position = textCursor().position();
    const bool afterBlank = position == 0 || document()->characterAt(position - 1).isSpace();
    QTextEdit::keyPressEvent(event);
    if (afterBlank)
        QTimer::singleShot(0, this, &TaggableTextEdit::showReferenceMenu);
}

void TaggableTextEdit::showReferenceMenu()
{
    if (referenceNames.isEmpty())
        return;
    menu->clear();
    for (const QString& name : referenceNames)
        connect(menu->addAction(name), &QAction::triggered, this, [this, name] { insertReference(name); });
    menu->popup(mapToGlobal(cursorRect().bottomLeft()));
}

void TaggableTextEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        QTextCursor cursor = cursorForPosition(event->position().toPoint());
        cursor.clearSelection();
        if (cursor.charFormat().objectType() == TagObjectType) {
            setTextCursor(cursor);
            showReferenceMenu();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void TaggableTextEdit::insertReference(const QString& name)
{
    const QString tag = QLatin1Char('@') + name + QLatin1Char(' ');
    QTextCursor cursor = textCursor();
    if (cursor.charFormat().objectType() == TagObjectType && replaceTagUnderCursor(cursor, tag))
        return;
    if (completePartialTag(cursor, name))
        return;
    insertLimited(cursor, tag);
}

bool TaggableTextEdit::replaceTagUnderCursor(QTextCursor cursor, const QString& replacement)
{
    const QString old = cursor.charFormat().property(TagTextProperty).toString();
    if (old.isEmpty())
        return false;
    const QTextBlock block = cursor.block();
    const QString blockText = block.text();
    const int position = cursor.position() - block.position();
    const auto spans = [&](int start) {
        return start >= 0 && start <= position && position <= start + old.size()
               && QStringView(blockText).mid(start, old.size()) == old;
    };
    int found = -1;
    for (int start = position - 1; start >= qMax(0, position - int(old.size())) && found < 0; --start)
        if (spans(start))
            found = start;
    if (found < 0 && spans(position))
        found = position;
    if (found < 0)
        return false;
    cursor.setPosition(block.position() + found);
    cursor.setPosition(block.position() + found + int(old.size()), QTextCursor::KeepAnchor);
    insertLimited(cursor, replacement);
    return true;
}

bool TaggableTextEdit::completePartialTag(QTextCursor cursor, const QString& name)
{
    const QTextBlock block = cursor.block();
    const QString blockText = block.text();
    const int position = cursor.position() - block.position();
    int at = position - 1;
    while (at >= 0 && blockText.at(at) != QLatin1Char('@') && isWordCharacter(blockText.at(at)))
        --at;
    if (at < 0 || blockText.at(at) != QLatin1Char('@'))
        return false;
    cursor.setPosition(block.position() + at + 1);
    cursor.setPosition(block.position() + position, QTextCursor::KeepAnchor);
    insertLimited(cursor, name + QLatin1Char(' '));
    return true;
}

void TaggableTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    QTextCursor cursor = textCursor();
    insertLimited(cursor, source->text());
}

bool TaggableTextEdit::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::FontChange:
        rescanAndApplyFormats();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        rescanAndApplyFormats();
        viewport()->update();
        break;
    default:
        break;
    }
    return QTextEdit::event(event);
}

void TaggableTextEdit::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    paintPlaceholder();
}

void TaggableTextEdit::paintPlaceholder()
{
    if (placeholder.isEmpty() || !document()->isEmpty() || hasFocus())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    painter.drawText(QPoint(2, fontMetrics().ascent() + 4), placeholder);
}

} // namespace vel
