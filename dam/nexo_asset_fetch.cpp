#include "nexo_asset_fetch.h"

#include "main_view_clock.h"
#include "nexo_client.h"
#include "nexo_file_bar.h"
#include "nexo_store.h"

nexo_asset_fetch::nexo_asset_fetch(vel::nexo::client* c, nexo_store* s, QObject* parent)
    : QObject(parent), client(c), store(s)
{
}

nexo_asset_fetch::~nexo_asset_fetch() = default;

void nexo_asset_fetch::set_main_view_clock(main_view_clock* c)
{
    clock = c;
}

void nexo_asset_fetch::set_bar(nexo_file_bar* b)
{
    bar = b;
}
