#pragma once

#include <QLabel>

namespace myvel {

class account_service_watch;

// A strip across the window while the account service cannot be reached: where it is and why, and
// that the models and the token balance come once it answers. Hidden otherwise.
class account_service_notice : public QLabel
{
    Q_OBJECT

public:
    explicit account_service_notice(account_service_watch* watch, QWidget* parent = nullptr);

    // What the notice and the program's boxes say of an unreachable service.
    static QString text_for(const QString& address, const QString& reason);

private:
    void show_unreachable(const QString& address, const QString& reason);
};

} // namespace myvel
