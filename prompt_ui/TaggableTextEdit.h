#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTextEdit>
#include <QTextFormat>

#include <optional>

class QMenu;

class QKeyEvent;

namespace vel {

// How the editor finds tags: by the general pattern, or only "@" + a known reference name.
enum class HighlightMode { Pattern = 0, References = 1 };

// The plain-text prompt editor: tags ("@name") drawn brighter, a menu of reference names after "@"
// or on a click on a tag, and a maximum length.
class TaggableTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    static constexpr int TagObjectType = QTextFormat::UserObject + 42;
    static constexpr int TagTextProperty = QTextFormat::UserProperty + 1;

    explicit TaggableTextEdit(QWidget* parent = nullptr);

    void setPlainText(const QString& text);
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return placeholder; }
    void setReferences(const QList<QString>& names);
    QList<QString> references() const { return referenceNames; }
    void setHighlightMode(HighlightMode mode);
    HighlightMode highlightMode() const { return mode; }
    void setMaxLength(int length);
    int maxLength() const { return maximumLength; }
    QMenu* referenceMenu() const { return menu; }

    void showReferenceMenu();
    void insertReference(const QString& name);

signals:
    void plainTextChanged(const QString& text);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private slots:
    void onDocumentContentsChange(int position, int removed, int added);

private:
    // Copy and paste keys that the window's shortcuts take instead (see event).
    bool leavesKeyToWindow(const QKeyEvent& key) const;
    void rescanAndApplyFormats();
    void markReferenceTags(const QString& text);
    void markPatternTags(const QString& text);
    void applyFormatToTag(int start, int length, const QString& text);
    void paintPlaceholder();
    // How many characters may replace `replacedLength` characters; -1 without a limit.
    int room(int replacedLength) const;
    // Replaces the cursor's selection by `text`, cut to the room left.
    void insertLimited(QTextCursor& cursor, QString text);
    bool replaceTagUnderCursor(QTextCursor cursor, const QString& replacement);
    bool completePartialTag(QTextCursor cursor, const QString& name);
    void fillReferenceMenu();
    void showReferenceMenuForTyping();
    // What follows the "@" of the tag being typed at the cursor (the "@" at the
    // start or after white space); nothing when no tag is being typed.
    std::optional<QString> partialTagAtCursor() const;
    // Shows the names that go on with the typed part; false when none does.
    bool filterReferenceMenu();

    QRegularExpression tagPattern;
    bool updating = false;
    QString placeholder;
    QList<QString> referenceNames;
    QMenu* menu = nullptr;
    HighlightMode mode = HighlightMode::Pattern;
    int maximumLength = 0;
    bool menuFollowsTyping = false;
};

} // namespace vel
