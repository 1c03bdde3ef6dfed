#pragma once

#include <QWidget>

// The column of reference image slots beside the view. A first form: empty slots drawn as frames;
// loading, dragging and the slot widgets come with the reference slots proper.
class ref_image_bar : public QWidget
{
    Q_OBJECT
public:
    explicit ref_image_bar(QWidget* parent = nullptr);
    ~ref_image_bar() override;

    int slot_count() const { return 4; }

signals:
    void referenceImageLoaded();
};
