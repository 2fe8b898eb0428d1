/*
 * Creates a status bar icon: an image centred in its parent and loaded from the status bar images
 * directory.
 */
#include "status_indicator.h"

#include <string>

Image* status_indicator_add_icon(Widget* parent, const char* file) {
    Image* image = image_alloc(parent);
    widget_set_align(image_get_base(image), AlignCenter);
    image_set_source(image, (std::string(STATUS_BAR_IMAGES_PATH) + file).c_str());
    return image;
}
