#pragma once

// Golden screenshots of the widget tests: the picture a person sees on each
// display (the panel model's glass, the LED chain's light), enlarged with
// gaps between pixels and compared pixel for pixel with goldens/NAME.png.
// With ORVO_REGEN_GOLDENS=1 in the environment the pictures are written
// instead of compared.

#include <chrono>
#include <string>

#include "gui_fixture.h"

namespace test {

class WidgetTest : public GuiTest {
protected:
    // Waits until the GUI thread has drawn every change and both models show
    // the frames.
    void show_frames();
    // Checks the display's picture against goldens/`name`_front.png or
    // goldens/`name`_back.png.
    void expect_golden(GuiDisplayId display, const std::string& name);
    // Both displays, `name`_front and `name`_back.
    void expect_goldens(const std::string& name);
    // A 9 x 9 icon as a PNG file on the card; returns its "/ext/..." path.
    std::string put_icon(const std::string& file_name, uint8_t r, uint8_t g, uint8_t b);

private:
    // True once nothing is left to lay out, animate or redraw.
    bool settled();
};

}  // namespace test
