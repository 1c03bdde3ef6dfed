#pragma once

#include <QObject>
#include <QSemaphore>
#include <QString>

#include <memory>

class QThread;

namespace bl::test {

// Replaces the metadata hook for as long as it lives: reading the tags of a
// file whose name starts with "held" waits until release(), handling no
// events meanwhile, as the ExifTool bridge's own wait does. Every read then
// goes on to ExifTool.
class metadata_gate
{
public:
    metadata_gate();
    ~metadata_gate();
    metadata_gate(const metadata_gate&) = delete;
    metadata_gate& operator=(const metadata_gate&) = delete;

    // true once a held read is waiting.
    bool wait_until_held(int ms);
    void release();
    // The thread of the last held read.
    QThread* held_thread() const;

    struct state;

private:
    std::shared_ptr<state> shared;
};

// Keeps the thread of an object busy with one queued call until release()
// (or destruction), so that later events pile up behind it in order.
class thread_hold
{
public:
    explicit thread_hold(QObject* lives_in_thread);
    ~thread_hold();
    thread_hold(const thread_hold&) = delete;
    thread_hold& operator=(const thread_hold&) = delete;

    bool wait_until_held(int ms);
    void release();

private:
    std::shared_ptr<QSemaphore> entered = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> leave = std::make_shared<QSemaphore>();
    bool released = false;
};

} // namespace bl::test
