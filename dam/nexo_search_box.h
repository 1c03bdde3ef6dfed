#pragma once

#include <QWidget>

class search_line_edit;

// The DAM browser's search field: reports a search or a clearing; knows nothing of the store.
class nexo_search_box : public QWidget
{
    Q_OBJECT
public:
    explicit nexo_search_box(int height, QWidget* parent = nullptr);

    // Sets the text unless it is already shown, so cursor and selection stay put.
    void show_text(const QString& text);
    bool has_focus() const;
    // Tooltip of the help text, each line trimmed.
    void set_help(const QString& help);

signals:
    void search_requested(const QString& text);
    void cleared();

private:
    search_line_edit* field = nullptr;
};
