#include "ref_image_bar.h"

#include "vel/ui/palette.h"

#include <QLabel>
#include <QVBoxLayout>

ref_image_bar::ref_image_bar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (int i = 0; i < slot_count(); ++i) {
        auto* slot = new QLabel(tr("Reference %1").arg(i + 1), this);
        slot->setAlignment(Qt::AlignCenter);
        slot->setFixedSize(160, 110);
        slot->setStyleSheet(QStringLiteral("QLabel{color:%1;border:1px dashed %2;border-radius:6px;}")
                                .arg(ui_color::css(ui_color::text), ui_color::css(ui_color::dashed)));
        layout->addWidget(slot);
    }
    layout->addStretch(1);
}

ref_image_bar::~ref_image_bar() = default;
