#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;

// Watches the DAM picker's popup: the filter field takes the focus on show, empties on hide,
// and receives the keys typed elsewhere in the popup except Escape, Return and Enter.
class nexo_provider_filter_keys : public QObject
{
    Q_OBJECT

public:
    explicit nexo_provider_filter_keys(QLineEdit* field);
    ~nexo_provider_filter_keys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> field;
    bool reentering = false;
};
