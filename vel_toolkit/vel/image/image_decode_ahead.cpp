/*
 * Starts a decode in the constructor and hands its bitmap over in take(), through a state shared
 * by the object and the decoding thread.
 */
#include "image_decode_ahead.h"

#include "image_freeimage.h"
#include "image_thread_registry.h"

#include <FreeImage.h>

#include <condition_variable>
#include <mutex>

namespace vel {

struct image_decode_ahead::state
{
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    FIBITMAP* bitmap = nullptr;

    // Runs when the last holder lets go, freeing a bitmap nobody took.
    ~state()
    {
        if (bitmap)
            FreeImage_Unload(bitmap);
    }
};

image_decode_ahead::image_decode_ahead(const QByteArray& bytes, const QString& path)
    : state_(std::make_shared<state>()), path_(path)
{
    // The thread holds the state too: the image libraries shut down only after it has ended.
    const auto decode = [shared = state_, bytes, path] {
        FIBITMAP* bitmap = image_freeimage::decode_bytes_as_file(bytes, path);
        std::lock_guard lock(shared->mutex);
        shared->bitmap = bitmap;
        shared->done = true;
        shared->done_changed.notify_all();
    };
    // Without a thread the constructor decodes itself, and take() finds the result ready.
    if (!image_thread_registry::run_detached(decode))
        decode();
}

image_decode_ahead::~image_decode_ahead() = default;

FIBITMAP* image_decode_ahead::take()
{
    std::unique_lock lock(state_->mutex);
    state_->done_changed.wait(lock, [this] { return state_->done; });
    FIBITMAP* bitmap = state_->bitmap;
    // Cleared so that the state does not free what the caller now owns.
    state_->bitmap = nullptr;
    return bitmap;
}

} // namespace vel
