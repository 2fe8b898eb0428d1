/*
 * Puts a 72 by 16 canvas on the front display and help text on the back display. It then runs the
 * screen until it ends, and frees the canvas under the screen's lock.
 */
#include "canvas_app.h"

#include "main/app_kit/text_screen.h"
#include "services/gui/modules/canvas.h"

namespace {

constexpr int32_t kWidth = 72;
constexpr int32_t kHeight = 16;

}  // namespace

extern "C" int32_t canvas_app(void* args) {
    (void)args;
    app_kit::TextScreen screen;
    Canvas* canvas = nullptr;
    screen.locked([&] { canvas = canvas_alloc(screen.root(GuiDisplayIdFront), kWidth, kHeight); });
    screen.set_text(GuiDisplayIdBack, "Canvas\nDrawing comes later.\n\nBack: exit");
    screen.run();
    screen.locked([&] { canvas_free(canvas); });
    return 0;
}
