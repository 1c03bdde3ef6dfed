#pragma once

#include "fake_relay.h"
#include "fake_relay_visualizer.h"

#include <QImage>
#include <QJsonObject>
#include <QString>

// The relay of the local demo: an image model whose pictures are drawn from the prompt, a text
// model that writes the prompt back more vividly, and the visualizer's ideas in two categories.
class demo_relay
{
public:
    demo_relay();

    QString base_url() const { return relay.base_url(); }
    bl::test::fake_relay& service() { return relay; }

    static QJsonObject catalogue();
    // The account's token use, and the same back after a restart (false for a foreign state).
    QJsonObject state() const;
    bool restore(const QJsonObject& state);
    static bool readable(const QJsonObject& state);
    // A prompt file's JSON with one reference picture, as a visualizer idea may deliver it.
    static QString prompt_file_json(const QString& prompt);
    // A picture that shows the prompt, so a user sees which request it answers.
    static QImage picture_for(const QString& prompt, int width, int height);

private:
    // Charges the cost and wraps the data as the relay answers a paid request.
    QJsonObject paid(int cost, const QJsonObject& data);
    void add_ideas();

    bl::test::fake_relay relay{QStringLiteral("/relay")};
    bl::test::fake_relay_visualizer visualizer{relay};
};
