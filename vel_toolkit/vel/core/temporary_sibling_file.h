#pragma once

#include <QString>

namespace vel {

// A new, empty, hidden file next to a target (the file it names when it is a
// symbolic link), with the target's suffix (so tools that go by the name see
// the right type). commit() renames it over the target in one step; otherwise
// the destructor removes it, so a failed write never touches the target.
class temporary_sibling_file
{
public:
    explicit temporary_sibling_file(const QString& target);
    ~temporary_sibling_file();
    temporary_sibling_file(const temporary_sibling_file&) = delete;
    temporary_sibling_file& operator=(const temporary_sibling_file&) = delete;

    bool is_valid() const { return !path_.isEmpty(); }
    const QString& path() const { return path_; }

    // Gives the file the target's permissions when the target exists, then
    // replaces the target with it.
    bool commit();

private:
    QString target_;
    QString path_;
    bool committed_ = false;
};

} // namespace vel
