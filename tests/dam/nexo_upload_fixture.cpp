/*
 * Serves the fake DAM's listing in pages and gives the uploader a fake helper program and local
 * files to work on. The page settings are read at each request, so a test may set them after
 * construction. The functions that look into the uploader go through the bar, so open() has to run
 * first.
 */
#include "nexo_upload_fixture.h"

#include "nexo_asset_upload_test_access.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

using upload_access = nexo_asset_upload_test_access;

namespace bl::test {

nexo_upload_fixture::nexo_upload_fixture()
{
    nexo->on("/assets/folder/*", fake_connector::auth::nexo_and_provider, [this](const recorded_request& r) {
        const QJsonArray all = dam.listing();
        // The first request has no "more", which converts to 0 and so starts at the beginning.
        const int offset = r.query().queryItemValue("more").toInt();
        const int size = page_size > 0 ? page_size : int(all.size());
        QJsonArray page;
        for (int i = offset; i < std::min(int(all.size()), offset + size); ++i)
            page.append(all.at(i));
        QJsonObject reply{{"folders", QJsonArray{}}, {"assets", page}};
        // With five assets and a page size of 2, the replies start at 0, 2 and 4; the first two
        // carry "more" as "2" and "4", and the last carries none because 4 + 2 is past the end.
        if (offset + size < all.size())
            reply.insert("more", QString::number(offset + size));
        scripted_reply answer = scripted_reply::json(reply);
        if (offset > 0 && page_delay_ms > 0)
            answer.with_delay(page_delay_ms);
        return answer;
    });
    helper.runs = {fake_upload_helper::run{{}, 0, {}, {}, false, true}};
    helper.write();
    // The helper path is global, so the destructor resets it once the uploader is gone.
    nexo_upload::set_helper_path_for_tests(helper.path());
}

nexo_upload_fixture::~nexo_upload_fixture()
{
    // The uploader goes with the bar; it must go before the fixture's helper and files.
    bar.reset();
    nexo_upload::set_helper_path_for_tests(QString());
}

nexo_asset_upload& nexo_upload_fixture::uploader()
{
    return upload_access::of(*bar);
}

QString nexo_upload_fixture::local_file(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(files.path()).absoluteFilePath(name);
    QFile f(path);
    // A short write counts as a failure too, but it just warns: the path is returned either way.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qWarning("Could not write %s", qPrintable(path));
    return path;
}

QList<nexo_asset_upload::upload_job> nexo_upload_fixture::jobs()
{
    QList<nexo_asset_upload::upload_job> list;
    nexo_asset_upload& u = uploader();
    // The current job counts only while the phase is not idle and it has a path. It precedes the
    // queue, which keeps the list oldest first.
    if (upload_access::phase(u) != nexo_asset_upload::idle && !upload_access::current(u).path.isEmpty())
        list.append(upload_access::current(u));
    list.append(upload_access::queue(u));
    return list;
}

QStringList nexo_upload_fixture::job_names()
{
    QStringList names;
    for (const nexo_asset_upload::upload_job& job : jobs())
        names << job.target.name;
    return names;
}

} // namespace bl::test
