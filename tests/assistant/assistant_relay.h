#pragma once

#include "model_relay_fixture.h"

#include <QJsonObject>
#include <QStringList>

class QDialog;

// The relay client against the fake relay with two text models,
// "txt-writer" and "txt-editor", each answering "A fox." by default.
struct assistant_relay : bl::test::model_relay_fixture
{
    assistant_relay();

    // The next answer of a model: delayed, or a relay error.
    void answerLater(const QString& model, const QString& text, int delayMs);
    void failNext(const QString& model, int messageId, const QString& text);
    // The prompts that reached a model, in order.
    QStringList promptsTo(const QString& model) const;
};

// Boxes the code under test ran through the modal hook: "title|text", each
// answered with its default (closed).
struct recorded_boxes
{
    recorded_boxes();
    ~recorded_boxes();
    QStringList shown;
};
