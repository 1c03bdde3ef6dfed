/*
 * Scripts the fake relay for the prompt assistant's tests. The constructor turns one text model of
 * the catalogue into two and loads the result; the other methods set what a model's proxy path
 * answers or read back the prompts it was sent. The box recorder occupies the process-wide message
 * box hook for as long as it lives.
 */
#include "assistant_relay.h"

#include "vel/ui/message_box.h"

#include <QJsonArray>
#include <QMessageBox>

using bl::test::fake_relay;

assistant_relay::assistant_relay()
{
    QJsonArray models = this->models.catalogue.value("models").toArray();
    // Walks a copy, because the loop appends to the array it reads from.
    for (const QJsonValue& m : QJsonArray(models)) {
        if (m.toObject().value("id").toString() == "txt-writer") {
            QJsonObject editor = m.toObject();
            editor.insert("id", "txt-editor");
            models.append(editor);
        }
    }
    // toArray() gave a detached copy, so the longer list has to be put back before
    // load_catalogue().
    this->models.catalogue.insert("models", models);
    this->models.serve_text_model("txt-writer", {"A fox."});
    this->models.serve_text_model("txt-editor", {"A fox."});
    load_catalogue();
}

void assistant_relay::answerLater(const QString& model, const QString& text, int delayMs)
{
    relay.script("proxy/" + model,
                 {fake_relay::ok({{"token_used", 1}, {"token_limit", 9}, {"data", QJsonObject{{"texts", QJsonArray{text}}}}})
                      .with_delay(delayMs)});
}

void assistant_relay::failNext(const QString& model, int messageId, const QString& text)
{
    relay.script("proxy/" + model, {fake_relay::service_error(messageId, text)});
}

QStringList assistant_relay::promptsTo(const QString& model) const
{
    QStringList prompts;
    for (const QJsonObject& body : bodies_to(model))
        prompts << body.value("prompt").toString();
    return prompts;
}

recorded_boxes::recorded_boxes()
{
    vel::message_box::scripted_answer = [this](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            shown << box->windowTitle() + "|" + box->text();
    };
}

recorded_boxes::~recorded_boxes()
{
    // The hook captured this object, so it must not outlive it.
    vel::message_box::scripted_answer = nullptr;
}
