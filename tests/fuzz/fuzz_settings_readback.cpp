// What the program keeps between runs, read back: the first byte picks the
// entry (the DAM browser's browse state, recent folders, recent searches, the
// connector session, the Quick Start installed record, the visualizer's
// session), the rest is what lies stored. Whatever was read, saving it and
// reading again gives the same, a second Quick Start install from the same
// bundle changes nothing, and the visualizer's sliders stay within their range.
#include "fuzz_support.h"

#include "prompts/QuickStartImport.h"
#include "assistant/VisualizerWidget.h"
#include "connector/nexo_memory_credential_store.h"
#include "connector/nexo_process_credential_store.h"
#include "connector/nexo_session_state.h"
#include "dam/nexo_store_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QSettings>

#include <optional>

namespace {

const QString key = QStringLiteral("fuzz/entry");

// Saving what was read and reading again must give the same stored text.
template <class Load, class Save> void check_round_trip(const QByteArray& stored, Load load, Save save)
{
    QSettings settings;
    settings.setValue(key, QString::fromUtf8(stored));
    save(settings, load(settings));
    const QString once = settings.value(key).toString();
    save(settings, load(settings));
    BL_FUZZ_CHECK(settings.value(key).toString() == once, once);
}

// The session state comes back through a continuation; the memory store answers on a later turn.
QVariantMap load_session_now(const QSettings& settings)
{
    QObject context;
    std::optional<QVariantMap> loaded;
    vel::nexo::load_session_state(settings, key, &context, [&loaded](QVariantMap m) { loaded = std::move(m); });
    while (!loaded)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return *loaded;
}

QString tree_of(const QString& root)
{
    QStringList lines;
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        lines.append(QDir(root).relativeFilePath(path) + " " + QString::number(qHash(file.readAll())));
    }
    lines.sort();
    return lines.join('\n');
}

void check_quick_start_install(const QByteArray& record)
{
    const QString folder = bl::fuzz::fresh_folder();
    const QString bundle = folder + "/bundle", installed = folder + "/installed";
    QDir().mkpath(bundle + "/Portraits");
    QDir().mkpath(installed);
    bl::fuzz::write_file(
        bundle + "/Portraits", "studio.json",
        R"({"formatVersion":"2.8","uuid":"{6f1c2a3e-0000-4000-8000-000000000001}","name":"Studio",)"
        R"("text":"Soft light","category":"Portraits"})");
    bl::fuzz::write_file(installed, vel::kQuickStartInstalledRecordName, record);
    vel::extractQuickStartPromptsFromDirectory(bundle, installed);
    const QString after_first = tree_of(installed);
    vel::QuickStartExtractStats stats;
    vel::extractQuickStartPromptsFromDirectory(bundle, installed, &stats);
    BL_FUZZ_CHECK(tree_of(installed) == after_first, after_first);
    BL_FUZZ_CHECK(stats.filesCopied == 0, QString::number(stats.filesCopied));
}

// The visualizer's session: the two sliders and the example it showed, the
// input's NUL-separated parts. A second start shows what the first kept.
void check_visualizer_session(const QByteArray& stored)
{
    const QList<QByteArray> parts = stored.split('\0');
    QSettings settings;
    settings.setValue("visualizer_subject_weight", QString::fromUtf8(parts.value(0)));
    settings.setValue("visualizer_randomness", QString::fromUtf8(parts.value(1)));
    settings.setValue("visualizer_last_current_id", QString::fromUtf8(parts.value(2)));
    QString first_id;
    float first_weight = 0, first_randomness = 0;
    for (int start = 0; start < 2; ++start) {
        VisualizerWidget widget(nullptr);
        widget.show();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        const float weight = widget.subjectWeight(), randomness = widget.randomness();
        BL_FUZZ_CHECK(weight >= 0 && weight <= 1 && randomness >= 0 && randomness <= 1,
                      QStringLiteral("%1, %2").arg(weight).arg(randomness));
        if (start == 0) {
            first_id = widget.currentId();
            first_weight = weight;
            first_randomness = randomness;
            continue;
        }
        BL_FUZZ_CHECK(widget.currentId() == first_id, widget.currentId());
        BL_FUZZ_CHECK(qAbs(weight - first_weight) < 0.011f && qAbs(randomness - first_randomness) < 0.011f,
                      QStringLiteral("%1, %2").arg(weight).arg(randomness));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init_gui();
    static const bool memory_store = [] {
        vel::nexo::set_process_credential_store(std::make_unique<vel::nexo::memory_credential_store>());
        return true;
    }();
    Q_UNUSED(memory_store);
    if (size < 1)
        return 0;
    const QByteArray stored = bl::fuzz::bytes_of(data + 1, size - 1);
    namespace state = nexo_store_state;
    switch (data[0] % 6) {
    case 0:
        check_round_trip(
            stored,
            [](const QSettings& s) {
                bool stale = false;
                return state::load_browse_state(s, key, stale).value_or(state::browse_state{});
            },
            [](QSettings& s, const state::browse_state& b) { state::save_browse_state(s, key, b); });
        break;
    case 1:
        check_round_trip(
            stored,
            [](const QSettings& s) {
                bool stale = false;
                return state::load_recent_folders(s, key, stale);
            },
            [](QSettings& s, const QList<state::recent_folder>& f) {
                state::save_recent_folders(s, key, f);
            });
        break;
    case 2:
        check_round_trip(
            stored, [](const QSettings& s) { return state::load_recent_searches(s, key); },
            [](QSettings& s, const QHash<QString, QStringList>& h) {
                state::save_recent_searches(s, key, h);
            });
        break;
    case 3:
        check_round_trip(
            stored, [](const QSettings& s) { return load_session_now(s); },
            [](QSettings& s, const QVariantMap& m) { vel::nexo::save_session_state(s, key, m); });
        break;
    case 4:
        check_quick_start_install(stored);
        break;
    default:
        check_visualizer_session(stored);
        break;
    }
    return 0;
}
