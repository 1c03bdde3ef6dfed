#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

namespace vel {

// Replaces a file so that a reader, a crash or a power cut sees either the
// old file whole or the new one whole. The data goes into a new hidden file
// beside the target (".<name>-<8 letters>.<suffix>", the suffix kept for tools
// that go by the name); commit() syncs it, gives it the old file's
// permissions, renames it over the target and syncs the folder. Through a
// symbolic link the file it names is replaced and the link kept. Without a
// commit the destructor removes the temporary, so the target stays untouched.
class atomic_file_writer
{
public:
    // Caches, which may lose an entry but never show a half-written one,
    // skip the syncs: they cost more than the entry is worth.
    enum class durability { synced, unsynced };

    explicit atomic_file_writer(const QString& target, durability mode = durability::synced);
    ~atomic_file_writer();
    atomic_file_writer(const atomic_file_writer&) = delete;
    atomic_file_writer& operator=(const atomic_file_writer&) = delete;

    bool is_valid() const { return !path_.isEmpty(); }
    // The temporary file, for writers that open files by name (the image
    // libraries, ExifTool); they may replace it, commit() syncs what is there.
    const QString& path() const { return path_; }
    // The file that commit() replaces (a link's destination).
    const QString& target() const { return target_; }

    // Appends to the temporary file.
    bool write(const QByteArray& bytes);
    bool commit();

    // Why the last step failed, with the file's name, and its errno.
    const QString& error_string() const { return error_; }
    int error_number() const { return error_number_; }

private:
    bool fail(const QString& what, int error_number);
    void close_file();

    QString target_;
    QString path_;
    QString error_;
    int error_number_ = 0;
    int fd_ = -1;
    bool committed_ = false;
    durability mode_ = durability::synced;
};

enum class atomic_write_result { ok, open_failed, write_failed, commit_failed };

// The whole file at once through atomic_file_writer.
atomic_write_result write_file_atomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Whether a name in a folder is one of the writer's temporaries (listings of
// user files skip them; they are renamed or removed shortly).
bool is_atomic_write_temporary(const QString& file_name);

// Whether a listed file is such a temporary that no write has touched for an
// hour: one a killed process left behind, safe to remove.
bool is_abandoned_atomic_write_temporary(const QFileInfo& file);

} // namespace vel
