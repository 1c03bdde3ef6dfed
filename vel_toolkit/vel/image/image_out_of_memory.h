#pragma once

#include <QImage>
#include <QSize>


namespace vel {

// Tells the user that an image of this size could not be allocated. Shown on
// the GUI thread only; elsewhere the failure goes to standard error.
void show_image_out_of_memory(QSize size);

// target = a deep (detached) copy of source; when the copy does not end with the source's size (memory
// ran out), shows the out-of-memory box. Returns the target.
QImage& assign_image_checked(QImage& target, const QImage& source);

} // namespace vel
