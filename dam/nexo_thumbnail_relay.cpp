/*
 * Gives all callers one relay; static initialisation is thread-safe, so first calls may race.
 */
#include "nexo_thumbnail_relay.h"

nexo_thumbnail_relay* nexo_thumbnail_relay::instance()
{
    static nexo_thumbnail_relay* relay = new nexo_thumbnail_relay;
    return relay;
}
