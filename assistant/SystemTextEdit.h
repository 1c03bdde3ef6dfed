#pragma once

#include <QTextEdit>

// The theme's plain-text area of the system prompt editor and the prompt assistant.
class SystemTextEdit : public QTextEdit
{
public:
    explicit SystemTextEdit(QWidget* parent = nullptr);
    ~SystemTextEdit() override;

    QSize sizeHint() const override;
};

// The text areas' style sheet; `marked` draws the border in the error colour.
QString systemTextEditStyleSheet(bool marked = false);
