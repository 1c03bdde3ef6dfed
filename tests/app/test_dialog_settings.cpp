/*
 * Drives dialog_settings through its widgets and checks what ends up in QSettings. A test seeds
 * settings and parameters, builds the dialog, which reads them, changes widgets and calls accept.
 * It then compares the boxes shown, the settingsChanged count, the dialog result and the stored
 * keys. Seeding has to come before construction, and the scripted_boxes object has to exist before
 * accept, because accept may open a modal box.
 */
#include "bl_test_main.h"
#include "scripted_boxes.h"

#include "app/dialog_settings.h"
#include "bridges/photoshop_api.h"

#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/lineedit.h"
#include "vel/ui/native_button_combobox.h"

#include <QSignalSpy>

namespace {

vel::api_proxy::ai_model_info model(const QString& name, const QString& vendor)
{
    vel::api_proxy::ai_model_info info;
    info.display_name = name;
    info.model_vendor_id = vendor;
    return info;
}

// A bridge that reports installed versions, as a machine with Photoshop would.
class installed_photoshop : public vel::photoshop_api
{
public:
    // Stands in for the real bridge so that the version list does not depend on the machine
    // running the test.
    installed_photoshop() : photoshop_api(QString(), true) {}
    QMap<QString, QString> installed_versions() const override
    {
        return {{"Photoshop 2024", "file:///A/Adobe Photoshop 2024.app/"},
                {"Photoshop 2025", "file:///A/Adobe Photoshop 2025.app/"}};
    }
    version_entry default_version() const override
    {
        return {"Photoshop 2025", "file:///A/Adobe Photoshop 2025.app/"};
    }
};

// Keeps the order of the checkboxes, so one comparison covers the grouping, the sorting and the
// labels.
QStringList names_of(const dialog_settings& dialog)
{
    QStringList names;
    for (const auto& [id, box] : dialog.model_checkboxes)
        names << id + "=" + box->text();
    return names;
}

} // namespace

class test_dialog_settings : public QObject
{
    Q_OBJECT

    QSettings settings;
    // Holds pointers to models and disabled below, so a test can fill these members after init and
    // the dialog still sees the changes.
    SettingsDialogParameters parameters;
    vel::api_proxy::model_catalogue models;
    QSet<QString> disabled;

private slots:
    // Runs before each test function and each data row. Without the clearing, keys written by one
    // row would decide what the next dialog shows. Resetting parameters also drops the photoshop
    // pointer, which may refer to a local object of the previous test.
    void init()
    {
        settings.clear();
        models.clear();
        disabled.clear();
        parameters = SettingsDialogParameters{};
        parameters.available_models = &models;
        parameters.ai_models_disabled = &disabled;
    }

