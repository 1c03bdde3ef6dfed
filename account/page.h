#pragma once

#include <QWidget>

class QLabel;

namespace myvel {

class signin_dialog;

// One page of the sign-in dialog, with an error banner.
class page : public QWidget {
    Q_OBJECT

public:
    explicit page(signin_dialog* dialog);

    signin_dialog* dialog() const { return host; }
    QLabel* error_label() const { return error; }

public slots:
    void set_error(const QString& message);
    void clear_error();

signals:
    void done(bool success);

protected:
    static const QString banner_style;

    signin_dialog* host;
    QLabel* error;
};

} // namespace myvel
