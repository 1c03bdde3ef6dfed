#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QUrl;
class QVBoxLayout;

namespace vel {

// The about box: logo header, version and website, the link to the library list and a footer with
// the year and the build revision. Owners append their own rows to layout.
class dialog_about : public QDialog
{
    Q_OBJECT

public:
    // The logo is shown logo_base_height - logo_height_reduction pixels high.
    dialog_about(QWidget* parent, bool unused, const QString& header_style, int logo_base_height,
                 int logo_height_reduction);
    ~dialog_about() override;

    void set_website_url(const QString& text, const QUrl& url);
    // Makes the library link list Qt and, when asked, ExifTool and FreeImage with Little CMS.
    void default_3rdparty_libs(bool exiftool, bool freeimage_and_lcms);
    // Runs the box application-modal, centred on widget when that keeps it on the first screen.
    int exec_centered_on(QWidget* widget);

    // The logo widget's size for an image shown at the given height.
    static QSize logo_size(QSize image, int height);

    QLabel* website() const { return website_label; }

    QVBoxLayout* layout;

private:
    QWidget* build_header(const QString& header_style, int logo_height);
    void build_grid();
    void build_footer();

    QLabel* website_label = nullptr;
    std::function<void(QWidget*)> library_list_action;
};

} // namespace vel
