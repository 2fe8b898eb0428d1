/*
 * Runs the GUI service: LVGL drives the front display (72 x 16, three bytes a pixel) and the back
 * display (one byte a pixel, size taken from its service), and each flush sends a whole frame to
 * its service. Four layers map onto LVGL's system, top and bottom layers and the active screen; on
 * the back display the main layer is a narrowed child of that screen. Key events from the input
 * hub are queued and dispatched on the GUI thread under the LVGL lock, first to widgets and then
 * to each layer's callbacks. All LVGL work runs on the GUI event loop, whose render tick stops
 * when LVGL has no timer left and restarts when gui_unlock raises GuiEventLvglTouched.
 */
#include "gui.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "gui_i.h"
#include "gui_theme.h"
#include "lvgl_fs_storage.h"
#include "services/back_display/back_display.h"
#include "services/front_display/front_display.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"

namespace {

constexpr const char* kTag = "Gui";
constexpr int32_t kFrontWidth = 72;
constexpr int32_t kFrontHeight = 16;
constexpr uint32_t kFrontBufferSize = kFrontWidth * kFrontHeight * 3;

// LVGL's log: one line without its newline, at the matching level.
void on_lvgl_log(lv_log_level_t level, const char* buf) {
    std::string line(buf);
    if(!line.empty() && line.back() == '\n') line.pop_back();
    // Any level other than info, warn and error, such as trace, is logged as debug.
    ToviLogLevel tovi_level = ToviLogLevelDebug;
    if(level == LV_LOG_LEVEL_INFO) tovi_level = ToviLogLevelInfo;
    if(level == LV_LOG_LEVEL_WARN) tovi_level = ToviLogLevelWarn;
    if(level == LV_LOG_LEVEL_ERROR) tovi_level = ToviLogLevelError;
    tovi_log_print_format(tovi_level, kTag, "%s", line.c_str());
}

// The input lists are changed by their owners' threads and walked by the
// GUI thread; their lock is recursive so that a callback may remove itself.
class ListHold : public tovi::MutexHold {
public:
    explicit ListHold(GuiLayer* layer) : MutexHold(layer->input_mutex) {}
};

GuiDisplay* gui_display_of(lv_display_t* lv_display) {
    // display_create sets the user data before the flush callback, so every flush finds it.
    auto* display = static_cast<GuiDisplay*>(lv_display_get_user_data(lv_display));
    tovi_check(display);
    return display;
}

// The display services take the frame before returning, so LVGL may draw
// into the buffer again at the next tick.
void on_front_flush(lv_display_t* lv_display, const lv_area_t* area, uint8_t* px_map) {
    (void)area;
    GuiDisplay* display = gui_display_of(lv_display);
    // In direct render mode LVGL draws into this one full-size buffer at the real positions, so
    // the whole buffer is a finished frame and `area` is not needed.
    tovi_check(px_map == display->draw_buffer);
    front_display_draw(static_cast<FrontDisplaySrv*>(display->driver), px_map);
    // Marked ready at once because the service has already copied the frame.
    lv_display_flush_ready(lv_display);
}

void on_back_flush(lv_display_t* lv_display, const lv_area_t* area, uint8_t* px_map) {
    (void)area;
    GuiDisplay* display = gui_display_of(lv_display);
    tovi_check(px_map == display->draw_buffer);
    back_display_draw(static_cast<BackDisplaySrv*>(display->driver), px_map);
    lv_display_flush_ready(lv_display);
}

void display_create(GuiDisplay* display,
                    int32_t width,
                    int32_t height,
                    lv_color_format_t format,
                    const char* record,
                    lv_display_flush_cb_t flush,
                    lv_theme_t* (*theme_init)(lv_display_t*)) {
    // Example: the front display gives 72 x 16 x 3 = 3456 bytes, the frame size front_display_draw
    // copies.
    const uint32_t size = static_cast<uint32_t>(width * height) * lv_color_format_get_size(format);
    // calloc zeroes the buffer, so it stays black until the first render.
    display->draw_buffer = static_cast<uint8_t*>(calloc(size, 1));
    display->lv_display = lv_display_create(width, height);
    display->driver = tovi_record_open(record);
    lv_display_set_user_data(display->lv_display, display);
    lv_display_set_flush_cb(display->lv_display, flush);
    lv_display_set_color_format(display->lv_display, format);
    // A single buffer with no second one, so LVGL renders into it and waits for each flush to be
    // marked ready.
    lv_display_set_buffers(display->lv_display, display->draw_buffer, nullptr, size,
                           LV_DISPLAY_RENDER_MODE_DIRECT);
    lv_display_set_theme(display->lv_display, theme_init(display->lv_display));
}

// Each layer's root on the front display first.
void layers_create(Gui* gui) {
    for(uint8_t id = 0; id < GuiDisplayIdMax; id++) {
        lv_display_t* lv_display = gui->displays[id].lv_display;
        gui->layers[GuiLayerIdSystem].root_objs[id] = lv_display_get_layer_sys(lv_display);
        gui->layers[GuiLayerIdTop].root_objs[id] = lv_display_get_layer_top(lv_display);
        gui->layers[GuiLayerIdBottom].root_objs[id] = lv_display_get_layer_bottom(lv_display);
        lv_obj_t* screen = lv_display_get_screen_active(lv_display);
        if(id == GuiDisplayIdFront) {
            gui->layers[GuiLayerIdMain].root_objs[id] = screen;
        } else {
            // On the back display the main layer is a child of the active screen, placed at the
            // left edge and narrowed by GUI_BACK_MAIN_LAYER_MARGIN, so the strip on the right
            // stays outside it.
            lv_obj_t* main = lv_obj_create(screen);
            lv_obj_set_pos(main, 0, 0);
            lv_obj_set_size(
                main, lv_display_get_horizontal_resolution(lv_display) - GUI_BACK_MAIN_LAYER_MARGIN,
                lv_display_get_vertical_resolution(lv_display));
            gui->layers[GuiLayerIdMain].root_objs[id] = main;
        }
    }
}

// The input hub's thread: only a copy into the queue.
void on_input_event(const void* message, void* context) {
    auto* gui = static_cast<Gui*>(context);
    // Waits for room instead of dropping, so a full queue holds up the hub's thread; a failed put
    // stops at the check.
    tovi_check(tovi_message_queue_put(gui->input_queue, message, ToviWaitForever) == ToviStatusOk);
}

void on_input_queue(void* object, void* context) {
    (void)object;
    auto* gui = static_cast<Gui*>(context);
    InputEvent event;
    // Drains every queued event, taking the lock once per event; each unlock also raises
    // GuiEventLvglTouched.
    while(tovi_message_queue_get(gui->input_queue, &event, 0) == ToviStatusOk) {
        gui_lock(gui);
        gui_input_dispatch(gui, &event);
        gui_unlock(gui);
    }
}

// LVGL takes its lock itself, runs timers and animations, redraws and
// flushes, all on this thread. When no LVGL timer is left running (nothing
// to redraw, no animation) the tick stops, so that a still picture costs no
// wake-ups; whoever touches LVGL next lets go of the GUI lock, which starts
// it again.
void on_render_tick(void* context) {
    auto* gui = static_cast<Gui*>(context);
    // lv_timer_handler returns the time until the next timer; while any timer remains, the tick
    // keeps its fixed interval.
    if(lv_timer_handler() != LV_NO_TIMER_READY) return;
    // The same call gui_free uses to stop the tick.
    tovi_event_loop_tick_set(gui->event_loop, 0, nullptr, nullptr);
    gui->render_ticking = false;
}

void render_tick_start(Gui* gui) {
    tovi_event_loop_tick_set(gui->event_loop, GUI_RENDER_INTERVAL_MS, on_render_tick, gui);
    gui->render_ticking = true;
}

void on_loop_events(uint32_t events, void* context) {
    auto* gui = static_cast<Gui*>(context);
    // The tick is restarted only when it has stopped.
    if((events & GuiEventLvglTouched) && !gui->render_ticking) render_tick_start(gui);
}

uint32_t lvgl_tick(void) {
    return tovi_get_tick();
}

}  // namespace

