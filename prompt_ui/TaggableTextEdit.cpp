/*
 * Keeps a prompt as plain text and marks its tags purely through character formats. A change of
 * the document reaches onDocumentContentsChange, which rebuilds the formats and then emits
 * plainTextChanged; the updating flag stops the format changes from starting that again. Typed
 * keys, pasted text and names picked from the menu are cut to the length limit before they enter
 * the document. While the menu is open, eventFilter hands ordinary keys back to keyPressEvent, so
 * typing continues and can narrow the list.
 */
#include "TaggableTextEdit.h"

#include "TagTextObjectHandler.h"

#include "vel/ui/palette.h"
#include "vel/ui/style_appliers.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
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

// At most `units` UTF-16 units of `text`, ending between two characters: never
// inside a surrogate pair or between a character and its combining marks.
QString leftCharacters(const QString& text, qsizetype units)
{
    if (units >= text.size())
        return text;
    if (units <= 0)
        return {};
    // A limit of 3 on "ab" plus an emoji of two units falls inside the pair, so the cut moves back
    // to 2 and gives "ab". qMax covers the -1 returned when there is no earlier boundary.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(units);
    const qsizetype end = finder.isAtBoundary() ? units : finder.toPreviousBoundary();
    return text.left(qMax<qsizetype>(0, end));
}

// Keys that a menu opened while typing a tag keeps; all others go on to the editor.
bool isMenuKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter
           || key == Qt::Key_Escape;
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
    // This can already deliver a FontChange to event() and so start a rescan, before the menu
    // exists. Nothing on that path may rely on the menu.
    setFont(f);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);

    // The handler and the connection below belong to the current document and its layout; another
    // document would need both again.
    document()->documentLayout()->registerHandler(TagObjectType, new TagTextObjectHandler(this));
    connect(document(), &QTextDocument::contentsChange, this, &TaggableTextEdit::onDocumentContentsChange);

    vel::style_scroll_bars(this);
    menu = new QMenu(this);
    menu->installEventFilter(this);
    connect(menu, &QMenu::aboutToHide, this, [this] { menuFollowsTyping = false; });
}

void TaggableTextEdit::setPlainText(const QString& text)
{
    const QString cut = maximumLength > 0 ? leftCharacters(text, maximumLength) : text;
    // Setting the text already present emits nothing, so a listener that writes the same text back
    // causes no loop.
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

// Zero or less means no limit. A text that is already too long is cut at once.
void TaggableTextEdit::setMaxLength(int length)
{
    maximumLength = length;
    if (length > 0 && toPlainText().size() > length)
        setPlainText(leftCharacters(toPlainText(), length));
}

void TaggableTextEdit::onDocumentContentsChange(int, int, int)
{
    if (updating)
        return;
    rescanAndApplyFormats();
    emit plainTextChanged(toPlainText());
}

// Resets all text to the plain format and then marks the tags afresh. The reset is needed because
// text typed next to a tag takes over its format, and an edited tag may no longer be one.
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
        // A block's length includes its separator, which the - 1 leaves out.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(plain);
    }

    // Block separators come out as one character each, so offsets in this string serve directly as
    // cursor positions.
    const QString text = document()->toPlainText();
    if (mode == HighlightMode::References)
        markReferenceTags(text);
    else
        markPatternTags(text);

    // The document reports the format changes when the edit block ends, so updating must still be
    // true here. Cleared earlier, it would let the slot rescan and emit plainTextChanged although
    // no text changed.
    cursor.endEditBlock();
    updating = false;
}

// With the name "cat", "@cat" is marked in "(@cat)" and "@cat_", but not in "@cats", "@cat2" or
// "me@cat". Where two names match at the same place, such as "cat" and "cat dog", the later one in
// the list sets the format of the shared characters. The "@" keeps the tag from being empty, so
// the search always advances.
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
        // The pattern also captures the white space before the "@". In "a @cat" the match starts
        // at 1, and skipping the space gives start 2 and the tag "@cat".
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
    // replaceTagUnderCursor reads this text back to find where the tag begins and ends.
    format.setProperty(TagTextProperty, text);
    format.setForeground(QBrush(QColor(ui_color::text_tag)));
    cursor.setCharFormat(format);
}

