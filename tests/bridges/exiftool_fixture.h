#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Helpers for the ExifTool bridge tests: real files, the real tool, and the
// child processes of this test.
namespace exif_fixture {

// A small JPEG written by Qt; empty on failure.
QString make_jpeg(const QString& dir, const QString& name);

// Runs /usr/bin/exiftool once with the arguments (not through the bridge).
bool run_exiftool(const QStringList& arguments);

// Live (not reaped) child processes of this test process.
QList<qint64> child_pids();
bool process_exists(qint64 pid);
// 'Z' for a zombie, 0 when there is no such process.
char process_state(qint64 pid);

// Writes an executable shell script standing in for the tool.
QString write_fake_tool(const QString& dir, const QString& name, const QString& body);

// Points the bridge at another program (empty: the default) and drops the
// running worker so that the next task starts it.
void use_program(const QString& program);

} // namespace exif_fixture
