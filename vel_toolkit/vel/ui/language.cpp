/*
 * Chooses the interface language code and maps locales to codes through one table.
 * get_language_suffix only gathers the stored setting and the system locale;
 * choose_language_suffix decides from what it is given, without reading settings itself.
 */
#include "language.h"

#include <QMap>
#include <QSettings>

namespace vel {

namespace {
const QMap<QLocale::Language, QString> language_codes{
    {QLocale::English, QStringLiteral("en")},
    {QLocale::French, QStringLiteral("fr")},
    {QLocale::German, QStringLiteral("de")},
    {QLocale::Korean, QStringLiteral("kr")},
};
} // namespace

const QList<QLocale> supported_languages{QLocale(QLocale::German), QLocale(QLocale::English)};

QString get_lang_value_for_locale(const QLocale& locale)
{
    return language_codes.value(locale.language());
}

QString get_language_suffix(const QString& key)
{
    return choose_language_suffix(QSettings().value(key).toString(), QLocale::system());
}

QString choose_language_suffix(const QString& stored, const QLocale& system_locale)
{
    // Returned unchecked, even when the table has no such code.
    if (!stored.isEmpty())
        return stored;
    const QLocale::Language system = system_locale.language();
    const bool supported = std::any_of(supported_languages.begin(), supported_languages.end(),
                                       [system](const QLocale& l) { return l.language() == system; });
    // Having a code is not enough: a French system has "fr" in the table but is not among the
    // supported languages, so it gets "en".
    if (supported && language_codes.contains(system))
        return language_codes.value(system);
    return language_codes.value(QLocale::English);
}

QString replace_ctrl_on_mac(QString text)
{
    text.replace(QStringLiteral("StXrg"), QStringLiteral("Ctrl"));
    text.replace(QStringLiteral("CtXrl"), QStringLiteral("Ctrl"));
    return text;
}

} // namespace vel
