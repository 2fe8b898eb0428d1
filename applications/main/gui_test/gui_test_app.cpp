/*
 * Turns pages of GUI samples with Up and Down: the widgets, the fonts and a mark on each layer.
 * GuiTestApp owns a TextScreen whose input callback steps page_ and calls show. show first frees
 * every widget kept from the previous page under the screen lock, then builds the new page and
 * records its widgets with keep. The destructor frees the last page's widgets the same way.
 */
#include "gui_test_app.h"

#include <array>
#include <vector>

#include "lvgl_fonts.h"
#include "main/app_kit/text_screen.h"
#include "services/gui/modules/flex_layout.h"
#include "services/gui/modules/label.h"
#include "services/gui/modules/menu.h"

namespace {

// Count is not a page. It gives the page total, and it is drawn as Layers if it is ever reached.
enum class Page { Widgets, Fonts, Layers, Count };

constexpr auto kPageCount = static_cast<size_t>(Page::Count);

// A font paired with the sample text drawn in it.
struct FontLine {
    const lv_font_t* font;
    const char* text;
};

// The front theme's small, normal and large fonts in one row.
constexpr std::array<FontLine, 3> kFrontRow = {{
    {&lv_font_tiny_6, "tiny"},
    {&lv_font_tiny5_8, "Tiny5"},
    {&lv_font_ark_numerals_regular_10, "12:34"},
}};

// Pixels added below each back-display line, beyond the font's own line height.
constexpr int32_t kLineGap = 3;

// Every font of both themes, a line each.
constexpr std::array<FontLine, 5> kBackLines = {{
    {&lv_font_tiny_6, "Front small: tiny 6"},
    {&lv_font_tiny5_8, "Front normal: tiny5 8"},
    {&lv_font_ark_numerals_regular_10, "12:34 5h 10m"},
    {&lv_font_tiny5_8, "Back small: tiny5 8"},
    {&lv_font_cubic_12, "Back big: cubic 12"},
}};

constexpr std::array<const char*, 3> kIcons = {
    "/ext/apps_assets/orvo/images/start_12x12.bin",
    "/ext/apps_assets/orvo/images/setup_12x12.bin",
    "/ext/apps_assets/orvo/images/timer_12x12.bin",
};

// One mark per layer, looked up by the layer id in show_layers.
constexpr std::array<const char*, GuiLayerIdMax> kLayerMarks = {"Sys", "Top", "Main", "Bot"};

class GuiTestApp {
public:
    GuiTestApp() {
        screen_.set_visible(GuiDisplayIdBack, false);
        screen_.set_input([this](const InputEvent& event) { return on_input(event); });
        show();
    }
    ~GuiTestApp() { clear(); }
    GuiTestApp(const GuiTestApp&) = delete;
    GuiTestApp& operator=(const GuiTestApp&) = delete;

    void run() { screen_.run(); }

private:
    // Only Short presses of Up and Down are taken. Every other event, Back included, returns false
    // and is left to the screen.
    bool on_input(const InputEvent& event) {
        if(event.type != InputTypeShort) return false;
        if(event.key == InputKeyUp) {
            // Wraps forward: from page 2 (Layers), Up goes to page 0.
            page_ = (page_ + 1) % kPageCount;
        } else if(event.key == InputKeyDown) {
            // Adds kPageCount before subtracting so the unsigned page_ never drops below zero:
            // from 0, Down gives (0 + 3 - 1) % 3 = 2.
            page_ = (page_ + kPageCount - 1) % kPageCount;
        } else {
            return false;
        }
        show();
        return true;
    }

    // Allocates a label under parent, sets the font if one is given, then sets the text. The
    // caller must keep the returned label or free it.
    Label* add_label(Widget* parent, const char* text, const lv_font_t* font = nullptr) {
        Label* label = label_alloc(parent);
        // Before the text, so that the label is measured in its own font.
        if(font) lv_obj_set_style_text_font(label->label, font, LV_PART_MAIN);
        label_set_text(label, text);
        return label;
    }

    // Widgets made on a root outside the screen's own labels; freed on the
    // next page.
    void keep(Widget* widget) { widgets_.push_back(widget); }

