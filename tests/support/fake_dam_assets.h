#pragma once

#include "fake_connector.h"
#include "fake_http_server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace bl::test {

// Assets of a fake DAM on a fake connector: their records ("/assets/asset/<id>": read, rename,
// delete) and their files on a second server, as a DAM's own download host. Uploads
// ("/assets/upload?provider&parentId|assetId&name[&sessionId]", the file as body) join the DAM.
//
//   fake_dam_assets dam(nexo);
//   dam.add("a1", "photo.jpg", "bytes").download = fake_dam_assets::file_answer::expired;
//   listing assets: dam.listing()
class fake_dam_assets
{
public:
    enum class file_answer {
        bytes,      // the entry's bytes
        empty,      // 200 with an empty body
        error,      // error_status with the service's error object
        expired,    // refuse_status until the record has been read again, then the bytes
        refused     // refuse_status always
    };
    enum class rename_answer { same_id, new_id, no_asset, error };
    // How "/assets/upload" (the upload helper's endpoint) answers.
    enum class upload_answer { created, unauthorized, refused, error, stall, created_then_error };

    struct entry
    {
        QString id;
        QString name;
        QString mime = QStringLiteral("image/jpeg");
        QByteArray bytes;
        file_answer download = file_answer::bytes;
        int error_status = 404;
        QString error_message = QStringLiteral("No such file.");
        int refuse_status = 403;
        QString refuse_message = QStringLiteral("Link expired.");
        // A read of the record leaves out the download URL (the listing still has one).
        bool read_without_url = false;
        QJsonArray conversions; // renditions: {"id","name","extension"}; their URLs are added
        QJsonObject capabilities;
        int serial = 0;         // bumped by every read of an expired entry: the URL changes
    };

    explicit fake_dam_assets(fake_connector& nexo);

    entry& add(const QString& id, const QString& name, const QByteArray& bytes);
    entry& operator[](const QString& id) { return entries[id]; }
    void remove(const QString& id) { entries.remove(id); }

    // The record of one asset and all of them as a listing's "assets".
    QJsonObject record(const QString& id, bool with_url = true) const;
    QJsonArray listing() const;
    QString file_url(const QString& id, const QString& rendition = QString()) const;

    // File requests of an asset (any URL of it), record reads, renames and deletes.
    int file_requests(const QString& id) const;
    int reads(const QString& id) const;
    QList<QByteArray> renames() const; // the bodies sent
    int deletes(const QString& id) const;

    rename_answer rename = rename_answer::same_id;
    upload_answer upload = upload_answer::created;
    // Handed out with every created upload; the helper passes it back on the next one.
    QString upload_session = QStringLiteral("upload-session-1");
    QList<recorded_request> uploads() const { return nexo.requests_to("/assets/upload"); }
    int delete_status = 204;
    fake_http_server files;

private:
    scripted_reply answer_record(const recorded_request& r);
    scripted_reply answer_file(const recorded_request& r) const;
    scripted_reply answer_rename(const QString& id, const recorded_request& r);
    scripted_reply answer_upload(const recorded_request& r);
    int uploaded = 0;

    fake_connector& nexo;
    QMap<QString, entry> entries;
};

} // namespace bl::test
