/*
 * Sets up one demo account in a fake account service and carries its tokens across a restart.
 * state() saves the issued tokens together with the current one, and restore() puts them back only
 * after readable() has found the current token among them under the demo email.
 */
#include "demo_account.h"

demo_account::demo_account()
{
    service_.server().keep_running();
    service_.server().set_recording(false);
    token_ = service_.add_account({account_id(), email(), QStringLiteral("Demo"), QStringLiteral("User"), password()});
}

bool demo_account::accepts(const QString& token, const QString& id) const
{
    return id == account_id() && service_.issued_tokens().value(token) == email();
}

QJsonObject demo_account::state() const
{
    QJsonObject tokens;
    const auto issued = service_.issued_tokens();
    for (auto it = issued.begin(); it != issued.end(); ++it)
        tokens.insert(it.key(), it.value());
    return {{"tokens", tokens}, {"token", token_}};
}

bool demo_account::readable(const QJsonObject& state)
{
    return state.value("tokens").toObject().value(state.value("token").toString()).toString() == email();
}

bool demo_account::restore(const QJsonObject& state)
{
    if (!readable(state))
        return false;
    const QJsonObject tokens = state.value("tokens").toObject();
    const QString token = state.value("token").toString();
    // The constructor has already obtained a token, so the service is emptied first; the saved set
    // replaces that token instead of joining it.
    service_.revoke_tokens();
    for (auto it = tokens.begin(); it != tokens.end(); ++it)
        service_.accept_token(it.key(), it.value().toString());
    token_ = token;
    return true;
}
