// Folder listings and searches, page by page on one handle.
#include "nexo_client.h"
#include "nexo_client_details.h"
#include "nexo_error_code.h"
#include "nexo_listing_page.h"
#include "nexo_log.h"
#include "nexo_path_id.h"
#include "nexo_similar_image.h"
#include "nexo_tr.h"

#include "vel/image/image_unified_crossbreed.h"

#include <QJsonDocument>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

namespace vel::nexo {

namespace {

error_info validation_error(const QString& message)
{
    return make_error(request_error::validation, error_code::nexo_validation_error(), message, 0,
                      QStringLiteral("nexo"));
}

// Without a page size no "size" is sent and the service decides; a size of 0 or below is raised to
// 1. The cursor is sent once a reply or an earlier handle has supplied one.
void add_page_items(query_items& query, const handle& h)
{
    if (h.page_size)
        query.add(QStringLiteral("size"), QString::number(qMax(1, *h.page_size)));
    if (h.cursor)
        query.add(QStringLiteral("more"), *h.cursor);
}

// The key is repeated for each filter, so two filters give two "filters[]" items.
void add_filters(query_items& query, const handle& h)
{
    for (const QString& filter : h.filters)
        query.add(QStringLiteral("filters[]"), filter);
}

// Builds the request from the handle alone. Later pages therefore repeat the same listing and
// differ only in the cursor, provided the search fields on the handle stay unchanged between
// pages.
request_spec page_request(const handle& h)
{
    request_spec spec;
    spec.connection_id = h.connection_id;
    switch (h.listing) {
    case handle::folder:
        spec.path = QStringLiteral("/assets/folder/") + encode_path_id(h.folder_id);
        add_filters(spec.query, h);
        break;
    case handle::search:
        spec.path = QStringLiteral("/assets/search");
        spec.query.add(QStringLiteral("query"), h.query);
        if (!h.folder_id.isEmpty())
            spec.query.add(QStringLiteral("parentId"), h.folder_id);
        add_filters(spec.query, h);
        break;
    // Shares the search path but is a POST, with the image in the JSON body. Page size and cursor
    // still travel in the query.
    case handle::similar:
        spec.method = "POST";
        spec.path = QStringLiteral("/assets/search");
        spec.body = QJsonDocument(QJsonObject{{QStringLiteral("dataBase64"), h.similar_data}})
                        .toJson(QJsonDocument::Compact);
        spec.content_type = QStringLiteral("application/json");
        break;
    case handle::none:
        break;
    }
    add_page_items(spec.query, h);
    return spec;
}

} // namespace

// Sets what the three listing kinds share. A page count of 0 or below still fetches one page.
QPointer<handle> client::make_listing(handle::listing_kind kind, const QString& connection_id,
                                      std::optional<int> page_size, int pages)
{
    handle* h = make_handle();
    h->listing = kind;
    h->connection_id = connection_id;
    h->page_size = page_size;
    h->pages_left = qMax(1, pages);
    return h;
}

// The handle's fields must be filled before defer_handle, because start_listing and page_request
// read everything from the handle.
QPointer<handle> client::browse_folder(const QString& connection_id, const QString& folder_id,
                                       std::optional<int> page_size, int pages, const QList<QString>& filters)
{
    QPointer<handle> h = make_listing(handle::folder, connection_id, page_size, pages);
    // The stored id is the replaced one, so a later browse_folder_more continues in "root" as
    // well.
    h->folder_id = folder_id.isEmpty() ? QStringLiteral("root") : folder_id;
    h->filters = filters;
    defer_handle(h, [this, h] { start_listing(h); });
    return h;
}

QPointer<handle> client::search(const QString& connection_id, const QString& query, const QList<QString>& filters,
                                std::optional<int> page_size, int pages, const QString& parent_folder_id)
{
    QPointer<handle> h = make_listing(handle::search, connection_id, page_size, pages);
    // Unlike in browse_folder an empty id stays empty here, and page_request then leaves out
    // "parentId".
    h->folder_id = parent_folder_id;
    h->query = query;
    h->filters = filters;
    defer_handle(h, [this, h] { start_listing(h); });
    return h;
}

QPointer<handle> client::search_similar(const QString& connection_id, const QString& image_data,
                                        std::optional<int> page_size, int pages)
{
    QPointer<handle> h = make_listing(handle::similar, connection_id, page_size, pages);
    h->similar_data = image_data;
    defer_handle(h, [this, h] { start_listing(h); });
    return h;
}

// Produces the image data on a pool thread, then starts the listing from the finished signal
// instead of through defer_handle. The watcher is a child of the handle, so if the handle is
// destroyed the result is dropped with it.
QPointer<handle> client::search_similar_encoded(const QString& connection_id, std::function<QImage()> make_image,
                                                std::optional<int> page_size, int pages)
{
    QPointer<handle> h = make_listing(handle::similar, connection_id, page_size, pages);
    // A large image takes long to write as PNG: keep it off the GUI thread.
    auto* watcher = new QFutureWatcher<QString>(h);
    // Connected before setFuture, so that a job which ends quickly cannot finish unnoticed.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, h, watcher] {
        const QString data = watcher->result();
        watcher->deleteLater();
        // The handle may have ended while the image was being encoded.
        if (!handle_is_active(h))
            return;
        if (data.isEmpty()) {
            d->fail(h, make_error(request_error::image_encode_failed, error_code::nexo_image_encode_failed(),
                                  tr_client("Reference image could not be encoded."), 0, QStringLiteral("nexo")));
            return;
        }
        h->similar_data = data;
        start_listing(h);
    });
    // make_image is called on the pool thread too, so it must not touch GUI objects or data that
    // the calling thread may still change.
    watcher->setFuture(QtConcurrent::run([make_image = std::move(make_image)] {
        return similar_image_data(make_image());
    }));
    return h;
}

