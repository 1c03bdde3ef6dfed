#pragma once

#include "fake_upload_helper.h"
#include "dam/nexo_asset_upload.h"
#include "nexo_fetch_fixture.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace bl::test {

// The asset bar of nexo_fetch_fixture with its uploader, a fake upload helper that hangs until
// killed, and a folder of local files. The DAM's listing comes in pages of `page_size` (0: one page),
// the pages after the first `page_delay_ms` late (the bar pages on by itself).
struct nexo_upload_fixture : nexo_fetch_fixture
{
    nexo_upload_fixture();
    ~nexo_upload_fixture();

    nexo_asset_upload& uploader();
    // A local file of that name with some bytes; its absolute path.
    QString local_file(const QString& name, const QByteArray& bytes = "local bytes");
    // The running job (when there is one) and the queued ones, oldest first.
    QList<nexo_asset_upload::upload_job> jobs();
    QStringList job_names();

    fake_upload_helper helper;
    QTemporaryDir files;
    int page_size = 0;
    int page_delay_ms = 0;
};

} // namespace bl::test
