#pragma once

#include <QObject>
#include <QTextObjectInterface>

namespace vel {

// Measures and draws the text of a tag for the editor's document layout.
class TagTextObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit TagTextObjectHandler(QObject* parent = nullptr);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};

} // namespace vel
