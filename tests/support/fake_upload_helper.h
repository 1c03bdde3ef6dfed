#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace bl::test {

// A stand-in for the upload helper program: a script that saves its arguments and standard
// input and then answers from its table of runs, one entry per start (the last repeats).
//
//   fake_upload_helper helper;
//   helper.runs = {{{R"({"type":"result","asset":{"id":"a1"}})"}, 0}};
//   request.helper = helper.path();
class fake_upload_helper
{
public:
    struct run
    {
        QList<QByteArray> lines; // written to standard output, each with a line feed
        int exit_code = 0;
        QByteArray rest;         // written after the lines, without a line feed
        QByteArray error_text;   // written to standard error
        bool crash = false;      // ends by a signal after its output
        bool hang = false;       // waits after its output until killed
    };

    fake_upload_helper();

    // Writes the script for the table as it is now; call again after changing it.
    void write();
    QString path() const;
    // What the n-th start (0-based) got.
    QStringList arguments(int n = -1) const;
    QByteArray input(int n = -1) const;
    int starts() const;

    QList<run> runs{run{}};

private:
    QTemporaryDir dir;
};

} // namespace bl::test
