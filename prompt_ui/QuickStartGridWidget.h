#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractItemModel;
class QGridLayout;

// The grid of Quick Start cards. A first form: one plain card per model row, or a hint while there are
// none; editing, pictures and paging come with the Quick Start grid proper.
class QuickStartGridWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QuickStartGridWidget(QWidget* parent = nullptr);
    ~QuickStartGridWidget() override;

    void setMode(int mode);
    int mode() const { return m_mode; }
    void setModel(QAbstractItemModel* model);
    void setCountX(int n);
    void setCountY(int n);
    void setVisibleCountX(int n);
    void setVisibleCountY(int n);

signals:
    void openSnippetRequested(const QString& seed);
    void editSnippetRequested(const QString& seed);
    void importNewQuickStartPromptRequested();
    void revealQuickStartFileRequested(const QString& seed);
    void saveQuickStartCardTextRequested(const QString& seed, const QString& text);
    void updateQuickStartThumbnailRequested(const QString& seed);

private:
    void rebuild();

    QPointer<QAbstractItemModel> m_model;
    QGridLayout* m_grid = nullptr;
    int m_mode = 0;
    int m_countX = 2;
    int m_countY = 2;
};
