#pragma once

#include "prompts/SnippetPictureVariant.h"

#include <QMap>
#include <QRect>
#include <QString>

class QObject;
class QSettings;
class widget_reference;

namespace vel {
template<class Impl>
class image_unified;
class image_crossbreed;
} // namespace vel

// What the reference slots and their bar need of the main window. The main window
// implements it and installs itself; the prompt UI never includes the window.
class reference_host
{
public:
    virtual ~reference_host();

    // The installed host, null when there is none (the slots then work on their own).
    static reference_host* instance();
    // The host uninstalls itself when it ends; installing null removes any host.
    static void install(reference_host* host);

    virtual QSettings* settings() = 0;
    // The folder results are saved in; empty when none is chosen.
    virtual QString project_folder() const = 0;
    // Fully transparent pixels become transparent white before a slot keeps a picture.
    virtual void fixup_image(vel::image_unified<vel::image_crossbreed>& image) = 0;
    virtual QMap<QString, vel::SnippetPictureVariant> getCurrentTabPictureVariants() const = 0;

    // The bar's deferred refresh, in this order.
    virtual void update_prompt_references() = 0;
    virtual void syncRefSlotUIToCurrentTab() = 0;
    virtual void update_token_prices() = 0;
    virtual void update_image(const QRect& area) = 0;

    // Shows slot `index` (0-based) in the main view; negative shows the main image.
    virtual void setup_reference_image_view(int index) = 0;
    virtual void zoom_to_fit() = 0;

    // The cloud asset tile being dragged, null when no such tile is dragged.
    virtual QObject* dragged_cloud_asset_tile() const = 0;
    // Starts fetching the tile's asset into the slot; true when the fetch started.
    virtual bool download_cloud_asset_to_reference(QObject* tile, widget_reference* slot) = 0;

protected:
    reference_host() = default;
    reference_host(const reference_host&) = delete;
    reference_host& operator=(const reference_host&) = delete;
};
