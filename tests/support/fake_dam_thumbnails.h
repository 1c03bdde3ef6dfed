#pragma once

#include "fake_connector.h"

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>

namespace bl::test {

// Thumbnails of a fake DAM at "<connector>/thumbs/<asset id>": a PNG of default_size unless
// the asset has its own reply (other bytes, an HTTP error, a fault). With stall_all every
// request stays open, so the requests counted are the downloads running at once.
//
//   fake_dam_thumbnails thumbs;
//   thumbs.replies["a2"] = scripted_reply::raw(fake_dam_thumbnails::jpeg({80, 60}), 200, "image/jpeg");
//   thumbs.install(nexo);
//   asset.thumbnail_url = fake_dam_thumbnails::url(nexo, "a2");
class fake_dam_thumbnails
{
public:
    QHash<QString, scripted_reply> replies;
    QSize default_size{300, 200};
    bool stall_all = false;

    void install(fake_connector& nexo);

    static QString url(const fake_connector& nexo, const QString& asset_id);
    static int count(const fake_connector& nexo);
    static QByteArray png(QSize size);
    static QByteArray jpeg(QSize size);

private:
    scripted_reply answer(const recorded_request& r) const;
};

} // namespace bl::test
