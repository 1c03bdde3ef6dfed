/*
 * Lets code that knows only the reference_host interface reach the main window. MainWindow is
 * merely forward-declared, so including this header does not pull in the window's definition.
 */
#pragma once

#include "prompt_ui/reference_host.h"

class MainWindow;

// The main window as the reference slots' host; it forwards to the window.
class main_window_reference_host : public reference_host
{
public:
    explicit main_window_reference_host(MainWindow* window);
    ~main_window_reference_host() override;

    QSettings* settings() override;
    QString project_folder() const override;
    void fixup_image(vel::image_unified<vel::image_crossbreed>& image) override;
    QMap<QString, vel::SnippetPictureVariant> getCurrentTabPictureVariants() const override;
    void update_prompt_references() override;
    void syncRefSlotUIToCurrentTab() override;
    void update_token_prices() override;
    void update_image(const QRect& area) override;
    void setup_reference_image_view(int index) override;
    void zoom_to_fit() override;
    QObject* dragged_cloud_asset_tile() const override;
    bool download_cloud_asset_to_reference(QObject* tile, widget_reference* slot) override;

private:
    // Not owned and used without a null check, so the window must outlive this object; MainWindow
    // holds the adapter in reference_host_adapter.
    MainWindow* window;
};
