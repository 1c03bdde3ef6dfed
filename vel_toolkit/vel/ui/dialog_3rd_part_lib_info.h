#pragma once

#include <QDialog>

class QVBoxLayout;

namespace vel {

// The list of the open source and third-party libraries the program uses. Qt is always the first
// entry; owners add the others.
class dialog_3rd_part_lib_info : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_3rd_part_lib_info(QWidget* parent = nullptr);
    ~dialog_3rd_part_lib_info() override;

    // resource: path of a text to show in full, empty for none.
    void add(const QString& name, const QString& description, const QString& resource = QString());

    int exec() override;

    QVBoxLayout* layout;
};

} // namespace vel
