/*
 * Keeps one process-wide table of Little CMS transforms, found by key when acquired and by handle
 * when retained, released or queried. A single mutex guards the table, while the slow work,
 * building a transform and running colours through it, is done with the mutex free. An entry whose
 * count falls to zero moves to the idle list and is deleted only once that list outgrows its
 * limit. Answers on whether a transform changes colours are filed by key and outlast the transform
 * itself.
 */
#include "shared_color_transforms.h"

#include "icc_profile_bytes.h"
#include "image_thread_registry.h"
#include "image_threaded_process.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QMutex>
#include <QMutexLocker>

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

namespace vel {

namespace {

// Idle transforms kept: enough for a folder of mixed profiles in two formats.
constexpr int idle_limit = 8;

struct entry
{
    QByteArray key;
    cmsHTRANSFORM transform = nullptr;
    int references = 0;
};

// An entry is in both hashes from its insertion until forget(), and in idle exactly while its
// count is zero. All members are used with the mutex held.
struct registry
{
    QMutex mutex;
    QHash<QByteArray, entry*> by_key;
    QHash<void*, entry*> by_handle;
    std::list<entry*> idle; // most recently released last
    QHash<QByteArray, bool> leaves_alone; // kept when the transform itself is not
    QSet<QByteArray> finding_out; // answers being found on a thread of their own
    long long built = 0;

