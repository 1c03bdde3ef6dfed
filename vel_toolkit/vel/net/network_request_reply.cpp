/*
 * Forwards the handle's operations to its request context; destroying the handle releases that
 * context, and a null context turns these calls into no-ops.
 */
#include "network_request_reply.h"

#include "network_request_context.h"

namespace vel::network_request {

Reply::Reply(RequestContext* request_context) : context(request_context) {}

Reply::~Reply()
{
    if (context)
        context->release();
}

void Reply::disable_retry_limit()
{
    if (context)
        context->retries = -1;
}

void Reply::abort()
{
    if (context)
        context->cancel();
}

} // namespace vel::network_request
