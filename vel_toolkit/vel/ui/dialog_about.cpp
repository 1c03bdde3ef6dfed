/*
 * Builds a fixed-size about box and runs it modally. The constructor stacks header, grid, library
 * link and footer into layout, so layout must exist before the grid and footer are built. The logo
 * is read once through about_logo and shared by later boxes, while logo_size turns its proportions
 * into a widget size. library_list_action stays empty, and a click on the link does nothing, until
 * default_3rdparty_libs sets it. Owners therefore construct the box, set website and libraries,
 * and then call exec_centered_on.
 */
#include "vel/ui/dialog_about.h"

#include "vel/system/git_version.h"
#include "vel/ui/clickable_label.h"
#include "vel/ui/dialog_3rd_part_lib_info.h"
#include "vel/core/global_storage.h"
#include "vel/ui/label.h"
#include "vel/ui/message_box.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <string>

// The default logo lives in a resource of this static library; naming it keeps it linked in.
static void init_about_resources()
{
    // The macro declares an external function and cannot be used inside a namespace, so this
    // function stands outside the ones below.
    Q_INIT_RESOURCE(about_resources);
}

namespace {

// Loaded once per process; the application names its logo under "image_logo" before the first box.
const QImage& about_logo()
{
    static const QImage logo = [] {
        // Registration has to come before the default path is read. An image that cannot be read
        // is kept as a null image for the rest of the process, which logo_size allows for.
        init_about_resources();
        const std::string path =
            vel::global_storage<std::string, std::string>::get("image_logo", ":/images/logo.png");
        return QImage(QString::fromStdString(path));
    }();
    return logo;
}

QFont caption_font()
{
    QFont font(QStringLiteral("FreeSansBold"), 14, 700);
    font.setFamilies({QStringLiteral("FreeSansBold"), QStringLiteral("FreeSans")});
    return font;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(caption_font());
    return label;
}

} // namespace

namespace vel {

dialog_about::dialog_about(QWidget* parent, bool, const QString& header_style, int logo_base_height,
                           int logo_height_reduction)
    : QDialog(parent)
{
    setFont(QFont(QStringLiteral("FreeSans"), 12));
    setObjectName(QStringLiteral("dialog_about"));
    // The background is tied to the object name set above, so it colours the dialog alone, while
    // the text colour applies to the child widgets too. Renaming the object would lose the
    // background.
    setStyleSheet(QStringLiteral("#dialog_about{ background-color:rgb(47,47,47); }*{ color:rgb(198,213,210); }"));
    setWindowTitle(tr("About"));
    setWindowFlags(windowFlags()
                   & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));

    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(build_header(header_style, logo_base_height - logo_height_reduction));
    build_grid();
    layout->addSpacing(20);

    auto* libraries = new clickable_label(tr("Click here for 3rd party library information"), true, this);
    libraries->setAlignment(Qt::AlignCenter);
    connect(libraries, &clickable_label::clicked, this, [this] {
        if (library_list_action)
            library_list_action(this);
    });
    layout->addWidget(libraries);
    build_footer();

    // The hint is taken once all parts are in layout. The width gets a fifth more: a hint of 400
    // becomes 480.
    setFixedHeight(sizeHint().height());
    setFixedWidth(int(sizeHint().width() * 1.2));
}

dialog_about::~dialog_about() = default;

QSize dialog_about::logo_size(QSize image, int height)
{
    if (image.isEmpty())
        return QSize(0, height); // no logo could be read: keep the header's height
    const double ratio = double(image.width()) / image.height();
    // The width follows from the height: a 400x100 image at height 50 has ratio 4 and gives
    // 200x50. A width above 999999 is capped and the height shrinks instead, so a ratio of 300000
    // at height 50 gives 999999x3. Zero image sizes have returned above, so the ratio never
    // divides by zero.
    if (ratio > 999999.0 / height)
        return QSize(999999, int(999999.0 / ratio));
    return QSize(int(ratio * height), height);
}