int TaggableTextEdit::room(int replacedLength) const
{
    if (maximumLength <= 0)
        return -1;
    // With a limit of 10, 8 characters present and 3 of them replaced, 10 - (8 - 3) = 5 may go in.
    return qMax(0, maximumLength - (int(toPlainText().size()) - replacedLength));
}

// When nothing fits, the selection stays as it was instead of being deleted. On success the cursor
// also becomes the editor's own.
void TaggableTextEdit::insertLimited(QTextCursor& cursor, QString text)
{
    const int free = room(int(cursor.selectedText().size()));
    if (free == 0)
        return;
    if (free > 0) {
        const QString fits = leftCharacters(text, free);
        if (fits.isEmpty() && !text.isEmpty())
            return; // not even its first character fits
        text = fits;
    }
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void TaggableTextEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Backspace and Delete may carry text too, but they shorten the prompt and must work at the
    // limit.
    if (maximumLength > 0 && !typed.isEmpty() && event->key() != Qt::Key_Backspace
        && event->key() != Qt::Key_Delete) {
        const int kept = int(toPlainText().size() - textCursor().selectedText().size());
        if (kept + typed.size() > maximumLength) {
            const QString fits = leftCharacters(typed, maximumLength - kept);
            if (!fits.isEmpty()) {
                QKeyEvent cut(event->type(), event->key(), event->modifiers(), fits, event->isAutoRepeat(),
                              event->count());
                QTextEdit::keyPressEvent(&cut);
            } else {
                // Nothing of the key fits, such as a two-unit emoji with one unit left. Accepting
                // it keeps it from travelling on to the parent widget.
                event->accept();
            }
            return;
        }
    }
    if (typed != QLatin1String("@")) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // Read before the base class inserts the "@" and moves the cursor. The menu opens later from
    // the event loop, once this key event is finished.
    const int position = textCursor().position();
    const bool afterBlank = position == 0 || document()->characterAt(position - 1).isSpace();
    QTextEdit::keyPressEvent(event);
    if (afterBlank)
        QTimer::singleShot(0, this, &TaggableTextEdit::showReferenceMenuForTyping);
}

void TaggableTextEdit::fillReferenceMenu()
{
    // Clearing deletes the old actions, which the menu owns, and their connections go with them.
    menu->clear();
    for (const QString& name : referenceNames)
        connect(menu->addAction(name), &QAction::triggered, this, [this, name] { insertReference(name); });
}

void TaggableTextEdit::showReferenceMenu()
{
    if (referenceNames.isEmpty())
        return;
    menuFollowsTyping = false;
    fillReferenceMenu();
    menu->popup(mapToGlobal(cursorRect().bottomLeft()));
}

// After "@" the menu offers the names that go on with what has been typed
// since, which may already be more than the "@" when the user types fast.
void TaggableTextEdit::showReferenceMenuForTyping()
{
    if (referenceNames.isEmpty() || !partialTagAtCursor())
        return;
    fillReferenceMenu();
    if (!filterReferenceMenu())
        return;
    menu->popup(mapToGlobal(cursorRect().bottomLeft()));
    menuFollowsTyping = true;
    filterReferenceMenu(); // popping up may have made another entry the active one
}

// In "see @ca" with the cursor at 7, the walk back stops at the "@" at 4 and returns "ca". A bare
// "@" returns an empty string, which fits every name, whereas no value means that no tag is being
// typed.
std::optional<QString> TaggableTextEdit::partialTagAtCursor() const
{
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return std::nullopt;
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const int position = cursor.position() - block.position();
    if (position < text.size() && isWordCharacter(text.at(position)))
        return std::nullopt; // inside a word, not at the end of what is being typed
    int at = position - 1;
    while (at >= 0 && isWordCharacter(text.at(at)))
        --at;
    if (at < 0 || text.at(at) != QLatin1Char('@') || (at > 0 && !text.at(at - 1).isSpace()))
        return std::nullopt;
    return text.mid(at + 1, position - at - 1);
}

