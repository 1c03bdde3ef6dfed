#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

// The local services' state in a folder of the run profile ("state.json" and the DAM's uploaded
// files in "dam-files"), so that a restart finds the sessions, the DAM and the token count as they
// were. Without a folder nothing is kept.
class services_state : public QObject
{
    Q_OBJECT
public:
    explicit services_state(const QString& folder, QObject* parent = nullptr);

    bool is_kept() const { return !folder.isEmpty(); }
    QString media_folder() const;
    // The state saved last; empty when there is none (a fresh profile) or it cannot be read.
    QJsonObject load() const;

    // What to save; asked on every save.
    std::function<QJsonObject()> collect;
    // Saves once the current event has been handled, however many requests it answered; only a
    // changed state is written.
    void schedule_save();
    bool save_now();

private:
    QString file_path() const;

    QString folder;
    bool scheduled = false;
    // What the file holds now; an unchanged state is not written again.
    QByteArray saved;
};