extern "C" {

Gui* gui_alloc(void) {
    // Placement new; gui_free runs the destructor before free.
    auto* gui = new(malloc(sizeof(Gui))) Gui{};
    gui->event_loop = tovi_event_loop_alloc();
    gui->input_queue = tovi_message_queue_alloc(GUI_INPUT_QUEUE_SIZE, sizeof(InputEvent));
    tovi_event_loop_subscribe_message_queue(gui->event_loop, gui->input_queue, ToviEventLoopEventIn,
                                            on_input_queue, gui);
    tovi_event_loop_set_custom_event_callback(gui->event_loop, on_loop_events, gui);
    // Started before any LVGL object exists, so the first frames render without waiting for an
    // unlock.
    render_tick_start(gui);
    for(GuiLayer& layer : gui->layers)
        layer.input_mutex = tovi_mutex_alloc(ToviMutexTypeRecursive);

    // lv_init comes before every other LVGL call, including the display and layer creation below.
    lv_init();
    lvgl_fs_storage_init();
    lv_tick_set_cb(lvgl_tick);
    lv_delay_set_cb(tovi_delay_ms);
    lv_log_register_print_cb(on_lvgl_log);

    display_create(&gui->displays[GuiDisplayIdFront], kFrontWidth, kFrontHeight,
                   LV_COLOR_FORMAT_RGB888, RECORD_FRONT_DISPLAY, on_front_flush,
                   gui_theme_front_init);
    display_create(&gui->displays[GuiDisplayIdBack], static_cast<int32_t>(back_display_get_width()),
                   static_cast<int32_t>(back_display_get_height()), LV_COLOR_FORMAT_L8,
                   RECORD_BACK_DISPLAY, on_back_flush, gui_theme_back_init);
    // The front buffer must match the frame size that front_display_draw copies.
    static_assert(kFrontBufferSize == 3456);
    layers_create(gui);

    gui->input_events = static_cast<ToviPubSub*>(tovi_record_open(RECORD_INPUT_EVENTS));
    // Subscribed last because events may arrive from here on, and the queue and layers must
    // already exist.
    gui->input_subscription = tovi_pubsub_subscribe(gui->input_events, on_input_event, gui);
    return gui;
}

void gui_free(Gui* gui) {
    tovi_check(gui);
    // Unsubscribed first, so the hub puts nothing more into the queue being torn down.
    tovi_pubsub_unsubscribe(gui->input_events, gui->input_subscription);
    tovi_record_close(RECORD_INPUT_EVENTS);
    for(GuiLayer& layer : gui->layers) {
        while(layer.input_list) {
            GuiInputItem* item = layer.input_list;
            layer.input_list = item->next;
            free(item);
        }
        tovi_mutex_free(layer.input_mutex);
    }
    // LVGL is deinitialised before the display records are closed and the draw buffers freed, so
    // it no longer flushes into them.
    lv_deinit();
    tovi_record_close(RECORD_FRONT_DISPLAY);
    tovi_record_close(RECORD_BACK_DISPLAY);
    for(GuiDisplay& display : gui->displays)
        free(display.draw_buffer);
    // The tick is cleared before the loop is freed.
    tovi_event_loop_tick_set(gui->event_loop, 0, nullptr, nullptr);
    tovi_event_loop_unsubscribe(gui->event_loop, gui->input_queue);
    tovi_message_queue_free(gui->input_queue);
    tovi_event_loop_free(gui->event_loop);
    gui->~Gui();
    free(gui);
}

void gui_lock(Gui* gui) {
    tovi_check(gui);
    lv_lock();
}

bool gui_lock_timeout(Gui* gui, uint32_t timeout_ms) {
    tovi_check(gui);
    // False when the lock is not taken within timeout_ms.
    return lv_lock_timeout(timeout_ms) == LV_RESULT_OK;
}

void gui_unlock(Gui* gui) {
    tovi_check(gui);
    lv_unlock();
    // Raised after the lock is released; it wakes the GUI loop so a stopped render tick starts
    // again and the change gets drawn.
    tovi_event_loop_set_custom_event(gui->event_loop, GuiEventLvglTouched);
}

GuiLayer* gui_get_layer(Gui* gui, GuiLayerId layer) {
    tovi_check(gui);
    tovi_check(layer < GuiLayerIdMax);
    return &gui->layers[layer];
}

Widget* gui_layer_get_root_widget(GuiLayer* layer, GuiDisplayId display) {
    tovi_check(layer);
    tovi_check(display < GuiDisplayIdMax);
    // Roots are LVGL's own objects; widgets use only the object at the start.
    return reinterpret_cast<Widget*>(layer->root_objs[display]);
}

void gui_layer_add_input_callback(GuiLayer* layer, GuiInputCallback callback, void* context) {
    tovi_check(layer);
    tovi_check(callback);
    ListHold hold(layer);
    for(GuiInputItem* item = layer->input_list; item; item = item->next)
        tovi_check(item->callback != callback);
    auto* item = static_cast<GuiInputItem*>(malloc(sizeof(GuiInputItem)));
    *item = {callback, context, layer->input_list};
    // Pushed at the head, so the newest callback is called first.
    layer->input_list = item;
}

void gui_layer_remove_input_callback(GuiLayer* layer, GuiInputCallback callback) {
    tovi_check(layer);
    tovi_check(callback);
    ListHold hold(layer);
    for(GuiInputItem** link = &layer->input_list; *link; link = &(*link)->next) {
        // Only the first match is removed; a callback that is not in the list leaves it unchanged.
        if((*link)->callback == callback) {
            GuiInputItem* item = *link;
            *link = item->next;
            free(item);
            return;
        }
    }
}

const uint8_t* gui_display_get_frame_buffer(Gui* gui, GuiDisplayId display) {
    tovi_check(gui);
    tovi_check(display < GuiDisplayIdMax);
    return gui->displays[display].draw_buffer;
}

bool gui_input_dispatch(Gui* gui, const InputEvent* event) {
    tovi_check(gui);
    tovi_check(event);
    // Layers are taken in array order; the first layer that consumes the event ends the dispatch,
    // and later layers are not asked.
    for(GuiLayer& layer : gui->layers) {
        bool consumed = false;
        // Everyone is asked, even after one has consumed the event.
        for(lv_obj_t* root : layer.root_objs) {
            for(uint32_t i = 0; i < lv_obj_get_child_count(root); i++) {
                lv_obj_t* child = lv_obj_get_child(root, static_cast<int32_t>(i));
                // Only children that are widgets are asked; other LVGL objects are skipped.
                if(widget_is_widget(child))
                    consumed |= widget_input(reinterpret_cast<Widget*>(child), event);
            }
        }
        // A layer's callbacks run only when none of its widgets on either display took the event.
        if(!consumed) {
            // Held while the callbacks run: an owner removing its callback
            // from another thread waits until the call is over.
            ListHold hold(&layer);
            for(GuiInputItem* item = layer.input_list; item;) {
                GuiInputItem* next = item->next;  // a callback may remove itself
                consumed |= item->callback(event, item->context);
                item = next;
            }
        }
        if(consumed) return true;
    }
    return false;
}

int32_t gui_srv(void* context) {
    (void)context;
    Gui* gui = gui_alloc();
    // The record is published only after gui_alloc has opened the display services and built the
    // layers.
    tovi_record_create(RECORD_GUI, gui);
    // Runs for the life of the service; 0 is returned only if the loop stops.
    tovi_event_loop_run(gui->event_loop);
    return 0;
}

}  // extern "C"
