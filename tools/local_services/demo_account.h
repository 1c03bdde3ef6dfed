#pragma once

#include "fake_account_service.h"

#include <QJsonObject>
#include <QString>

// The account service of the local demo with its one demo account.
class demo_account
{
public:
    demo_account();

    QString base_url() const { return service_.base_url(); }
    bl::test::fake_account_service& service() { return service_; }
    // A token the service accepts for the demo account, and the account's id.
    const QString& token() const { return token_; }
    static QString account_id() { return QStringLiteral("demo-1"); }
    static QString email() { return QStringLiteral("demo@brightloom.example"); }
    static QString password() { return QStringLiteral("demo"); }
    // True for a pair of credentials of the demo account that the service handed out.
    bool accepts(const QString& token, const QString& account_id) const;

    // The tokens handed out, and the same back after a restart (false for a foreign state).
    QJsonObject state() const;
    bool restore(const QJsonObject& state);
    static bool readable(const QJsonObject& state);

private:
    bl::test::fake_account_service service_;
    QString token_;
};
