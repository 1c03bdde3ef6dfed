#pragma once

#include <QLabel>
#include <QString>

// The words over the view when the file it shows gives no picture: which file, and why. It
// floats over the middle of the widget it is made on and follows that widget's size.
class view_load_notice : public QLabel
{
public:
    explicit view_load_notice(QWidget* over);

    // Shows why the file shows no picture; the file's name stands as it is, never as markup.
    void show_problem(const QString& path, const QString& reason);
    void clear();

private:
    void place();
};
