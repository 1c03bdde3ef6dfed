#pragma once

#include "image_unified_crossbreed.h"
#include "image_unified_freeimage.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>

#include <atomic>
#include <variant>
#include <vector>

Q_DECLARE_METATYPE(vel::image_unified<vel::image_freeimage>)
Q_DECLARE_METATYPE(vel::image_unified<vel::image_crossbreed>)

namespace vel {

// Loads image files on a thread of its own ("Image Loading Thread"), scales
// them to fit a box, optionally keeps a small cache keyed by path and
// modification time, and signals the results back.
class background_image_loader : public QObject
{
    Q_OBJECT
public:
    // 0 delivers FreeImage-backed images, any other value QImage-backed ones.
    enum mode : int
    {
        mode_freeimage = 0,
        mode_crossbreed = 1,
    };

    using cached_image = std::variant<image_unified<image_freeimage>, image_unified<image_crossbreed>>;

    // The thread is a member of the loader; thread_parent is not used.
    background_image_loader(mode m, int cache_switch, QObject* thread_parent = nullptr);
    ~background_image_loader() override;

    // Ignored once the loader is stopping. A request remembers the cancel
    // generation at the moment it is queued, here on the caller's thread.
    void queue_image_load(const QString& path, int max_width, int max_height);
    void queue_images_load(const std::vector<QString>& paths, int max_width, int max_height);
    void cancel_pending();
    // true when the thread has finished (ms < 0: wait without limit; 0: do not wait).
    bool shutdown(int ms);

    image_unified<image_freeimage> load_buffered_freeimage(const QString& path, QDateTime& time);
    void store_buffered_image(cached_image image, const QString& path, const QDateTime& time);
    int cached_count() const;

    static QSize fitted_size(QSize image, int max_width, int max_height);

signals:
    void signal_image_loaded_freeimage(const vel::image_unified<vel::image_freeimage>& image, const QString& filepath,
                                       QSize original_size);
    void signal_image_loaded_crossbreed(const vel::image_unified<vel::image_crossbreed>& image, const QString& filepath,
                                        QSize original_size);
    void load_image_requested(const QString& filepath, int max_width, int max_height, qint64 generation);

public slots:
    void slot_load_image(const QString& path, int max_width, int max_height, qint64 generation);

private:
    struct request
    {
        QString path;
        int max_width = 0;
        int max_height = 0;
        qint64 generation = 0;
    };
    struct cache_entry
    {
        cached_image image;
        QString path;
        QDateTime time;
    };

    void post_step();
    bool take_request(request& out);
    bool may_start_step() const;
    bool dropped(const request& r) const;
    // Boxed requests of one generation are taken together, up to max_batch.
    static constexpr std::size_t max_batch = 32;

    void process_freeimage();
    bool take_box_batch(std::vector<request>& out);
    static void fit_into_box(image_unified<image_freeimage>& image, const box_load& loaded, const request& r);
    void deliver_freeimage(const image_unified<image_freeimage>& image, const box_load& loaded, const request& r);
    void load_one_freeimage(const request& r);
    void load_batch_freeimage(const std::vector<request>& batch);
    void process_crossbreed();
    void finish_step();

    mode mode_;
    int cache_switch;
    QThread thread;
    QList<request> requests;
    mutable QMutex mutex;
    std::vector<cache_entry> cache;
    std::atomic<bool> busy{false};
    std::atomic<bool> stopping{false};
    std::atomic<qint64> generation{0};
};

} // namespace vel
