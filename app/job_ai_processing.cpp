#include "job_ai_processing.h"

#include "main_window.h"

void job_ai_processing::completed(MainWindow* window, vel::api_proxy::handle* handle, const ai_request_data& request)
{
    if (cancelled.load())
        return;
    window->save_ai_result(*this, *handle, request);
}
