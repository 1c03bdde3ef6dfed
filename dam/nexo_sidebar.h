#pragma once

#include "nexo_fold_panel.h"

#include <QFont>
#include <QImage>
#include <QPointer>

class QLabel;
class nexo_store;

namespace vel::nexo {
class client;
}

// The connector panel at the far left. A first form: the account row telling whether a connector
// session exists; providers, folder tree and search come with the sidebar proper.
class nexo_sidebar : public nexo_fold_panel
{
    Q_OBJECT
public:
    nexo_sidebar(nexo_store* store, vel::nexo::client* client, const QImage& fold_image,
                 const QImage& unfold_image, const QFont& font, QWidget* parent = nullptr);
    ~nexo_sidebar() override;

protected:
    void apply_collapsed(bool collapsed) override;

private:
    void update_account_row();

    QPointer<nexo_store> store;
    QPointer<vel::nexo::client> client;
    QWidget* content = nullptr;
    QLabel* account = nullptr;
};
