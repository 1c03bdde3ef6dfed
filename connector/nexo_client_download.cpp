/*
 * Starts file downloads from either an asset or a bare URL. Both calls meet in
 * start_bounded_download, which prepares the handle and returns it, while the session and URL
 * checks and the transfer itself are deferred.
 */
#include "nexo_client.h"
#include "nexo_client_details.h"
#include "nexo_error_code.h"
#include "nexo_tr.h"

namespace vel::nexo {

QPointer<handle> client::download(const QString& connection_id, const vel::nexo::asset& asset)
{
    return start_bounded_download(connection_id, asset.download_url, asset.file_size);
}

QPointer<handle> client::start_download(const QString& connection_id, const QString& url)
{
    // A bare URL comes with no known file size, so 0 is passed on.
    return start_bounded_download(connection_id, url, 0);
}

QPointer<handle> client::start_bounded_download(const QString& connection_id, const QString& url,
                                                qint64 expected_size)
{
    QPointer<handle> h = make_handle();
    // These fields are set before the deferral, so the caller already sees a running transfer on
    // the returned handle.
    h->media_connection_id = connection_id;
    h->transfer_running = true;
    h->download_limit = expected_size;
    defer_handle(h, [this, h, connection_id, url] {
        if (!require_sessions(h, connection_id))
            return;
        if (url.isEmpty()) {
            d->fail(h, make_error(request_error::validation, error_code::nexo_validation_error(),
                                  tr_client("Asset has no URL to download."), 0, QStringLiteral("nexo")));
            return;
        }
        d->media.start_media_download(h, url);
    });
    return h;
}

} // namespace vel::nexo
