#pragma once

#include <QObject>

namespace vel::nexo {

// Marks that a connector action runs: the owner sets the flag when it makes the
// marker, and the marker clears it when it ends, however that comes.
class nexo_action_marker : public QObject
{
    Q_OBJECT

public:
    nexo_action_marker(bool* flag, QObject* parent = nullptr);
    ~nexo_action_marker() override;

private:
    bool* flag;
};

} // namespace vel::nexo
