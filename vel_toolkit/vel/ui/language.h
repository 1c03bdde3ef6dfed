#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QLocale>
#include <QString>

class QWidget;

namespace vel {

// Locales the user interface is translated into, German first.
extern const QList<QLocale> supported_languages;

// The language code of a locale ("en", "fr", "de", "kr"), or "".
QString get_lang_value_for_locale(const QLocale& locale);

// The stored key of the interface language setting.
inline constexpr QLatin1StringView language_setting{"lang"};

// The interface language: the setting under key when set, else the system's
// language when supported, else "en".
QString get_language_suffix(const QString& key);
// The same choice for a given stored value and system locale.
QString choose_language_suffix(const QString& stored, const QLocale& system);

// Asks to quit when the language differs from previous; true when the user chose to quit.
bool ask_for_application_restart_if_language_changed(QWidget* parent, const QString& previous);

// Shortcut texts: "Ctrl" stays "Ctrl" on this platform; only the escaped
// spellings "CtXrl" and "StXrg" are turned into "Ctrl".
QString replace_ctrl_on_mac(QString text);

} // namespace vel
