#pragma once

#include <QList>
#include <QString>

// The text of one AI request: reference tags rewritten into plain words and
// the fixed sentences the request flow adds.
namespace request_prompt {

// With labels: "." at the end, the instruction to remove the labels of
// image_count pictures and, when the prompt names "@main", the sentence about
// the main image. Then "@main" and "@annotations" become words and each tag of
// slots 1 to 12 ("@ref3", "@reference3") becomes the label of its picture.
// sent_slots lists the slot numbers of the pictures sent, in label order, so a
// tag names its own picture even when a slot before it sends nothing; a tag of
// a slot that sends nothing stays as written.
void replace_refs_with_names_in_prompt(QString& prompt, int image_count, bool labels,
                                       const QList<int>& sent_slots);

// True when the prompt holds a whole tag "@ref%1" or "@reference%1" for 1 to 12.
bool mentions_reference_tag(const QString& prompt);

// The prompt made to end with "." and the sentence appended.
void append_sentence(QString& prompt, const QString& sentence);
void append_padding_sentence(QString& prompt);    // a reference picture was padded
void append_annotation_sentence(QString& prompt); // the annotated image is sent first

// The trimmed system prompt after one blank line; a blank one adds nothing.
void append_system_prompt(QString& prompt, const QString& system_prompt);

// "\"Image %1\"".
QString image_label(int number);

} // namespace request_prompt
