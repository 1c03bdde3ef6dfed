#pragma once

#include <QString>
#include <QTemporaryDir>

namespace bl::test {

// A small file system of its own (a tmpfs mounted for the test) that a test can
// fill up or make read-only, for writes that must fail the way they do on a
// full disk or a read-only folder, also in child processes such as ExifTool.
// Mounting needs root; elsewhere available() is false and reason() says why,
// for QSKIP.
class scratch_filesystem
{
public:
    explicit scratch_filesystem(qint64 bytes = 4 * 1024 * 1024);
    ~scratch_filesystem();
    scratch_filesystem(const scratch_filesystem&) = delete;
    scratch_filesystem& operator=(const scratch_filesystem&) = delete;

    bool available() const { return mounted_; }
    const QString& reason() const { return reason_; }
    // The mounted folder.
    QString path() const { return dir_.path(); }
    QString file_path(const QString& name) const { return dir_.filePath(name); }

    // Takes every byte that is left (a filler file, "filler"), or gives it back.
    bool fill();
    bool free_filler();
    // Remounts read-only, or writable again.
    bool set_read_only(bool read_only);

private:
    QTemporaryDir dir_;
    QString reason_;
    qint64 bytes_ = 0;
    bool mounted_ = false;
};

} // namespace bl::test