QWidget* dialog_about::build_header(const QString& header_style, int logo_height)
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("logobg"));
    header->setFixedHeight(97);
    header->setStyleSheet(header_style);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* logo = new label(QString(), header);
    // Style sheets pass down to child widgets; this keeps a background image from header_style
    // from being repeated behind the logo.
    logo->setStyleSheet(QStringLiteral("background-image:none; background-color:none;"));
    logo->custom_paint = [logo](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(logo->rect(), about_logo());
    };
    logo->setFixedSize(logo_size(about_logo().size(), logo_height));
    row->addStretch();
    row->addWidget(logo);
    row->addStretch();
    return header;
}

void dialog_about::build_grid()
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 0, 20, 0);
    grid->addWidget(caption(tr("Version:"), this), 0, 0);
    auto* version = new QLabel(QCoreApplication::applicationVersion()
                                   + QStringLiteral(" - %1 Bit %2").arg(64).arg(QString()),
                               this);
    version->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(version, 0, 1);

    grid->addWidget(caption(tr("Webseite:"), this), 1, 0);
    website_label = new QLabel(this);
    website_label->setOpenExternalLinks(true);
    grid->addWidget(website_label, 1, 1);
    // A default that owners can replace. set_website_url uses website_label without a check, so
    // the label has to be created first.
    set_website_url(QStringLiteral("brightloom.example"), QUrl(QStringLiteral("https://brightloom.example/")));
    layout->addLayout(grid, 1);
}

void dialog_about::build_footer()
{
    const QString notice = tr("Copyright %1 the Brightloom developers. All rights reserved.")
                               .arg(QDateTime::currentDateTimeUtc().date().year());
    auto* footer = new QLabel(notice + QStringLiteral(" (") + QString::fromStdString(git_version::version())
                                  + QStringLiteral(")"),
                              this);
    footer->setAlignment(Qt::AlignCenter);
    layout->addWidget(footer);
}

void dialog_about::set_website_url(const QString& text, const QUrl& url)
{
    // Both values go into one arg call, so a percent sequence in the address, such as %20, is not
    // taken for a place marker.
    website_label->setText(
        QStringLiteral("<a style=\"color:#728a84;\" href=\"%1\">%2</a>").arg(url.toString(), text));
}

void dialog_about::default_3rdparty_libs(bool exiftool, bool freeimage_and_lcms)
{
    // The flags are captured by value because the list is built later, at each click. Calling this
    // again replaces the earlier choice.
    library_list_action = [exiftool, freeimage_and_lcms](QWidget* parent) {
        dialog_3rd_part_lib_info libraries(parent);
        if (exiftool)
            libraries.add(QStringLiteral("Exiftool"),
                          QStringLiteral("This software uses ExifTool to read and write image metadata.\n"
                                         "More information can be found at https://exiftool.org"));
        if (freeimage_and_lcms) {
            libraries.add(QStringLiteral("FreeImage"),
                          QStringLiteral("This software uses the FreeImage open source image library.\n"
                                         "See https://freeimage.sourceforge.io for details.\n"
                                         "FreeImage is used under the FIPL, version 1.0."));
            libraries.add(QStringLiteral("Little CMS"),
                          QStringLiteral("This software uses the Little CMS open source color management library.\n"
                                         "See https://www.littlecms.com for details."));
        }
        message_box::run_modal(&libraries);
    };
}

int dialog_about::exec_centered_on(QWidget* widget)
{
    if (widget) {
        const QRect around = widget->geometry();
        const QRect box = geometry();
        // Centres the box on widget, whose geometry is in screen coordinates only if it is a
        // top-level window. QRect's right is left + width - 1: a widget at 100 and 1000 wide has
        // its middle at (100 + 1099) / 2 = 599, and a box 400 wide takes off 399 / 2 = 199, so it
        // starts at 400.
        const QRect centred(QPoint((around.left() + around.right()) / 2 - (box.right() - box.left()) / 2,
                                   (around.top() + around.bottom()) / 2 - (box.bottom() - box.top()) / 2),
                            box.size());
        const QList<QScreen*> screens = QGuiApplication::screens();
        // The whole box must fit on the first screen; otherwise its geometry is left as it was.
        if (!screens.isEmpty() && screens.first()->geometry().contains(centred))
            setGeometry(centred);
    }
    // Modality has to be set before the box is shown, as a change on a visible window has no
    // effect until it is shown again.
    setWindowModality(Qt::ApplicationModal);
    return message_box::run_modal(this);
}

} // namespace vel
