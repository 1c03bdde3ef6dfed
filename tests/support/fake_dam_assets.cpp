/*
 * Keeps one map of asset entries and serves it from two places: records and uploads through the
 * connector, file bytes through the separate server in files. The constructor registers the
 * handlers, which capture this, so the object must stay in place while either server can call
 * them. A record links to its file with a URL that carries the entry's serial; for an expired
 * entry, reading the record raises the serial and so makes the fresh URL the valid one. Renames,
 * deletes and uploads change the same map, so later records, listings and downloads follow them.
 * The counting methods keep no tallies but search the requests the two servers recorded.
 */
#include "fake_dam_assets.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace bl::test {

namespace {

// Counts segments from the end, so 1 picks "a1" out of "/assets/asset/a1" and 2 would pick
// "asset". Decoding comes after the split.
QString last_segment(const recorded_request& r, int from_end = 1)
{
    return QUrl::fromPercentEncoding(r.path().section('/', -from_end, -from_end).toUtf8());
}

} // namespace

fake_dam_assets::fake_dam_assets(fake_connector& n) : nexo(n)
{
    nexo.on("/assets/asset/*", fake_connector::auth::nexo_and_provider,
            [this](const recorded_request& r) { return answer_record(r); });
    nexo.on("/assets/upload", fake_connector::auth::nexo_and_provider,
            [this](const recorded_request& r) { return answer_upload(r); });
    files.route("GET", "/files/*", [this](const recorded_request& r) { return answer_file(r); });
}

// Adding an id that exists replaces its name and bytes but keeps the other settings, such as mime,
// download and serial. The reference is to the stored entry, so settings made through it take
// effect; it must not be used once the entry is removed or renamed to a new id.
fake_dam_assets::entry& fake_dam_assets::add(const QString& id, const QString& name, const QByteArray& bytes)
{
    entry& e = entries[id];
    e.id = id;
    e.name = name;
    e.bytes = bytes;
    return e;
}

QString fake_dam_assets::file_url(const QString& id, const QString& rendition) const
{
    // An unknown id yields a default entry, so the result is a URL with v=0 rather than a failure.
    const entry e = entries.value(id);
    // The serial is fixed into the URL at this moment, which lets answer_file() tell an old link
    // from a current one. For a1 with serial 2 and rendition "web" the URL ends in
    // "/files/a1?v=2&r=web".
    QString url = files.base_url() + "/files/" + QString::fromLatin1(QUrl::toPercentEncoding(id)) + "?v="
                + QString::number(e.serial);
    if (!rendition.isEmpty())
        url += "&r=" + QString::fromLatin1(QUrl::toPercentEncoding(rendition));
    return url;
}

QJsonObject fake_dam_assets::record(const QString& id, bool with_url) const
{
    const entry e = entries.value(id);
    QJsonObject o{{"id", e.id},
                  {"name", e.name},
                  {"mimeType", e.mime},
                  {"fileSize", double(e.bytes.size())},
                  {"capabilities", e.capabilities}};
    if (with_url)
        o.insert("downloadUrl", file_url(id));
    QJsonArray conversions;
    for (const QJsonValue& v : e.conversions) {
        // This is a copy, so the URL never gets stored in the entry and is rebuilt with the
        // current serial each time. A conversion that was given its own "url" keeps it, even when
        // with_url is false.
        QJsonObject c = v.toObject();
        if (with_url && !c.contains("url"))
            c.insert("url", file_url(id, c.value("id").toString()));
        conversions.append(c);
    }
    if (!conversions.isEmpty())
        o.insert("conversions", conversions);
    return o;
}

// Entries come in id order, not in the order they were added. Listing does not raise a serial, so
// the URL of an expired entry taken from here is refused until its record is read.
QJsonArray fake_dam_assets::listing() const
{
    QJsonArray out;
    for (const entry& e : entries)
        out.append(record(e.id));
    return out;
}

scripted_reply fake_dam_assets::answer_record(const recorded_request& r)
{
    const QString id = last_segment(r);
    if (!entries.contains(id))
        return fake_connector::error_reply(404, "asset-not-found", "No such asset.");
    if (r.method == "PATCH")
        return answer_rename(id, r);
    // A delete_status of 400 or more leaves the entry in place, so the asset can still be read
    // afterwards. Below that the entry goes and the status is sent with an empty body.
    if (r.method == "DELETE") {
        if (delete_status >= 400)
            return fake_connector::error_reply(delete_status, "delete-refused", "The DAM refused the delete.");
        entries.remove(id);
        return scripted_reply::raw(QByteArray(), delete_status);
    }
    entry& e = entries[id];
    // The serial must rise before record() builds the URL. The first read takes it from 0 to 1 and
    // hands out v=1, which then downloads; a second read hands out v=2, and v=1 is refused from
    // then on.
    if (e.download == file_answer::expired)
        ++e.serial;
    return scripted_reply::json(record(id, !e.read_without_url));
}