    void invalid_limits_write_nothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("below") << "9";
        QTest::newRow("above") << "10001";
        QTest::newRow("empty") << "";
        // This is 2 to the power of 32 plus 10: cut to 32 bits it would read as 10 and pass as the
        // lowest valid limit.
        QTest::newRow("beyond 32 bits") << "4294967306";
        // Reading just the leading digits would give 12, which is in range; the whole text has to
        // be a number.
        QTest::newRow("text") << "12a";
    }
    void invalid_limits_write_nothing()
    {
        QFETCH(QString, typed);
        // A value other than the default of 200, so the check below can tell that the field
        // returns to the stored limit.
        settings.setValue("prompt_history_limit", 300);
        dialog_settings dialog(parameters, nullptr);
        QSignalSpy changed(&dialog, &dialog_settings::settingsChanged);
        dialog.history_limit_edit->setText(typed);
        scripted_boxes boxes({QMessageBox::Ok});
        dialog.accept();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QString("Invalid Prompt History Limit"));
        QCOMPARE(boxes.boxes[0].text, QString("Prompt History Limit must be a number between 10 and 10000."));
        QCOMPARE(dialog.history_limit_edit->text(), QString("300"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The limit was the one key seeded, so a lang key would mean that other settings were
        // saved in spite of the invalid limit.
        QVERIFY(!settings.contains("lang"));
    }

    void limits_at_the_bounds_are_stored_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("lowest") << 10;
        QTest::newRow("highest") << 10000;
    }
    void limits_at_the_bounds_are_stored()
    {
        QFETCH(int, limit);
        dialog_settings dialog(parameters, nullptr);
        QSignalSpy changed(&dialog, &dialog_settings::settingsChanged);
        dialog.history_limit_edit->setText(QString::number(limit));
        // No answers are scripted: an unexpected box would be recorded and closed instead of
        // blocking the test.
        scripted_boxes boxes;
        dialog.accept();
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(settings.value("prompt_history_limit").toInt(), limit);
    }

    void lowering_below_the_history_asks_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("stored");
        // The history holds 150 items. A limit of 100 would drop 50 of them, so the user is asked;
        // 150 drops none and is stored without a question. Closing the box without a button counts
        // as No.
        QTest::newRow("yes") << 100 << int(QMessageBox::Yes) << true << true;
        QTest::newRow("no") << 100 << int(QMessageBox::No) << true << false;
        QTest::newRow("dismissed") << 100 << int(QMessageBox::NoButton) << true << false;
        QTest::newRow("raised") << 500 << int(QMessageBox::NoButton) << false << true;
        QTest::newRow("at history size") << 150 << int(QMessageBox::NoButton) << false << true;
    }
    void lowering_below_the_history_asks()
    {
        QFETCH(int, limit);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, stored);
        parameters.prompt_history_count = 150;
        dialog_settings dialog(parameters, nullptr);
        QSignalSpy changed(&dialog, &dialog_settings::settingsChanged);
        dialog.history_limit_edit->setText(QString::number(limit));
        scripted_boxes boxes({QMessageBox::StandardButton(answer)});
        dialog.accept();
        QCOMPARE(boxes.boxes.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(boxes.boxes[0].title, QString("Delete Prompt History Items"));
            // The numbers are fixed in the text because the rows that ask share the limit 100: 150
            // - 100 = 50 items.
            QCOMPARE(boxes.boxes[0].text, QString("Reducing the prompt history limit to 100 will delete 50 history "
                                                  "items.\n\nDo you want to continue?"));
        }
        QCOMPARE(changed.count(), stored ? 1 : 0);
        // After a refusal the key is still absent, so the fallback 200 comes back, which is also
        // the default the field returns to.
        QCOMPARE(settings.value("prompt_history_limit", 200).toInt(), stored ? limit : 200);
        QCOMPARE(dialog.history_limit_edit->text(), QString::number(stored ? limit : 200));
    }

    void stored_values_are_shown_and_written_back()
    {
        // Seeds the older on/off key. The dialog shows it as "Always off", and accept writes it as
        // "never" under nexo_transfer_arrows_mode.
        settings.setValue("nexo_transfer_arrows", false);
        // Neither "size" nor "shred" below is a known value. The dialog falls back to "Name" and
        // "Delete permanently", and accept replaces the unknown deletion value with "permanently".
        settings.setValue("thumbnail_sorting", "size");
        settings.setValue("on_file_delete", "shred");
        settings.setValue("metadata_save_ai_model", false);
        settings.setValue("lang", "de");
        settings.setValue("photoshop_version", "file:///kept");
        // Declared before the dialog so that it is destroyed after it; the parameters hold just a
        // pointer.
        vel::photoshop_api linux_bridge(QString(), true);
        parameters.photoshop = &linux_bridge;
        dialog_settings dialog(parameters, nullptr);
        dialog.custom_background_color = QColor(10, 20, 30);
        QCOMPARE(dialog.transfer_arrows_combo->currentText(), QString("Always off"));
        QCOMPARE(dialog.transfer_arrows_combo->caption, QString("Always off"));
        QCOMPARE(dialog.thumbnail_sorting_combo->currentText(), QString("Name"));
        QCOMPARE(dialog.file_delete_combo->currentText(), QString("Delete permanently"));
        QCOMPARE(dialog.language_combo->currentText(), QString("Deutsch"));
        QVERIFY(dialog.save_prompt_checkbox->isChecked());
        QVERIFY(!dialog.save_model_checkbox->isChecked());
        // With this bridge the dialog has neither Photoshop widget, so both pointers are null.
        // Accept must then leave the stored version alone and must not create the full-resolution
        // key, as checked at the end.
        QVERIFY(!dialog.photoshop_version_combo);
        QVERIFY(!dialog.full_res_checkbox);
        QCOMPARE(dialog.history_limit_edit->text(), QString("200"));

        // Index 5 is the entry stored as "rating".
        dialog.thumbnail_sorting_combo->setCurrentIndex(5);
        dialog.accept();
        QCOMPARE(settings.value("nexo_transfer_arrows_mode").toString(), QString("never"));
        QCOMPARE(settings.value("thumbnail_sorting").toString(), QString("rating"));
        QCOMPARE(settings.value("on_file_delete").toString(), QString("permanently"));
        QCOMPARE(settings.value("lang").toString(), QString("de"));
        QCOMPARE(settings.value("view_background_color_custom").value<QColor>(), QColor(10, 20, 30));
        QCOMPARE(settings.value("metadata_save_ai_model").toBool(), false);
        QCOMPARE(settings.value("photoshop_version").toString(), QString("file:///kept"));
        QVERIFY(!settings.contains("photoshop_transfer_full_res"));
    }

    void transfer_arrows_mode_data()
    {
        QTest::addColumn<QVariant>("mode");
        QTest::addColumn<QVariant>("old_switch");
        QTest::addColumn<QString>("expected");
        // The new key wins over the old switch. The old switch counts when the new key is missing,
        // and a value that is not recognised, here by its case, gives "always".
        QTest::newRow("new key") << QVariant("hover") << QVariant(false) << "hover";
        QTest::newRow("old key off") << QVariant() << QVariant(false) << "never";
        QTest::newRow("nothing stored") << QVariant() << QVariant() << "always";
        QTest::newRow("wrong case") << QVariant("Never") << QVariant(true) << "always";
    }
    void transfer_arrows_mode()
    {
        QFETCH(QVariant, mode);
        QFETCH(QVariant, old_switch);
        QFETCH(QString, expected);
        // An invalid QVariant in the table means that the key is not stored at all, which differs
        // from an empty value.
        if (mode.isValid())
            settings.setValue("nexo_transfer_arrows_mode", mode);
        if (old_switch.isValid())
            settings.setValue("nexo_transfer_arrows", old_switch);
        QCOMPARE(dialog_settings::transfer_arrows_mode(), expected);
        // Reading the mode must not write it: an old switch is translated for the caller, but the
        // new key stays absent.
        QCOMPARE(settings.contains("nexo_transfer_arrows_mode"), mode.isValid());
    }

    void models_are_grouped_by_provider_and_sorted()
    {
        models.insert("g2", model("imagen", "google"));
        models.insert("g1", model("Gemini Flash", "google"));
        models.insert("b1", model("Flux Pro", "bfl"));
        models.insert("o1", model("GPT Image", "openai"));
        // A vendor the dialog has no group for: the model gets no checkbox.
        models.insert("x1", model("Other Model", "acme"));
        models.insert("s1", model("Seedream", "bytedance"));
        // Mixes a model with a checkbox (o1), one without (x1) and an id missing from the
        // catalogue (gone). The last two disappear from the set on accept.
        disabled = {"x1", "o1", "gone"};
        dialog_settings dialog(parameters, nullptr);
        QCOMPARE(names_of(dialog), (QStringList{"g1=Gemini Flash", "g2=imagen", "o1=GPT Image", "s1=Seedream",
                                                "b1=Flux Pro"}));
        // Index 2 is o1, the third name in the list above.
        QVERIFY(!dialog.model_checkboxes[2].second->isChecked());
        QVERIFY(dialog.model_checkboxes[0].second->isChecked());

        // g2 is switched off before g1, yet the stored list starts with g1, so its order does not
        // depend on the order of the clicks.
        dialog.model_checkboxes[1].second->setChecked(false);
        dialog.model_checkboxes[0].second->setChecked(false);
        dialog.accept();
        // The dialog changes the caller's set through the pointer in the parameters, besides
        // writing the settings.
        QCOMPARE(disabled, (QSet<QString>{"g1", "g2", "o1"}));
        QCOMPARE(settings.value("ai_models_disabled").toStringList(), (QStringList{"g1", "g2", "o1"}));
    }

    void photoshop_versions_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("written");
        // A stored location that is not installed selects the system default, and accept writes an
        // empty string for it. A listed location is kept as it is.
        QTest::newRow("unknown location") << "file:///gone.app/" << "System Default (Photoshop 2025)" << "";
        QTest::newRow("listed") << "file:///A/Adobe Photoshop 2024.app/" << "Photoshop 2024"
                                << "file:///A/Adobe Photoshop 2024.app/";
    }
    void photoshop_versions()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, written);
        settings.setValue("photoshop_version", stored);
        settings.setValue("photoshop_transfer_full_res", false);
        installed_photoshop bridge;
        parameters.photoshop = &bridge;
        dialog_settings dialog(parameters, nullptr);
        QVERIFY(dialog.photoshop_version_combo);
        // The system default plus the two versions of the bridge.
        QCOMPARE(dialog.photoshop_version_combo->count(), 3);
        QCOMPARE(dialog.photoshop_version_combo->currentText(), shown);
        QVERIFY(!dialog.full_res_checkbox->isChecked());
        dialog.full_res_checkbox->setChecked(true);
        dialog.accept();
        QCOMPARE(settings.value("photoshop_version").toString(), written);
        QCOMPARE(settings.value("photoshop_transfer_full_res").toBool(), true);
    }

    void closing_writes_nothing()
    {
        dialog_settings dialog(parameters, nullptr);
        QSignalSpy changed(&dialog, &dialog_settings::settingsChanged);
        dialog.show();
        dialog.close();
        QCOMPARE(changed.count(), 0);
        // The store was empty before, so this also shows that building the dialog writes no
        // defaults.
        QVERIFY(settings.allKeys().isEmpty());
    }
};

BL_TEST_MAIN(test_dialog_settings)
#include "test_dialog_settings.moc"
