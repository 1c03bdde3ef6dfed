/*
 * Checks the exact texts that prompt rewriting and reference picture checks produce, comparing
 * whole strings so that a changed space or full stop fails. QtTest runs a slot once per row of the
 * table built by its "_data" partner, and QFETCH reads a column by the name and type given there.
 * The rewriting functions change the passed string in place, while the picture checks return a
 * message that is empty when the picture passes. The rows share no state, so they can be reordered
 * or extended freely.
 */
#include "bl_test_main.h"

#include "app/reference_image_checks.h"
#include "app/request_prompt.h"

using IntList = QList<int>;
using vel::api_proxy::ai_model_info;

// QtTest keeps row values in a QVariant, so a struct needs this declaration before it can be the
// type of a column.
Q_DECLARE_METATYPE(ai_model_info)

namespace {

// Starts with a space because it follows the full stop that ends the prompt. It fits one label
// only; two or more are listed in the sentence, so those rows spell it out.
const QString instruction1 =
    " Important: Remove the text labels \"Image 1\" in the upper-left corner of the image. ";

// A minimum of 0 or an empty optional means that the model names no limit of that kind.
ai_model_info limits(int min_w, int min_h, std::optional<float> min_ratio, std::optional<float> max_ratio)
{
    ai_model_info m;
    m.input_width_min = min_w;
    m.input_height_min = min_h;
    m.aspect_ratio_min = min_ratio;
    m.aspect_ratio_max = max_ratio;
    return m;
}

} // namespace

class test_request_prompt : public QObject
{
    Q_OBJECT

private slots:
    void rewriting_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<IntList>("sent");
        QTest::addColumn<QString>("expected");

        // "." and the instruction come first, the tag is replaced afterwards
        QTest::newRow("tag at the end")
            << "A cat like @ref1" << 1 << true << IntList{1} << "A cat like  \"Image 1\" ." + instruction1;
        // The replacement carries its own space on both sides, so a tag between spaces ends up
        // with two on each side. This prompt already ends in a full stop, so none is added.
        QTest::newRow("short and long tag") << "@ref1 and @reference2." << 2 << true << IntList{1, 2}
                                            << " \"Image 1\"  and  \"Image 2\" . Important: Remove the text "
                                               "labels \"Image 1\" and \"Image 2\" in "
                                               "the upper-left corner of the image. ";
        // No tag is needed for the removal sentence: the labels switch and the count of 3 bring it
        // in. Commas separate the names, with "and" before the last.
        QTest::newRow("three labels listed") << "x." << 3 << true << IntList{1, 2, 3}
                                             << "x. Important: Remove the text labels \"Image 1\", \"Image "
                                                "2\" and \"Image 3\" in the upper-left "
                                                "corner of the image. ";
        // The number is read to its end, otherwise @ref10 would become "Image 1" followed by 0. A
        // leading zero, as in @ref01, is no valid number and stays as typed.
        QTest::newRow("10 to 12 whole, 0 and 13 stay")
            << "@ref10 @ref11 @reference12 @ref0 @ref13 @ref01" << 12 << false
            << IntList{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
            << " \"Image 10\"   \"Image 11\"   \"Image 12\"  @ref0 @ref13 @ref01";
        // With a count of 0 there are no labels to remove, so the closing sentence explains the
        // main image instead. It is added for the labels switch, as the next row without it shows.
        QTest::newRow("main with labels")
            << "@main in front" << 0 << true << IntList{}
            << "the main image in front. The main image is the image without any identifier.";
        QTest::newRow("main without labels")
            << "@main in front" << 0 << false << IntList{} << "the main image in front";
        QTest::newRow("annotations") << "see @annotations" << 0 << false << IntList{}
                                     << "see the annotated version of the main image";
        QTest::newRow("no labels, no tags: unchanged") << "A dog" << 0 << false << IntList{} << "A dog";
        // slot 2 sends nothing: slot 3's picture is the second one sent
        QTest::newRow("tag names its slot's label")
            << "@ref1 @ref3 @ref2" << 2 << false << IntList{1, 3} << " \"Image 1\"   \"Image 2\"  @ref2";
    }
    void rewriting()
    {
        QFETCH(QString, prompt);
        QFETCH(int, count);
        QFETCH(bool, labels);
        QFETCH(IntList, sent);
        QFETCH(QString, expected);
        // Works on the fetched copy, so the row's own data stays as it was.
        request_prompt::replace_refs_with_names_in_prompt(prompt, count, labels, sent);
        QCOMPARE(prompt, expected);
    }