scripted_reply fake_dam_assets::answer_rename(const QString& id, const recorded_request& r)
{
    const QString name = QJsonDocument::fromJson(r.body).object().value("name").toString();
    // In the error case the stored name stays as it was; the other three answers apply the new
    // name.
    switch (rename) {
    case rename_answer::error:
        return fake_connector::error_reply(409, "name-taken", "That <b>name</b> is taken.");
    // The rename takes effect although the reply holds no record, so a client has to read the
    // asset to see it.
    case rename_answer::no_asset:
        entries[id].name = name;
        return scripted_reply::json(QJsonObject{});
    case rename_answer::new_id: {
        // The entry moves to a new key with all its settings: a1 becomes a1-renamed, and requests
        // for a1 get a 404 afterwards.
        entry moved = entries.take(id);
        moved.id = id + "-renamed";
        moved.name = name;
        entries.insert(moved.id, moved);
        return scripted_reply::json(record(moved.id));
    }
    case rename_answer::same_id:
        break;
    }
    entries[id].name = name;
    return scripted_reply::json(record(id));
}

scripted_reply fake_dam_assets::answer_file(const recorded_request& r) const
{
    const QString id = last_segment(r);
    if (!entries.contains(id))
        return fake_connector::error_reply(404, "file-not-found", "No such file.");
    const entry& e = entries[id];
    const int serial = r.query().queryItemValue("v").toInt();
    switch (e.download) {
    case file_answer::empty:
        return scripted_reply::raw(QByteArray(), 200, e.mime.toUtf8());
    case file_answer::error:
        return fake_connector::error_reply(e.error_status, "file-error", e.error_message);
    case file_answer::refused:
        return fake_connector::error_reply(e.refuse_status, "link-refused", e.refuse_message);
    case file_answer::expired:
        // The zero check is needed because an entry that was never read has serial 0, and a
        // listing's v=0 would otherwise match it. A URL without "v" also converts to 0 and is
        // refused.
        if (serial == 0 || serial != e.serial)
            return fake_connector::error_reply(e.refuse_status, "link-expired", e.refuse_message);
        break;
    case file_answer::bytes:
        break;
    }
    // The suffix goes on a copy and lets a test see which rendition was fetched: "bytes" with
    // r=web is sent as "bytes@web".
    QByteArray body = e.bytes;
    const QString rendition = r.query().queryItemValue("r");
    if (!rendition.isEmpty())
        body += "@" + rendition.toUtf8();
    return scripted_reply::raw(body, 200, e.mime.toUtf8());
}

scripted_reply fake_dam_assets::answer_upload(const recorded_request& r)
{
    // The first four answers return before anything is stored; the two created ones go on to the
    // code below.
    switch (upload) {
    case upload_answer::unauthorized:
        return fake_connector::error_reply(401, "provider-access-token-invalid", "Log in again.");
    case upload_answer::refused:
        return fake_connector::error_reply(404, "upload-not-supported", "This DAM takes no uploads.");
    case upload_answer::error:
        return fake_connector::error_reply(500, "upload-failed", "The DAM failed.");
    case upload_answer::stall:
        return scripted_reply::failing(fault::stall);
    case upload_answer::created:
    case upload_answer::created_then_error:
        break;
    }
    const QUrlQuery q = r.query();
    QString id = q.queryItemValue("assetId", QUrl::FullyDecoded);
    // An upload without "assetId" makes a new asset, numbered from uploaded-1. With an id it
    // overwrites that entry's name and bytes, or creates the entry if there is none.
    if (id.isEmpty())
        id = QStringLiteral("uploaded-%1").arg(++uploaded);
    entry& e = entries[id];
    e.id = id;
    e.name = q.queryItemValue("name", QUrl::FullyDecoded);
    e.bytes = r.body;
    const QByteArray type = r.header("Content-Type");
    // Without a Content-Type the entry keeps its mime, which for a new one is image/jpeg.
    if (!type.isEmpty())
        e.mime = QString::fromUtf8(type);
    // This check follows the storing on purpose of the case: the client sees a 500, yet the asset
    // is in the map and appears in the next listing.
    if (upload == upload_answer::created_then_error)
        return fake_connector::error_reply(500, "upload-answer-lost", "The answer was lost.");
    return scripted_reply::json(QJsonObject{{"asset", QJsonObject{{"id", id}, {"name", e.name}}},
                                            {"sessionId", upload_session},
                                            {"message", "Uploaded"}});
}

// Refused and failed downloads count too, as do renditions, since neither the status nor the query
// is looked at.
int fake_dam_assets::file_requests(const QString& id) const
{
    int n = 0;
    for (const recorded_request& r : files.requests())
        if (last_segment(r) == id)
            ++n;
    return n;
}

// Reads answered with a 404 are included. After a rename to a new id, earlier reads stay under the
// old one.
int fake_dam_assets::reads(const QString& id) const
{
    int n = 0;
    for (const recorded_request& r : nexo.requests_to("/assets/asset/*"))
        if (r.method == "GET" && last_segment(r) == id)
            ++n;
    return n;
}

QList<QByteArray> fake_dam_assets::renames() const
{
    QList<QByteArray> out;
    for (const recorded_request& r : nexo.requests_to("/assets/asset/*"))
        if (r.method == "PATCH")
            out.append(r.body);
    return out;
}

// Counts attempts, including those refused through delete_status.
int fake_dam_assets::deletes(const QString& id) const
{
    int n = 0;
    for (const recorded_request& r : nexo.requests_to("/assets/asset/*"))
        if (r.method == "DELETE" && last_segment(r) == id)
            ++n;
    return n;
}

} // namespace bl::test
