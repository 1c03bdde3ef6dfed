// The model and aspect ratio editors of the active variant tab.
#include "DialogEditPrompt.h"

#include "PromptBox.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace {

// Draws the ratio's outline over an entry once the entry has painted itself.
class RatioIconPainter : public QObject
{
public:
    // The entry being watched is passed as parent, so the filter is deleted together with it.
    RatioIconPainter(int w, int h, QObject* parent) : QObject(parent), m_w(w), m_h(h) {}

protected:
    // Only paint events of widgets are taken over; the rest pass on untouched. Returning true
    // after a paint stops Qt from delivering the same event again, which would let the entry paint
    // over the outline.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || event->type() != QEvent::Paint)
            return false;
        // Calling the handler directly avoids a second pass through this filter. event() is
        // protected in QWidget but public in QObject, hence the cast.
        static_cast<QObject*>(widget)->event(event);
        const int longer = qMax(m_w, m_h);
        // The longer side gets 12 pixels and the other is scaled and rounded down: 16 by 9 gives
        // 12 by 6 (from 6.75), 9 by 16 gives 6 by 12, and a square 12 by 12.
        const int iconW = m_w >= m_h ? 12 : int(12.0 * m_w / longer);
        const int iconH = m_h >= m_w ? 12 : int(12.0 * m_h / longer);
        QPainter painter(widget);
        painter.setPen(QColor(ui_color::text));
        painter.setBrush(Qt::NoBrush);
        // Centred on x = 40 and on half the height, so outlines of different shapes line up below
        // each other.
        painter.drawRect(40 - iconW / 2, widget->height() / 2 - iconH / 2, iconW, iconH);
        return true;
    }

private:
    int m_w;
    int m_h;
};

} // namespace

QString DialogEditPrompt::aspectRatioLabel(int width, int height) const
{
    // 16 and 9 give "16:9". An unset ratio gives an empty string, which the ratio editor turns
    // into "Not saved".
    if (width <= 0 || height <= 0)
        return {};
    return QStringLiteral("%1:%2").arg(width).arg(height);
}

QString DialogEditPrompt::displayNameForModelId(const QString& id) const
{
    // Only the argument is trimmed, so the ids in m_models are expected to have no outer spaces.
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return {};
    for (const ModelOption& option : m_models)
        if (option.id == trimmed)
            return option.name.trimmed().isEmpty() ? option.id : option.name;
    return {};
}

// Adds the entries without removing earlier ones, so it is meant to run once per dialog. Each
// callback updates the working copy and caption first and then applies the copy to the active tab.
void DialogEditPrompt::fillMetadataEditors()
{
    const QString notSaved = tr("Not saved");
    m_modelEditor->add_button(notSaved, std::function<void()>([this, notSaved] {
                                  m_editorModelId.clear();
                                  m_editorModelName.clear();
                                  // The caption is a plain member, so the editor has to be told to
                                  // repaint after it is set.
                                  m_modelEditor->caption = notSaved;
                                  m_modelEditor->update();
                                  applyMetadataEditorsToActiveVariant();
                              }));
    for (const ModelOption& option : std::as_const(m_models)) {
        const QString text = option.name.trimmed().isEmpty() ? option.id : option.name;
        // Option and text are captured by value because the callback runs long after this loop has
        // ended.
        m_modelEditor->add_button(text, std::function<void()>([this, option, text] {
                                      m_editorModelId = option.id;
                                      m_editorModelName = text;
                                      m_modelEditor->caption = text;
                                      m_modelEditor->update();
                                      applyMetadataEditorsToActiveVariant();
                                  }));
    }
    m_ratioEditor->add_button(notSaved, std::function<void()>([this, notSaved] {
                                  m_editorRatioW = 0;
                                  m_editorRatioH = 0;
                                  m_ratioEditor->caption = notSaved;
                                  m_ratioEditor->update();
                                  applyMetadataEditorsToActiveVariant();
                              }));
    for (const AspectRatioOption& option : std::as_const(m_ratios)) {
        // Such an option would have an empty label and no outline to draw.
        if (option.width <= 0 || option.height <= 0)
            continue;
        const QString text = aspectRatioLabel(option.width, option.height);
        vel::button_dark_flat* entry =
            m_ratioEditor->add_button(text, std::function<void()>([this, option, text] {
                                          m_editorRatioW = option.width;
                                          m_editorRatioH = option.height;
                                          m_ratioEditor->caption = text;
                                          m_ratioEditor->update();
                                          applyMetadataEditorsToActiveVariant();
                                      }));
        if (entry)
            entry->installEventFilter(new RatioIconPainter(option.width, option.height, entry));
    }
}

void DialogEditPrompt::applyMetadataEditorsToActiveVariant()
{
    if (!m_promptBox)
        return;
    const int index = m_promptBox->activeVariantIndex();
    // Without a valid active tab the choice stays in the working copy and reaches no variant.
    if (index < 0 || index >= m_promptBox->variants().size())
        return;
    m_promptBox->setVariantModelAndRatio(index, m_editorModelId, m_editorModelName, m_editorRatioW, m_editorRatioH);
}

// Goes the opposite way to applyMetadataEditorsToActiveVariant(). It has to run when the active
// tab changes, or the next choice would write the previous tab's model or ratio into the new tab.
void DialogEditPrompt::updateMetadataEditorsFromActiveVariant()
{
    if (!m_modelEditor || !m_ratioEditor || !m_promptBox)
        return;
    const int index = m_promptBox->activeVariantIndex();
    if (index < 0 || index >= m_promptBox->variants().size())
        return;
    const vel::PromptVariant& variant = m_promptBox->variants().at(index);
    // The stored values are taken as they are, not the text shown in the caption, so a later
    // choice of ratio writes the model back unchanged.
    m_editorModelId = variant.aiModelId;
    m_editorModelName = variant.aiModelName;
    m_editorRatioW = variant.aspectRatioW;
    m_editorRatioH = variant.aspectRatioH;

    // Both editors stay silent until the function returns, so loading a tab sets off no handler
    // connected to their signals.
    const QSignalBlocker blockModel(m_modelEditor);
    const QSignalBlocker blockRatio(m_ratioEditor);
    // The stored name comes first, then the listed name for the id, then the bare id. A variant
    // with id "m1", no stored name and no matching option therefore shows "m1", and "Not saved" is
    // left for variants with neither name nor id.
    QString model = variant.aiModelName.trimmed();
    if (model.isEmpty())
        model = displayNameForModelId(variant.aiModelId);
    if (model.isEmpty())
        model = variant.aiModelId.trimmed();
    m_modelEditor->caption = model.isEmpty() ? tr("Not saved") : model;
    const QString ratio = aspectRatioLabel(variant.aspectRatioW, variant.aspectRatioH);
    m_ratioEditor->caption = ratio.isEmpty() ? tr("Not saved") : ratio;
    m_modelEditor->update();
    m_ratioEditor->update();
}
