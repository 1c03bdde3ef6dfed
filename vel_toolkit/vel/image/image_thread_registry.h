#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace vel {

class background_image_loader;

// The threads of the image code besides their callers': background loaders
// and the releases of large bitmaps. The image libraries shut down only
// after all of them have ended, and so does the application object.
class image_thread_registry
{
public:
    static void add_loader(background_image_loader* loader);
    static void remove_loader(background_image_loader* loader);

    // Runs work on a thread of its own, counted until it ends; false when no
    // thread could be started (the caller then does the work itself).
    static bool run_detached(std::function<void()> work);

    // Destroys the object, moved in, on a thread of its own: handing the pages
    // of a large picture back takes milliseconds the caller need not wait for.
    // On the caller when no thread can be had.
    template<class T>
    static void release_meanwhile(T object)
    {
        auto held = std::make_shared<T>(std::move(object));
        run_detached([held = std::move(held)]() mutable { held.reset(); });
    }

    // Stops and joins every loader's thread, also of loaders their owners let
    // go, and waits for the detached work. Called on the thread that deletes
    // loaders, so none is deleted meanwhile.
    static void stop_all();
};

} // namespace vel
