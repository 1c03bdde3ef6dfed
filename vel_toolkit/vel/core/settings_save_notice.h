#pragma once

#include <QString>

#include <functional>

class QSettings;

namespace vel::settings_save_notice {

// Shows the user a notice (the main window shows a box). Without one, failures
// are only logged.
using presenter = std::function<void(const QString& title, const QString& text)>;
void set_presenter(presenter show);

// Writes the settings' pending changes out; when that fails, reports it with
// the file and why. True when they are saved.
bool sync(QSettings& settings);

// Every report is logged; the user is told the first time of each kind in a
// run, so one full disk gives one notice, not one per save.
void report_settings_failure(const QString& file, const QString& reason);
void report_credential_failure(const QString& reason);

// Tests: forget what was told.
void reset();

} // namespace vel::settings_save_notice
