/*
 * Keeps one JSON object in state.json inside a given folder, and leaves the disk alone when the
 * folder is empty. schedule_save() merges the requests made during one event into a single
 * save_now(), which asks collect for the whole object and writes it only if its bytes differ from
 * the last successful write. load() reads the file back without setting that remembered copy.
 */
#include "services_state.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

services_state::services_state(const QString& state_folder, QObject* parent)
    : QObject(parent), folder(state_folder)
{
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        // Sessions of the demo services live here: for this user only.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QString services_state::file_path() const
{
    return QDir(folder).filePath(QStringLiteral("state.json"));
}

QString services_state::media_folder() const
{
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("dam-files"));
}

QJsonObject services_state::load() const
{
    if (folder.isEmpty())
        return {};
    QFile file(file_path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        std::fprintf(stderr, "local_services: %s is unreadable; starting clean\n", qPrintable(file_path()));
        return {};
    }
    return document.object();
}

void services_state::schedule_save()
{
    if (folder.isEmpty() || scheduled)
        return;
    scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before saving, so a schedule_save() made while collect runs queues another pass.
        scheduled = false;
        save_now();
    });
}

bool services_state::save_now()
{
    if (folder.isEmpty() || !collect)
        return true;
    // QJsonObject keeps its keys sorted, so equal states give equal bytes whatever order they were
    // inserted in.
    const QByteArray bytes = QJsonDocument(collect()).toJson(QJsonDocument::Indented);
    if (bytes == saved)
        return true;
    QSaveFile file(file_path());
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "local_services: cannot write %s\n", qPrintable(file_path()));
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(bytes);
    if (!file.commit()) {
        std::fprintf(stderr, "local_services: cannot write %s\n", qPrintable(file_path()));
        return false;
    }
    // Set only after the commit, so a failed write is tried again by the next save even if the
    // state is the same.
    saved = bytes;
    return true;
}
