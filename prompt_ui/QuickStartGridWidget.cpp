#include "QuickStartGridWidget.h"

#include "vel/ui/clear_layout.h"
#include "vel/ui/palette.h"

#include <QAbstractItemModel>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

QuickStartGridWidget::QuickStartGridWidget(QWidget* parent) : QWidget(parent)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(12);
    rebuild();
}

QuickStartGridWidget::~QuickStartGridWidget() = default;

void QuickStartGridWidget::setMode(int mode)
{
    m_mode = mode;
}

void QuickStartGridWidget::setModel(QAbstractItemModel* model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &QuickStartGridWidget::rebuild);
    rebuild();
}

void QuickStartGridWidget::setCountX(int n)
{
    m_countX = qMax(1, n);
    rebuild();
}

void QuickStartGridWidget::setCountY(int n)
{
    m_countY = qMax(1, n);
    rebuild();
}

void QuickStartGridWidget::setVisibleCountX(int) {}

void QuickStartGridWidget::setVisibleCountY(int) {}

void QuickStartGridWidget::rebuild()
{
    vel::clear_layout(m_grid);
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0) {
        auto* hint = new QLabel(tr("Quick Start"), this);
        hint->setAlignment(Qt::AlignCenter);
        hint->setStyleSheet(QStringLiteral("QLabel{color:%1;font-size:20px;}").arg(ui_color::css(ui_color::text)));
        m_grid->addWidget(hint, 0, 0);
        return;
    }
    const int shown = qMin(rows, m_countX * m_countY);
    for (int i = 0; i < shown; ++i) {
        const QModelIndex index = m_model->index(i, 0);
        auto* card = new QPushButton(index.data().toString(), this);
        card->setMinimumSize(160, 100);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        card->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border-radius:10px;}")
                                .arg(ui_color::css(ui_color::text_body), ui_color::css(ui_color::card)));
        const QString seed = index.data(Qt::UserRole).toString();
        connect(card, &QPushButton::clicked, this, [this, seed] { emit openSnippetRequested(seed); });
        m_grid->addWidget(card, i / m_countX, i % m_countX);
    }
}
