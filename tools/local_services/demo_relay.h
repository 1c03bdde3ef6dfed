#pragma once

#include "fake_relay.h"

#include <QImage>
#include <QJsonObject>
#include <QString>

// The relay of the local demo: an image model whose pictures are drawn from the prompt, and a text
// model that writes the prompt back more vividly.
class demo_relay
{
public:
    demo_relay();

    QString base_url() const { return relay.base_url(); }
    bl::test::fake_relay& service() { return relay; }

    static QJsonObject catalogue();
    // A picture that shows the prompt, so a user sees which request it answers.
    static QImage picture_for(const QString& prompt, int width, int height);

private:
    QJsonObject paid(const QJsonObject& data);

    bl::test::fake_relay relay{QStringLiteral("/relay")};
};
