/*
 * Passes an arrived answer on for saving; the cancel flag is read once, so a cancel after that
 * test comes too late.
 */
#include "job_ai_processing.h"

#include "window_generation.h"

void job_ai_processing::completed(window_generation& generation, vel::api_proxy::handle* handle,
                                  const ai_request_data& request)
{
    if (cancelled.load())
        return;
    generation.save_ai_result(*this, *handle, request);
}