    // The caller holds the mutex and has already taken the entry off idle. Both hashes store bare
    // pointers, so they must let go before the delete.
    void forget(entry* e)
    {
        by_key.remove(e->key);
        by_handle.remove(e->transform);
        cmsDeleteTransform(e->transform);
        delete e;
    }
};

registry& shared()
{
    static registry* r = new registry; // images may outlive static destruction
    return *r;
}

// A profile's header carries the second it was made in (bytes 24 to 35): two
// sRGB profiles made apart differ only there and convert alike.
QByteArray without_creation_date(QByteArray profile)
{
    constexpr qsizetype date_at = 24;
    constexpr qsizetype date_size = 12;
    // Writing through begin() detaches this by-value copy, so the caller's bytes stay as they
    // were. Data shorter than 36 bytes is returned unchanged.
    if (profile.size() >= date_at + date_size)
        std::fill_n(profile.begin() + date_at, date_size, '\0');
    return profile;
}

// The size of the first profile is part of the key, since joined bytes alone would not tell "ab" +
// "c" from "a" + "bc". The three 8-byte numbers are the 24 extra bytes reserved.
QByteArray key_of(const QByteArray& from, const QByteArray& to, unsigned format, unsigned flags)
{
    QByteArray key;
    key.reserve(from.size() + to.size() + 24);
    const qint64 header[3] = {from.size(), qint64(format), qint64(flags)};
    key.append(reinterpret_cast<const char*>(header), sizeof header);
    key.append(from);
    key.append(to);
    return key;
}

// Every 8-bit colour (and alpha) through the transform in place, in bands of
// 65536 colours; stops at the first one that changes.
bool maps_every_colour_to_itself(cmsHTRANSFORM transform)
{
    std::atomic<bool> changed = false;
    constexpr int colours = 1 << 16;
    // Each of the 256 rows stands for one value of the third byte and i runs through the lower
    // two: 256 x 65536 = 2^24 colours.
    image_threaded_process<0>(QRect(0, 0, 1, 256), [&](const QRect& band) {
        std::vector<std::uint32_t> expected(colours), pixels(colours);
        for (int red = band.top(); red <= band.bottom() && !changed; ++red) {
            // Alpha varies with the colour, as only the low 8 bits of i ^ red survive the shift: i
            // = 0x0102 and red = 3 give 0x01030102.
            for (int i = 0; i < colours; ++i)
                expected[std::size_t(i)] = std::uint32_t(i) | std::uint32_t(red) << 16 | std::uint32_t(i ^ red) << 24;
            pixels = expected;
            cmsDoTransform(transform, pixels.data(), pixels.data(), cmsUInt32Number(colours));
            if (pixels != expected)
                changed = true;
        }
    }, false, colours * 8);
    return !changed;
}

} // namespace

void* shared_color_transforms::acquire(void* from, void* to, unsigned format, unsigned flags)
{
    if (!from || !to)
        return nullptr;
    const QByteArray from_bytes = without_creation_date(icc_profile_bytes(from));
    const QByteArray to_bytes = without_creation_date(icc_profile_bytes(to));
    // Without bytes there is no key, so this handle enters neither hash: retain() returns null for
    // it and release() deletes it at once.
    if (from_bytes.isEmpty() || to_bytes.isEmpty())
        return cmsCreateTransform(from, format, to, format, INTENT_PERCEPTUAL, flags); // unshared
    const QByteArray key = key_of(from_bytes, to_bytes, format, flags);
    registry& r = shared();
    {
        QMutexLocker lock(&r.mutex);
        if (entry* e = r.by_key.value(key)) {
            // A count of zero means the entry sits on the idle list; left there, it could be
            // evicted while in use.
            if (e->references++ == 0)
                r.idle.remove(e);
            return e->transform;
        }
    }
    // Built outside the lock: other images go on meanwhile.
    cmsHTRANSFORM built = cmsCreateTransform(from, format, to, format, INTENT_PERCEPTUAL, flags);
    if (!built)
        return nullptr;
    QMutexLocker lock(&r.mutex);
    // Counts every successful build of a shared transform, even one thrown away just below.
    ++r.built;
    if (entry* e = r.by_key.value(key)) { // another thread was quicker
        cmsDeleteTransform(built);
        if (e->references++ == 0)
            r.idle.remove(e);
        return e->transform;
    }
    auto* e = new entry{key, built, 1};
    r.by_key.insert(key, e);
    r.by_handle.insert(built, e);
    return built;
}

void* shared_color_transforms::retain(void* transform)
{
    if (!transform)
        return nullptr;
    registry& r = shared();
    QMutexLocker lock(&r.mutex);
    entry* e = r.by_handle.value(transform);
    if (!e)
        return nullptr;
    // An idle entry can be revived by its handle too, as long as it has not been evicted.
    if (e->references++ == 0)
        r.idle.remove(e);
    return transform;
}

void shared_color_transforms::release(void* transform)
{
    if (!transform)
        return;
    registry& r = shared();
    QMutexLocker lock(&r.mutex);
    entry* e = r.by_handle.value(transform);
    if (!e) {
        cmsDeleteTransform(transform);
        return;
    }
    if (--e->references > 0)
        return;
    r.idle.push_back(e);
    // With eight idle entries, a ninth pushed to the back evicts the front one, which was released
    // longest ago.
    while (int(r.idle.size()) > idle_limit) {
        entry* oldest = r.idle.front();
        r.idle.pop_front();
        r.forget(oldest);
    }
}

bool shared_color_transforms::leaves_colours_alone(void* transform, bool find_out)
{
    if (!transform)
        return false;
    registry& r = shared();
    QByteArray key;
    {
        QMutexLocker lock(&r.mutex);
        const entry* e = r.by_handle.value(transform);
        if (!e)
            return false;
        const auto known = r.leaves_alone.constFind(e->key);
        if (known != r.leaves_alone.cend())
            return *known;
        if (!find_out)
            return false;
        // Copied so that the answer can be filed later without looking at the entry again.
        key = e->key;
    }
    // Outside the lock, on a transform the caller holds.
    // Little CMS marks the output format of a transform it optimised.
    const cmsUInt32Number output = cmsGetTransformOutputFormat(transform) & ~cmsUInt32Number(OPTIMIZED_SH(1));
    // The formats are tested first because the colour run passes 4-byte pixels; a wider format
    // would run past its buffers.
    const bool alone = cmsGetTransformInputFormat(transform) == TYPE_BGRA_8 && output == TYPE_BGRA_8
        && maps_every_colour_to_itself(transform);
    // Two threads may have worked out the same answer at once; the second insert merely replaces
    // it with an equal one.
    QMutexLocker lock(&r.mutex);
    r.leaves_alone.insert(key, alone);
    return alone;
}

void shared_color_transforms::find_out_meanwhile(void* transform)
{
    registry& r = shared();
    {
        QMutexLocker lock(&r.mutex);
        const entry* e = r.by_handle.value(transform);
        if (!e || r.leaves_alone.contains(e->key) || r.finding_out.contains(e->key))
            return;
        // Marked under the same lock as the test above, so a second caller sees it and starts no
        // second run.
        r.finding_out.insert(e->key);
    }
    // This reference keeps the entry alive until the run ends. It is taken after unlocking because
    // retain() locks the same non-recursive mutex.
    void* held = retain(transform);
    const auto find_out = [held] {
        leaves_colours_alone(held, true);
        registry& shared_registry = shared();
        {
            // The mark goes before the reference does: once released, the entry may be evicted and
            // its key no longer found by handle.
            QMutexLocker lock(&shared_registry.mutex);
            if (const entry* e = shared_registry.by_handle.value(held))
                shared_registry.finding_out.remove(e->key);
        }
        release(held);
    };
    // On false, the mark and the reference are given back here, as the lambda would have done. The
    // explicit unlock is needed because release() takes the same mutex.
    if (!image_thread_registry::run_detached(find_out)) {
        QMutexLocker lock(&r.mutex);
        if (const entry* e = r.by_handle.value(held))
            r.finding_out.remove(e->key);
        lock.unlock();
        release(held);
    }
}

long long shared_color_transforms::built_count()
{
    registry& r = shared();
    QMutexLocker lock(&r.mutex);
    return r.built;
}

} // namespace vel
