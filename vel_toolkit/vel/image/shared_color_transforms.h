#pragma once

namespace vel {

// Little CMS transforms shared between images: building one takes several
// milliseconds, and every copy, scaled result and thumbnail of a picture needs
// the same pair. A transform is identified by the serialised bytes of both
// profiles, the pixel format and the flags, so equal profiles opened apart
// share it. Handles are reference-counted; a few that no image holds any more
// are kept for the next image with the same profile. Thread-safe.
class shared_color_transforms
{
public:
    // A transform from `from` to `to` (Little CMS profile handles) in `format`
    // for input and output; null when either profile is null or Little CMS
    // cannot build it. Each handle returned must be given back with release().
    static void* acquire(void* from, void* to, unsigned format, unsigned flags);
    // Another reference to a handle from acquire(), for an image that takes
    // over another's profile; null for null or a handle not shared here.
    static void* retain(void* transform);
    // Gives a reference back; a handle that did not come from acquire() is deleted.
    static void release(void* transform);

    // True when the transform, shared here and in 8-bit BGRA, gives every
    // colour back as it was (sRGB to sRGB does): applying it would change no
    // pixel. Found out once per pair of profiles by running all 2^24 colours
    // through it, when find_out is set; without it, only a known answer is
    // given (false while unknown).
    static bool leaves_colours_alone(void* transform, bool find_out);
    // Finds that answer on a thread of its own, for the next image with this
    // transform; nothing when it is known or being found out already.
    static void find_out_meanwhile(void* transform);

    // Transforms built so far by acquire(), for tests.
    static long long built_count();
};

} // namespace vel
