/*
 * Routes four URL schemes from QDesktopServices to open() while the object lives, so that requests
 * are recorded there, and removes the handlers on destruction.
 */
#include "url_catcher.h"

#include <QDesktopServices>

namespace bl::test {

namespace {
const char* const schemes[] = {"http", "https", "file", "ftp"};
}

url_catcher::url_catcher()
{
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

url_catcher::~url_catcher()
{
    for (const char* scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void url_catcher::open(const QUrl& url)
{
    opened.append(url);
}

} // namespace bl::test