    // Frees every kept widget under the screen lock and empties the list. This runs before each
    // new page is built, so no two pages are ever on screen together.
    void clear() {
        screen_.locked([&] {
            for(Widget* widget : widgets_)
                widget_free(widget);
        });
        widgets_.clear();
    }

    void show_widgets() {
        // Shows the page number out of the total, e.g. "Widgets\n1/3".
        screen_.set_text(GuiDisplayIdFront, "Widgets\n1/%u", static_cast<unsigned>(kPageCount));
        screen_.locked([&] {
            // Shown as the theme draws it; Up and Down turn the pages here.
            Menu* menu = menu_alloc(screen_.root(GuiDisplayIdBack));
            widget_set_input_feed_callback(&menu->base, nullptr);
            // The three items cover a sublabel, an empty sublabel and a null one, each with its
            // own icon and index.
            menu_add_item(menu, "Start", "sublabel", kIcons[0], 0, nullptr, nullptr);
            menu_add_item(menu, "Setup", "", kIcons[1], 1, nullptr, nullptr);
            menu_add_item(menu, "Timer", nullptr, kIcons[2], 2, nullptr, nullptr);
            keep(&menu->base);
        });
    }

    void show_fonts() {
        // Empties the front text so that the font row is seen alone.
        screen_.set_text(GuiDisplayIdFront, "%s", "");
        screen_.locked([&] {
            FlexLayout* row = flex_layout_alloc(screen_.root(GuiDisplayIdFront), FlexLayoutTypeRow);
            flex_layout_set_spacing(row, 3);
            for(const FontLine& line : kFrontRow)
                add_label(flex_layout_get_base(row), line.text, line.font);
            // Only the row is recorded; its three labels are not kept separately.
            keep(flex_layout_get_base(row));
            // Placed by each font's own line height.
            int32_t y = 0;
            for(const FontLine& line : kBackLines) {
                Label* label = add_label(screen_.root(GuiDisplayIdBack), line.text, line.font);
                widget_set_pos(&label->base, 0, y);
                // For example, a font with line height 8 moves the next label down by 8 + 3 = 11
                // pixels.
                y += lv_font_get_line_height(line.font) + kLineGap;
                keep(&label->base);
            }
        });
    }

    // A marker on every layer's root of both displays, side by side.
    void show_layers() {
        screen_.set_text(GuiDisplayIdFront, "%s", "");
        screen_.locked([&] {
            for(uint8_t display = 0; display < GuiDisplayIdMax; display++) {
                // Marks are 18 pixels apart on the front display and 36 on the back, so all four
                // fit in a row: on the front, the fourth mark lands at x = 3 * 18 = 54.
                const int32_t step = display == GuiDisplayIdFront ? 18 : 36;
                for(uint8_t layer = 0; layer < GuiLayerIdMax; layer++) {
                    // Roots are read straight from the GUI's layers, not from the screen's own
                    // root, so that each layer gets a mark.
                    Widget* root = gui_layer_get_root_widget(
                        gui_get_layer(screen_.gui(), static_cast<GuiLayerId>(layer)),
                        static_cast<GuiDisplayId>(display));
                    Label* mark = add_label(root, kLayerMarks[layer]);
                    widget_set_pos(&mark->base, layer * step,
                                   display == GuiDisplayIdFront ? 4 : 30);
                    keep(&mark->base);
                }
            }
        });
    }

    void show() {
        clear();
        // Page::Count shares the Layers case, so every value of the switch is handled.
        switch(static_cast<Page>(page_)) {
        case Page::Widgets:
            show_widgets();
            break;
        case Page::Fonts:
            show_fonts();
            break;
        case Page::Layers:
        case Page::Count:
            show_layers();
            break;
        }
    }

    app_kit::TextScreen screen_;
    std::vector<Widget*> widgets_;
    // An index into Page, kept between 0 and kPageCount - 1 by on_input.
    size_t page_ = 0;
};

}  // namespace

extern "C" int32_t gui_test_app(void* args) {
    (void)args;
    GuiTestApp app;
    app.run();
    return 0;
}