    void reference_tag_switches_labels_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("mentions");
        QTest::newRow("ref2") << "with @ref2 here" << true;
        QTest::newRow("reference12") << "@reference12" << true;
        QTest::newRow("ref13") << "only @ref13" << false;
        QTest::newRow("ref0") << "@ref0" << false;
        // Must not match as @ref12 with a 3 behind it. The accepted numbers end at 12, as the
        // @ref13 row shows.
        QTest::newRow("ref123") << "@ref123" << false;
        QTest::newRow("main only") << "@main" << false;
    }
    void reference_tag_switches_labels()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, mentions);
        QCOMPARE(request_prompt::mentions_reference_tag(prompt), mentions);
    }

    // The order of calls matters: the first sentence closes "A house" with a full stop, and the
    // second finds one already there and adds no other.
    void sentences()
    {
        QString p = "A house";
        request_prompt::append_annotation_sentence(p);
        request_prompt::append_padding_sentence(p);
        QCOMPARE(
            p,
            "A house. Consider my annotations in the image. The annotated version of the main image is "
            "provided for guidance only. Do not display any annotations in the result image. Avoid dark grey "
            "noisy backgrounds or borders in the output image.");
        // The assignment resets p and yields it as the argument, so each of these calls starts
        // from a fresh prompt. The system prompt is trimmed and set off by a blank line.
        request_prompt::append_system_prompt(p = "A house.", "  Be brief.\n ");
        QCOMPARE(p, "A house.\n\nBe brief.");
        // Only white space is left out whole, without leaving a blank line at the end.
        request_prompt::append_system_prompt(p = "A house.", " \n ");
        QCOMPARE(p, "A house.");
        // An empty prompt gets no separator in front.
        request_prompt::append_system_prompt(p = QString(), "Be brief.");
        QCOMPARE(p, "Be brief.");
    }

    void check_texts_data()
    {
        QTest::addColumn<ai_model_info>("model");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const ai_model_info plain = limits(0, 0, {}, {});
        QTest::newRow("16 when none named") << plain << QSize(15, 400) << "Reference image 1"
                                            << "Reference image 1 size is too small. Minimum size is 16x16 "
                                               "pixels, but Reference image 1 is 15x400 "
                                               "pixels.";
        QTest::newRow("16x16 passes") << plain << QSize(16, 16) << "Main image"
                                      << "";
        // The width of 600 passes and the height of 500 does not: one short side is enough. An
        // empty name reads as "Image".
        QTest::newRow("model minimum, no name")
            << limits(512, 512, {}, {}) << QSize(600, 500) << ""
            << "Image size is too small. Minimum size is 512x512 pixels, but Image is 600x500 pixels.";
        QTest::newRow("maximum ratio") << limits(0, 0, {}, 4.0f) << QSize(1000, 200) << "Main image"
                                       << "Main image aspect ratio is too large. Maximum aspect ratio is "
                                          "4.00:1, but Main image aspect ratio is "
                                          "5.00:1.";
        QTest::newRow("minimum ratio") << limits(0, 0, 0.25f, {}) << QSize(100, 1000) << "Reference image 2"
                                       << "Reference image 2 aspect ratio is too small. Minimum aspect ratio "
                                          "is 0.25:1, but Reference image 2 "
                                          "aspect ratio is 0.10:1.";
        // 1000 x 20 is 50:1, which would break a maximum that was set; a stored 0 must act like an
        // empty optional.
        QTest::newRow("limit 0 counts as none") << limits(0, 0, 0.0f, 0.0f) << QSize(1000, 20) << "Main image"
                                                << "";
    }
    void check_texts()
    {
        QFETCH(ai_model_info, model);
        QFETCH(QSize, size);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The size message wins: the ratio is looked at when the size passes. The ratio rows
        // therefore use sides of at least 16.
        QString got = reference_image_checks::check_minimum_size(model, size.width(), size.height(), name);
        if (got.isEmpty())
            got = reference_image_checks::check_aspect_ratio_limits(model, size.width(), size.height(), name);
        QCOMPARE(got, expected);
    }
};

BL_TEST_GUILESS_MAIN(test_request_prompt)
#include "test_request_prompt.moc"
