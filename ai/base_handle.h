#pragma once

#include "api_error.h"
#include "token_info.h"

#include <QObject>
#include <QString>

namespace vel::api_proxy {

// One relay request as its caller sees it. Subclasses declare their own
// finished(handle*) signal and emit it through emit_finished, exactly once.
class base_handle : public QObject {
    Q_OBJECT

public:
    explicit base_handle(QObject* parent = nullptr);

    bool finished_emitted = false;
    bool cancelled = false;
    bool success = true;
    ApiError error = no_error;
    QString error_text;
    token_info token_counts;

    // The request runs on; its reply then only deletes the handle.
    void cancel();

    // Records the failure and delivers finished at once.
    virtual void mark_error(ApiError code, const QString& text);
    virtual void emit_finished() = 0;

    // Whether the subclass's finished signal has a receiver.
    bool has_finished_receiver() const;

protected:
    // True, and marks the handle finished, when finished may be emitted now.
    bool begin_finish();
};

} // namespace vel::api_proxy
