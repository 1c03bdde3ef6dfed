#pragma once

#include "fake_upload_helper.h"
#include "nexo_fetch_fixture.h"

#include <QStringList>
#include <QTemporaryDir>

class nexo_asset_upload;

namespace bl::test {

// An open folder of the fake DAM with its asset bar and uploader; the uploads run the scripted
// helper unless a test points it back at the real one. Local files are made in a folder of the test.
struct nexo_upload_run_fixture : nexo_fetch_fixture
{
    nexo_upload_run_fixture();
    ~nexo_upload_run_fixture();

    QString make_file(const QString& name, const QByteArray& bytes);
    // Asks for the upload of a local file, as its tile's upload arrow would.
    void upload(const QString& path);
    nexo_asset_upload& uploader() const;
    bool busy() const;
    // Upload tiles still shown in the bar (jobs and ghosts).
    QList<widget_thumbnail*> upload_tiles() const;
    // Log lines that contain the text.
    QStringList log_with(const QString& text) const;

    fake_upload_helper helper;
    QTemporaryDir files;
};

} // namespace bl::test
