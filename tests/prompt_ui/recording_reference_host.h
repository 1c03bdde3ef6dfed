#pragma once

#include "prompt_ui/reference_host.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

class ref_image_bar;

// A main window stand-in for the slots and the bar: it records every call and answers from its fields.
class recording_reference_host : public reference_host
{
public:
    recording_reference_host();
    ~recording_reference_host() override;

    QSettings* settings() override { return &settingsStore; }
    QString project_folder() const override { return projectFolder; }
    void fixup_image(vel::image_unified<vel::image_crossbreed>& image) override;
    QMap<QString, vel::SnippetPictureVariant> getCurrentTabPictureVariants() const override { return tabPictures; }
    void update_prompt_references() override { calls << QStringLiteral("update_prompt_references"); }
    void syncRefSlotUIToCurrentTab() override;
    void update_token_prices() override { calls << QStringLiteral("update_token_prices"); }
    void update_image(const QRect& area) override;
    void setup_reference_image_view(int index) override;
    void zoom_to_fit() override { calls << QStringLiteral("zoom_to_fit"); }
    QObject* dragged_cloud_asset_tile() const override { return draggedTile; }
    bool download_cloud_asset_to_reference(QObject* tile, widget_reference* slot) override;

    int count(const QString& call) const { return int(calls.count(call)); }

    QTemporaryDir scratch;
    QSettings settingsStore;
    QString projectFolder;
    QMap<QString, vel::SnippetPictureVariant> tabPictures;
    // When set, syncRefSlotUIToCurrentTab applies the tab's states to it, as the main window does.
    ref_image_bar* bar = nullptr;
    QObject* draggedTile = nullptr;
    bool downloadStarts = true;
    QList<QPair<QObject*, widget_reference*>> downloads;
    QStringList calls;
};

// A solid picture with a distinct colour, and the same saved as a file or Base64 PNG.
QImage solid_picture(int width, int height, QRgb colour);
QString save_picture(const QImage& picture, const QString& path, const char* format = "PNG");
QString picture_base64(const QImage& picture, const char* format = "PNG");