bool TaggableTextEdit::filterReferenceMenu()
{
    const std::optional<QString> typed = partialTagAtCursor();
    QAction* first = nullptr;
    for (QAction* action : menu->actions()) {
        const bool fits = typed && action->text().startsWith(*typed, Qt::CaseInsensitive);
        action->setVisible(fits);
        if (fits && !first)
            first = action;
    }
    // An entry the user has chosen stays active while it still fits; otherwise Return would have
    // no visible entry to act on.
    if (first && (!menu->activeAction() || !menu->activeAction()->isVisible()))
        menu->setActiveAction(first);
    return first != nullptr;
}

bool TaggableTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != menu || event->type() != QEvent::KeyPress)
        return QTextEdit::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (isMenuKey(key->key()))
        return false;
    // Typing goes on in the prompt: a menu opened after "@" follows it, one opened on a tag makes way.
    const bool following = menuFollowsTyping;
    if (!following)
        menu->close();
    keyPressEvent(key);
    // With "cat" and "car" on offer, "@cat" leaves only "cat". A following space ends the tag, so
    // no entry fits and the menu closes.
    if (following && !filterReferenceMenu())
        menu->close();
    return true;
}

void TaggableTextEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        QTextCursor cursor = cursorForPosition(event->position().toPoint());
        cursor.clearSelection();
        if (cursor.charFormat().objectType() == TagObjectType) {
            // The cursor is placed on the tag first, because insertReference later works from the
            // editor's cursor.
            setTextCursor(cursor);
            showReferenceMenu();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

// Tries three cases in order: replace the marked tag at the cursor, complete an "@" with what
// follows it, or insert a whole new tag. In References mode a half-typed name is not marked yet,
// so it usually falls to the second case.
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
    // Looks for the nearest start to the left whose text covers the cursor. In "hi @cat" with the
    // cursor at 5, start 4 fails and start 3 matches.
    for (int start = position - 1; start >= qMax(0, position - int(old.size())) && found < 0; --start)
        if (spans(start))
            found = start;
    // At the start of a block charFormat() describes the character after the cursor, so the tag
    // may begin exactly here.
    if (found < 0 && spans(position))
        found = position;
    if (found < 0)
        return false;
    cursor.setPosition(block.position() + found);
    cursor.setPosition(block.position() + found + int(old.size()), QTextCursor::KeepAnchor);
    insertLimited(cursor, replacement);
    return true;
}

// Keeps the "@" and replaces only the part between it and the cursor. Unlike partialTagAtCursor it
// accepts any character before the "@". It returns true even if the limit let nothing in, so the
// caller does not insert a second time.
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
    case QEvent::ShortcutOverride:
        // A paste without text and a copy without a selection are the window's keys: they paste a
        // picture and copy the shown image, also while the prompt has the focus.
        if (leavesKeyToWindow(*static_cast<QKeyEvent*>(event))) {
            // Ignoring the override lets Qt go on to the shortcuts. The base class must not see
            // it, since it would claim the key for the editor.
            event->ignore();
            return false;
        }
        break;
    case QEvent::Show:
    case QEvent::FontChange:
        // The tag formats hold copies of the font and colours, so they have to be rewritten when
        // those change.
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

bool TaggableTextEdit::leavesKeyToWindow(const QKeyEvent& key) const
{
    if (key.matches(QKeySequence::Copy))
        return !textCursor().hasSelection();
    if (key.matches(QKeySequence::Paste)) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return !data || !data->hasText();
    }
    return false;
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
    // The y value is the baseline, so adding the ascent puts the top of the text about 4 pixels
    // down.
    painter.drawText(QPoint(2, fontMetrics().ascent() + 4), placeholder);
}

} // namespace vel
