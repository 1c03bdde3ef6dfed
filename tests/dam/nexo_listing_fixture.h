#pragma once

#include "fake_dam.h"
#include "nexo_store_fixture.h"

#include <QList>
#include <QVariantList>

namespace bl::test {

// A store over a fake DAM with connection "a1" of "archive", recording what it publishes.
struct listing_fixture : nexo_store_fixture
{
    fake_dam dam;
    // browse_result as {folder count, asset count, append, listing complete}.
    QList<QVariantList> results;
    QList<int> states;

    listing_fixture();
    // Restores with the root folder open.
    void open();
    QList<recorded_request> reads() const { return nexo->requests_to("/assets/folder/*"); }
};

} // namespace bl::test
