#pragma once

#include "nexo_upload_fixture.h"

#include <QList>
#include <QStringList>

namespace bl::test {

// The uploader's fixture with a provider-information endpoint for the token probe and ways to
// watch runs: local-tile uploads, the bar's upload tiles and the store's log.
struct nexo_upload_run_fixture : nexo_upload_fixture
{
    nexo_upload_run_fixture();

    // Asks for the upload of a local file, as its tile's upload arrow would.
    void upload(const QString& path);
    bool busy();
    // Upload tiles still shown in the bar (jobs and ghosts).
    QList<widget_thumbnail*> upload_tiles() const;
    // Log lines that contain the text.
    QStringList log_with(const QString& text) const;
};

} // namespace bl::test
