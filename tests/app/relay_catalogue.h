#pragma once

#include "fake_relay.h"
#include "fake_relay_models.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QVariantMap>

#include <memory>

class MainWindow;

namespace bl::test {

// A model as the relay's catalogue lists it; an image model can create and edit.
struct offered_model
{
    QString id;
    QString name;
    QString vendor = QStringLiteral("other");
    int reference_limit = 3;
    QList<QPoint> ratios = {{1, 1}, {16, 9}, {4, 3}};
    QString type = QStringLiteral("image");
};

// The fake relay's catalogue offers exactly these models, each with its own table of
// creation ratios and no limits of size.
void offer_models(fake_relay_models& models, const QList<offered_model>& list);
// Gives the window the account's credentials, as a sign-in does; returns once the catalogue and
// the account's counts of its relay have arrived.
bool sign_in_for_catalogue(MainWindow& window);
// The window reads its relay's catalogue again; returns once it has.
bool read_catalogue_again(MainWindow& window);
// A window signed in to a fake relay of its own that offers these models; the relay lives as long
// as the window. `stored` adds settings, as for make_main_window; null when the catalogue never came.
std::unique_ptr<MainWindow> window_on_catalogue(const QList<offered_model>& list, QVariantMap stored = {});

// A window on a fake relay whose catalogue offers the models, for tests that change what the relay
// tells (prices, counts, catalogue) before or after the sign-in.
struct catalogue_window
{
    explicit catalogue_window(const QList<offered_model>& list, QVariantMap stored = {});
    ~catalogue_window();

    bool sign_in() { return sign_in_for_catalogue(*w); }
    // The relay offers other models; the window reads the catalogue again.
    bool offer(const QList<offered_model>& list);

    fake_relay relay{"/relay"};
    fake_relay_models models{relay};
    std::unique_ptr<MainWindow> w;
};

} // namespace bl::test
