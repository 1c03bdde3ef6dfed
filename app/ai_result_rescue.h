#pragma once

#include <QString>

class QWidget;
struct unsaved_ai_result;

// What becomes of an AI result the project folder did not take: the user is
// told where and why, and offered another place until one takes it or they
// let it go. The caller keeps the result shown meanwhile.
class ai_result_rescue
{
public:
    // filters: the file dialog's name filters.
    ai_result_rescue(QWidget* parent, QString filters);

    void offer(const unsaved_ai_result& result, QString failed_path, QString reason);

private:
    QString ask_target(const unsaved_ai_result& result);
    // The relay's own bytes where the chosen name keeps their format; else the picture in the name's format.
    static bool save(const unsaved_ai_result& result, const QString& target, int* error_number);

    QWidget* parent;
    QString filters;
};