QPointer<handle> client::search_similar(const QString& connection_id, vel::image_unified<vel::image_freeimage> image,
                                        std::optional<int> page_size, int pages)
{
    // A std::function must be copyable, so the image is moved into a shared pointer. Copies of the
    // function then share one image, which lives until the last copy is gone.
    auto shared = std::make_shared<vel::image_unified<vel::image_freeimage>>(std::move(image));
    return search_similar_encoded(
        connection_id, [shared] { return QImage(shared->to_crossbreed()); }, page_size, pages);
}

QPointer<handle> client::browse_folder_more(handle* previous, int pages)
{
    return continue_listing(previous, handle::folder, pages);
}

QPointer<handle> client::search_more(handle* previous, int pages)
{
    return continue_listing(previous, handle::search, pages);
}

QPointer<handle> client::search_similar_more(handle* previous, int pages)
{
    return continue_listing(previous, handle::similar, pages);
}

// Continues on a new handle: the search fields and cursor are copied over and the previous handle
// is only read. pages_fetched is not copied, so the new handle counts its own pages.
QPointer<handle> client::continue_listing(handle* previous_handle, handle::listing_kind kind, int pages)
{
    // The raw pointer is guarded because the previous handle may be deleted before the lambda
    // runs.
    QPointer<handle> previous = previous_handle;
    return start_request([this, previous, kind, pages](handle* h) {
        if (!previous) {
            d->fail(h, validation_error(tr_client("Previous listing handle is gone.")));
            return;
        }
        // The kinds must match, so browse_folder_more refuses a handle that came from search. A
        // listing that ended in an error or has no cursor left cannot be continued either.
        if (previous->listing != kind || previous->error_kind != request_error::none || !previous->cursor) {
            d->fail(h, validation_error(tr_client("Previous handle has no more listing pages.")));
            return;
        }
        h->listing = previous->listing;
        h->connection_id = previous->connection_id;
        h->folder_id = previous->folder_id;
        h->query = previous->query;
        h->filters = previous->filters;
        h->similar_data = previous->similar_data;
        h->page_size = previous->page_size;
        h->cursor = previous->cursor;
        h->pages_left = qMax(1, pages);
        start_listing(h);
    });
}

// Runs the checks once, before the first page; later pages go straight to fetch_listing_page. Only
// a folder listing puts its id into the path, so a search's parent id, a query item, is not
// checked here.
void client::start_listing(QPointer<handle> h)
{
    if (!handle_is_active(h) || !require_sessions(h, h->connection_id))
        return;
    if (h->listing == handle::folder && !path_id_is_safe(h->folder_id)) {
        d->fail(h, validation_error(tr_client("Folder id is not usable as a path.")));
        return;
    }
    fetch_listing_page(h);
}

void client::fetch_listing_page(QPointer<handle> h)
{
    if (!handle_is_active(h))
        return;
    // Copied now because parsing the reply changes h->cursor, and on_listing_page has to compare
    // the old value with the new one.
    const std::optional<QString> sent_cursor = h->cursor;
    d->requests.send_json_api_request(h, page_request(*h), [this, h, sent_cursor](const QByteArray& body) {
        on_listing_page(h, sent_cursor, body);
    });
}

void client::on_listing_page(QPointer<handle> h, const std::optional<QString>& sent_cursor, const QByteArray& body)
{
    if (!handle_is_active(h))
        return;
    // The last argument is false for this handle's first page and true from the second on.
    parse_listing_into(h, QJsonDocument::fromJson(body).object(), h->pages_fetched > 0);
    // The same cursor again would fetch the same page until pages_left ran out. Clearing it ends
    // the loop and also makes continue_listing refuse this handle.
    if (sent_cursor && h->cursor && *h->cursor == *sent_cursor) {
        qCWarning(nexo_log, "Listing cursor did not advance; stopping.");
        h->cursor.reset();
    }
    ++h->pages_fetched;
    // With pages_left at 3, the replies see 3, 2 and 1 here: the first two ask for another page,
    // the third sets the count to 0 and stops. A missing cursor stops earlier.
    const int before = h->pages_left;
    h->pages_left = before >= 2 ? before - 1 : 0;
    h->next_page_pending = false;
    if (before >= 2 && h->cursor) {
        // Set before the fetch, so the flag is already true when the next request starts.
        h->next_page_pending = true;
        fetch_listing_page(h);
    }
}

} // namespace vel::nexo
