#pragma once

#include <QByteArray>
#include <QList>

namespace bl::test {

// What a JPEG file's headers say about how it was written.
struct jpeg_header {
    struct component {
        int id = 0;
        int h = 0; // horizontal sampling factor
        int v = 0; // vertical sampling factor
    };
    QList<component> components; // from the frame header
    QList<int> luminance_table;  // quantisation table 0, in natural (row-major) order
    bool valid = false;

    static jpeg_header read(const QByteArray& jpeg);
    // The luminance table libjpeg writes for a quality setting.
    static QList<int> standard_luminance_table(int quality);
};

} // namespace bl::test
