#pragma once

#include "fake_account_service.h"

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

private:
    bl::test::fake_account_service service_;
    QString token_;
};
