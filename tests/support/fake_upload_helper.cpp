/*
 * Plays a helper program through a generated shell script in a temporary folder. write() turns the
 * table of runs into four numbered files per run plus the script; each start saves its arguments
 * and input under its own number and then replays the files of its run. starts(), arguments() and
 * input() read these records back from the same folder.
 */
#include "fake_upload_helper.h"
#include "test_files.h"

#include <QDir>
#include <QFile>

namespace bl::test {

fake_upload_helper::fake_upload_helper()
{
    write();
}

QString fake_upload_helper::path() const
{
    return dir.filePath("nexo-upload");
}

void fake_upload_helper::write()
{
    for (int i = 0; i < runs.size(); ++i) {
        const run& r = runs[i];
        QByteArray out;
        for (const QByteArray& line : r.lines)
            out += line + '\n';
        out += r.rest;
        const QString base = dir.filePath(QString::number(i));
        write_file(base + ".out", out);
        write_file(base + ".err", r.error_text);
        write_file(base + ".code", QByteArray::number(r.exit_code));
        // A run marked both crash and hang crashes.
        write_file(base + ".mode", r.crash ? "crash" : r.hang ? "hang" : "exit");
    }
    // n counts the records of earlier starts and r is capped at the last run: with two runs,
    // successive starts replay 0, 1, 1. Records survive another write(), so the numbering goes on.
    // For a hang, exec puts the sleep in the shell's own process, so killing the started process
    // ends it.
    const QByteArray script = "#!/bin/sh\n"
                              "d=$(dirname \"$0\")\n"
                              "n=$(ls \"$d\" | grep -c '^start.*argv$')\n"
                              "last=" + QByteArray::number(runs.size() - 1) + "\n"
                              "r=$n; [ $r -gt $last ] && r=$last\n"
                              "printf '%s\\n' \"$@\" > \"$d/start$n.argv\"\n"
                              "cat > \"$d/start$n.stdin\"\n"
                              "cat \"$d/$r.out\"\n"
                              "cat \"$d/$r.err\" >&2\n"
                              "case $(cat \"$d/$r.mode\") in\n"
                              "  crash) kill -SEGV $$ ;;\n"
                              "  hang) exec sleep 60 ;;\n"
                              "esac\n"
                              "exit $(cat \"$d/$r.code\")\n";
    write_file(path(), script);
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

int fake_upload_helper::starts() const
{
    return QDir(dir.path()).entryList({"start*.argv"}, QDir::Files).size();
}

QStringList fake_upload_helper::arguments(int n) const
{
    // A negative n means the latest start: after three starts it picks number 2.
    const int i = n < 0 ? starts() - 1 : n;
    QString text = QString::fromUtf8(bl::test::file_bytes(dir.filePath(QString("start%1.argv").arg(i))));
    // Each argument was saved with a line feed, and the last one would otherwise give an extra
    // empty entry. A start without arguments still yields one empty string.
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}

QByteArray fake_upload_helper::input(int n) const
{
    const int i = n < 0 ? starts() - 1 : n;
    return bl::test::file_bytes(dir.filePath(QString("start%1.stdin").arg(i)));
}

} // namespace bl::test
