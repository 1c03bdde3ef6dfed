/*
 * Rewrites the user's prompt in place, turning tags into words and picture labels, and appends
 * fixed sentences. Tag reading goes through one pattern and one number check, so replacing tags
 * and detecting them agree on what a tag is. The appending functions share the rule that a
 * sentence follows a full stop.
 */
#include "request_prompt.h"

#include <QRegularExpression>

namespace request_prompt {

namespace {

constexpr int max_tag_number = 12;

const QRegularExpression& tag_pattern()
{
    // The digits are taken greedily, so "@ref123" is read as 123 and refused, not as slot 12
    // followed by a 3.
    static const QRegularExpression re(QStringLiteral("@(?:reference|ref)(\\d+)"));
    return re;
}

// The tag's number when it is one of 1..12 written plainly, else 0.
int tag_number(const QString& digits)
{
    // Comparing with the number written back refuses leading zeros: "03" parses as 3 but is not
    // "3". Overflow clears ok.
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok || n < 1 || n > max_tag_number || digits != QString::number(n))
        return 0;
    return n;
}

// Needs a count of at least 1. For 3 it lists "Image 1", "Image 2" and "Image 3".
void append_label_instruction(QString& prompt, int image_count)
{
    prompt += QStringLiteral(" Important: Remove the text labels ") + image_label(1);
    for (int i = 2; i <= image_count; ++i)
        prompt += (i == image_count ? QStringLiteral(" and ") : QStringLiteral(", ")) + image_label(i);
    prompt += QStringLiteral(" in the upper-left corner of the image. ");
}

} // namespace

QString image_label(int number)
{
    return QStringLiteral("\"Image %1\"").arg(number);
}

void replace_refs_with_names_in_prompt(QString& prompt, int image_count, bool labels,
                                       const QList<int>& sent_slots)
{
    if (labels) {
        if (!prompt.endsWith('.'))
            prompt += '.';
        if (image_count > 0)
            append_label_instruction(prompt, image_count);
        // Must run before "@main" is replaced below, or the tag would no longer be found.
        if (prompt.contains(QStringLiteral("@main")))
            prompt += QStringLiteral(" The main image is the image without any identifier.");
    }
    prompt.replace(QStringLiteral("@main"), QStringLiteral("the main image"));
    prompt.replace(QStringLiteral("@annotations"), QStringLiteral("the annotated version of the main image"));

    // Built separately because the match positions refer to the unchanged prompt.
    QString out;
    qsizetype copied = 0;
    auto it = tag_pattern().globalMatch(prompt);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int slot = tag_number(m.captured(1));
        // With sent slots 1 and 3, "@ref3" is at index 1 and becomes label 2; a slot not sent
        // gives -1 + 1 = 0.
        const int label = slot > 0 ? int(sent_slots.indexOf(slot)) + 1 : 0;
        // copied stays put, so the skipped tag is carried over with the next piece of text.
        if (label < 1)
            continue;
        out += QStringView(prompt).mid(copied, m.capturedStart() - copied);
        out += ' ' + image_label(label) + ' ';
        copied = m.capturedEnd();
    }
    out += QStringView(prompt).mid(copied);
    prompt = out;
}

bool mentions_reference_tag(const QString& prompt)
{
    auto it = tag_pattern().globalMatch(prompt);
    while (it.hasNext()) {
        if (tag_number(it.next().captured(1)) > 0)
            return true;
    }
    return false;
}

void append_sentence(QString& prompt, const QString& sentence)
{
    if (!prompt.endsWith('.'))
        prompt += '.';
    prompt += sentence;
}

void append_padding_sentence(QString& prompt)
{
    // The sentence brings its own leading space, as append_sentence adds none.
    append_sentence(prompt,
                    QStringLiteral(" Avoid dark grey noisy backgrounds or borders in the output image."));
}

void append_annotation_sentence(QString& prompt)
{
    append_sentence(prompt,
                    QStringLiteral(" Consider my annotations in the image. The annotated version of the main "
                                   "image is provided for guidance only. Do not display any annotations in "
                                   "the result image."));
}

void append_system_prompt(QString& prompt, const QString& system_prompt)
{
    const QString text = system_prompt.trimmed();
    if (text.isEmpty())
        return;
    if (!prompt.isEmpty())
        prompt += QStringLiteral("\n\n");
    prompt += text;
}

} // namespace request_prompt
