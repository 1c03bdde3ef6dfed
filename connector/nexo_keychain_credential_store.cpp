/*
 * Stores session tokens as keychain entries and keeps a list of names beside them. Each public
 * method only queues an operation that holds copies of its arguments and of the service name, so
 * it can still run after the store is gone. An operation works through nested callbacks, calls the
 * caller's continuation if that is still wanted, and then calls next, which starts the following
 * operation. The queue is shared by the whole process, so an operation that failed to call next
 * would stop all later ones.
 */
#include "nexo_keychain_credential_store.h"

#include "nexo_keychain_entry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <memory>
#include <utility>

namespace vel::nexo {

const QString keychain_credential_store::default_service = QStringLiteral("Brightloom");

namespace {

// One step of work that calls next when it has ended.
using step = std::function<void(std::function<void()> next)>;

// The keychain is one for the whole process, and so is the order of its work.
struct operation_queue
{
    QList<step> waiting;
    // True from the start of an operation until it calls next, not just while its function runs.
    bool running = false;
};

std::shared_ptr<operation_queue> process_queue()
{
    // Shared ownership lets a callback still waiting for the keychain keep the queue alive.
    static const auto queue = std::make_shared<operation_queue>();
    return queue;
}

void start_next(const std::shared_ptr<operation_queue>& queue)
{
    if (queue->running || queue->waiting.isEmpty())
        return;
    // Set before the operation is called, because the operation may itself lead to another
    // enqueue, which must then only append.
    queue->running = true;
    // Taken out of the list first, so work appended during the call cannot disturb it. This copy
    // dies on return, so an operation's later callbacks need copies of their own.
    const step operation = queue->waiting.takeFirst();
    operation([queue] {
        queue->running = false;
        start_next(queue);
    });
}

void enqueue(step operation)
{
    const auto queue = process_queue();
    queue->waiting.append(std::move(operation));
    start_next(queue);
}

// Runs the steps one at a time and then end; an empty list goes straight to end. The list is
// consumed on the way, so it serves for one run.
void run_in_order(std::shared_ptr<QList<step>> steps, std::function<void()> end)
{
    if (steps->isEmpty()) {
        end();
        return;
    }
    const step first = steps->takeFirst();
    first([steps, end] { run_in_order(steps, end); });
}

// The continuation, skipped once its context is gone.
template <typename... Args>
std::function<void(Args...)> guarded(QObject* context, std::function<void(Args...)> done)
{
    // An empty done stays empty, so callers can still test it. Without a context, done runs
    // unguarded.
    if (!done || !context)
        return done;
    // Only done is skipped when the context is gone; the operation itself still completes and
    // calls next.
    return [guard = QPointer<QObject>(context), done](Args... args) {
        if (guard)
            done(args...);
    };
}

// Percent-encoded, so no settings key or session name can run into the separator.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

keychain_entry session_entry(const QString& service, const QString& settings_key, const QString& session_name)
{
    // The two-argument arg() fills both places in one pass. With chained calls, a "/" in the
    // settings key, encoded as "%2F", would be taken for the second place marker. The key "a:b"
    // with the name "c" gives "session:a%3Ab:c", while "a" with "b:c" gives "session:a:b%3Ac".
    return keychain_entry(service,
                          QStringLiteral("session:%1:%2").arg(encoded(settings_key), encoded(session_name)));
}

keychain_entry index_entry(const QString& service, const QString& settings_key)
{
    return keychain_entry(service, QStringLiteral("index:%1").arg(encoded(settings_key)));
}

QByteArray tokens_to_bytes(const session_tokens& tokens)
{
    const QJsonObject object{{QStringLiteral("access_token"), tokens.access_token},
                             {QStringLiteral("refresh_token"), tokens.refresh_token}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Content that is not a JSON object counts as no session; a missing or non-string token becomes an
// empty string.
std::optional<session_tokens> tokens_from_bytes(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    return session_tokens{object.value(QStringLiteral("access_token")).toString(),
                          object.value(QStringLiteral("refresh_token")).toString()};
}

// A missing index, or one that is not a JSON array, gives an empty list, and elements that are not
// strings are skipped.
void read_index(const QString& service, const QString& settings_key, std::function<void(QStringList)> done)
{
    index_entry(service, settings_key).read([done](const std::optional<QByteArray>& bytes) {
        QStringList names;
        if (bytes)
            for (const QJsonValue& value : QJsonDocument::fromJson(*bytes).array())
                if (value.isString())
                    names.append(value.toString());
        done(names);
    });
}

void write_index(const QString& service, const QString& settings_key, const QStringList& names,
                 std::function<void()> done)
{
    const keychain_entry index = index_entry(service, settings_key);
    // An empty list removes the index entry instead of storing "[]". The continuation runs whether
    // or not the keychain accepted the change.
    if (names.isEmpty())
        index.remove([done](bool) { done(); });
    else
        index.write(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact),
                    [done](bool) { done(); });
}

void update_index(const QString& service, const QString& settings_key, const QString& session_name, bool present,
                  std::function<void()> done)
{
    read_index(service, settings_key, [=](QStringList names) {
        // The index already says what is wanted: adding a listed name compares true with true,
        // removing an unlisted one false with false. Saving tokens again for a known session thus
        // costs no index write.
        if (names.contains(session_name) == present) {
            done();
            return;
        }
        if (present)
            names.append(session_name);
        else
            names.removeAll(session_name);
        write_index(service, settings_key, names, done);
    });
}

// Shared by the steps of one replace and read after the last of them.
struct replace_progress
{
    QStringList kept;  // names whose entry is in the keychain afterwards
    // Concerns the writes only; a failed removal shows in kept instead.
    bool all_written = true;
};

// The writes of the new sessions and the removals of the others, in order.
std::shared_ptr<QList<step>> replace_steps(const QString& service, const QString& settings_key,
                                           const QStringList& old_names,
                                           const QMap<QString, session_tokens>& sessions,
                                           const std::shared_ptr<replace_progress>& progress)
{
    // With old names A and B and new sessions B and C, the steps write B, write C and remove A. If
    // all succeed, kept is B, C; if the removal of A fails, it is B, C, A.
    auto steps = std::make_shared<QList<step>>();
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
        // Name and bytes are copied because the step runs later, when the iterator is no longer
        // valid.
        const QString name = it.key();
        const QByteArray bytes = tokens_to_bytes(*it);
        steps->append([=](std::function<void()> next) {
            session_entry(service, settings_key, name).write(bytes, [=](bool ok) {
                if (ok)
                    progress->kept.append(name);
                progress->all_written = progress->all_written && ok;
                next();
            });
        });
    }
    for (const QString& name : old_names) {
        if (sessions.contains(name))
            continue;
        steps->append([=](std::function<void()> next) {
            session_entry(service, settings_key, name).remove([=](bool removed) {
                // An entry that could not go stays listed, so a later save tries again.
                if (!removed)
                    progress->kept.append(name);
                next();
            });
        });
    }
    return steps;
}

} // namespace

keychain_credential_store::keychain_credential_store(QString service) : service(std::move(service)) {}

void keychain_credential_store::write(const QString& settings_key, const QString& session_name,
                                      const session_tokens& tokens, QObject* context, written done)
{
    enqueue([service = service, settings_key, session_name, bytes = tokens_to_bytes(tokens),
             done = guarded(context, std::move(done))](std::function<void()> next) {
        session_entry(service, settings_key, session_name).write(bytes, [=](bool ok) {
            const auto end = [=] {
                if (done)
                    done(ok);
                next();
            };
            // The index follows a successful entry write, so a name is not added for tokens that
            // were not stored. done receives the result of the entry write, not of the index
            // update.
            if (ok)
                update_index(service, settings_key, session_name, true, end);
            else
                end();
        });
    });
}

void keychain_credential_store::read(const QString& settings_key, const QString& session_name, QObject* context,
                                     std::function<void(std::optional<session_tokens>)> done)
{
    enqueue([service = service, settings_key, session_name,
             done = guarded(context, std::move(done))](std::function<void()> next) {
        session_entry(service, settings_key, session_name).read([=](const std::optional<QByteArray>& bytes) {
            // An entry whose content cannot be read as tokens is reported like a missing one.
            if (done)
                done(bytes ? tokens_from_bytes(*bytes) : std::nullopt);
            next();
        });
    });
}

void keychain_credential_store::remove(const QString& settings_key, const QString& session_name, QObject* context,
                                       std::function<void()> done)
{
    enqueue([service = service, settings_key, session_name,
             done = guarded(context, std::move(done))](std::function<void()> next) {
        session_entry(service, settings_key, session_name).remove([=](bool removed) {
            const auto end = [=] {
                if (done)
                    done();
                next();
            };
            // If the entry could not be removed, its name stays in the index and session_names
            // still reports it. done runs in both cases and is not told which it was.
            if (removed)
                update_index(service, settings_key, session_name, false, end);
            else
                end();
        });
    });
}

// Makes sessions the whole content under settings_key: names not in the map are removed, and an
// empty map clears them all. done gets false if one of the writes failed, though the other steps
// still ran.
void keychain_credential_store::replace(const QString& settings_key, const QMap<QString, session_tokens>& sessions,
                                        QObject* context, written done)
{
    enqueue([service = service, settings_key, sessions,
             done = guarded(context, std::move(done))](std::function<void()> next) {
        read_index(service, settings_key, [=](const QStringList& old_names) {
            auto progress = std::make_shared<replace_progress>();
            run_in_order(replace_steps(service, settings_key, old_names, sessions, progress), [=] {
                const auto end = [=] {
                    if (done)
                        done(progress->all_written);
                    next();
                };
                // Compared as sets, since the order of the names has no meaning; an unchanged set
                // saves a keychain write.
                if (QSet<QString>(progress->kept.cbegin(), progress->kept.cend())
                    == QSet<QString>(old_names.cbegin(), old_names.cend()))
                    end();
                else
                    write_index(service, settings_key, progress->kept, end);
            });
        });
    });
}

void keychain_credential_store::session_names(const QString& settings_key, QObject* context,
                                              std::function<void(QStringList)> done)
{
    // Answered from the index alone, without opening the session entries.
    enqueue([service = service, settings_key, done = guarded(context, std::move(done))](std::function<void()> next) {
        read_index(service, settings_key, [=](const QStringList& names) {
            if (done)
                done(names);
            next();
        });
    });
}

} // namespace vel::nexo
