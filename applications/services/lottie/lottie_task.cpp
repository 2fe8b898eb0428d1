/*
 * Carries out the Lottie service's requests on its loop: creating and freeing tasks, loading a
 * source, overriding slots, reporting canvas info and starting playback. Loading reads the file
 * whole, parses it as a SlotDocument, passes the slot-resolved text to picture_load and sizes the
 * canvas. A task is changed only after every step succeeds. Starting arms a periodic timer for
 * animations with more than one frame and adds the task to the service's starting list; one
 * pending pass then draws each listed task's first frame. Both the timer and that pass call
 * lottie_service_task_update.
 */
#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "lottie_i.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"

namespace {

constexpr const char* kTag = "LottieSrv";

// Periodic timer callback; its context is the task given when the timer was allocated.
void on_timer(void* context) {
    lottie_service_task_update(static_cast<LottieServiceTask*>(context));
}

// The first frames of the tasks started since the last pass.
void on_starting(void* context) {
    auto* service = static_cast<LottieService*>(context);
    std::vector<LottieServiceTask*> due;
    // Swapping first empties the service's list. A start made during these updates then pends a
    // new pass instead of changing the list being walked.
    due.swap(service->starting);
    for(LottieServiceTask* task : due)
        lottie_service_task_update(task);
}

// A file handle closed and freed with the scope.
class StorageFile {
public:
    // The destructor closes and frees the handle on every return path of read_file, including a
    // failed open.
    explicit StorageFile(Storage* storage) : file_(storage_file_alloc(storage)) {}
    ~StorageFile() {
        storage_file_close(file_);
        storage_file_free(file_);
    }
    StorageFile(const StorageFile&) = delete;
    StorageFile& operator=(const StorageFile&) = delete;
    File* get() const { return file_; }

private:
    File* file_;
};

// The whole file, refused when empty or above the size limit before any of
// it is read.
bool read_file(Storage* storage, const char* path, std::string& text) {
    StorageFile file(storage);
    if(!storage_file_open(file.get(), path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        TOVI_LOG_E(kTag, "Failed to open %s: %s", path, storage_file_get_error_desc(file.get()));
        return false;
    }
    const uint64_t size = storage_file_size(file.get());
    // The size is checked before resizing, so an oversized file never gets a buffer of its length.
    // An empty file is refused as well.
    if(size == 0 || size > lottie::kMaxFileBytes) {
        TOVI_LOG_E(kTag, "Refused %s: %llu bytes (1 to %zu)", path,
                   static_cast<unsigned long long>(size), lottie::kMaxFileBytes);
        return false;
    }
    text.resize(static_cast<size_t>(size));
    // A short read counts as failure, so a partly filled text is never reported as read.
    if(storage_file_read(file.get(), text.data(), text.size()) != text.size()) {
        TOVI_LOG_E(kTag, "Failed to read %s", path);
        return false;
    }
    return true;
}

// The animation of `path`, its slots resolved; only one with slots keeps
// its JSON for overrides.
bool load(Storage* storage,
          const char* path,
          lottie::Picture& picture,
          std::optional<lottie::SlotDocument>& slots) {
    std::string text;
    if(!read_file(storage, path, text)) return false;
    // The parsed document goes straight into the caller's optional. On a later failure it stays
    // set, but set_source drops it along with its other locals.
    slots = lottie::SlotDocument::parse(text);
    if(!slots) {
        TOVI_LOG_E(kTag, "Refused %s: not a JSON object", path);
        return false;
    }
    // Without slots the document is dropped, which later makes override_slot refuse. With slots,
    // the resolved text replaces the file's text for the renderer.
    if(slots->has_slots()) {
        text = slots->resolved_text();
    } else {
        slots.reset();
    }
    const lottie::PictureError error = lottie::picture_load(text, picture);
    if(error != lottie::PictureError::None) {
        TOVI_LOG_E(kTag, "Refused %s: %s", path, lottie::picture_error_text(error));
        return false;
    }
    return true;
}

bool set_source(LottieService* service,
                LottieServiceTask* task,
                const char* path,
                uint16_t box_width,
                uint16_t box_height) {
    // Everything is built in locals, so a refused source leaves the task's previous picture,
    // canvas and slots as they were.
    lottie::Picture picture;
    std::optional<lottie::SlotDocument> slots;
    if(!load(service->storage, path, picture, slots)) return false;
    lottie::CanvasSize size{};
    const lottie::PictureError error =
        lottie::picture_canvas_size(picture, box_width, box_height, size);
    if(error != lottie::PictureError::None) {
        TOVI_LOG_E(kTag, "Refused %s: %zux%zu, %s", path, picture.width, picture.height,
                   lottie::picture_error_text(error));
        return false;
    }
    // Four bytes per pixel: for example, a 100x80 canvas takes 32000 bytes.
    const size_t bytes = static_cast<size_t>(size.width) * size.height * sizeof(uint32_t);
    task->canvas_buf.reset(static_cast<uint32_t*>(malloc(bytes)));
    task->info = {size.width, size.height, bytes};
    task->fps = static_cast<float>(picture.fps);
    // The index of the last frame: 60 frames give 59, and a single frame gives 0.
    task->max_frame = static_cast<float>(picture.total_frames - 1);
    task->current_frame = 0.0f;
    task->picture = std::move(picture);
    task->slots = std::move(slots);
    return true;
}

bool override_slot(LottieServiceTask* task, const char* text) {
    // Only tasks whose source has slots keep a SlotDocument.
    if(!task->slots) {
        TOVI_LOG_E(kTag, "No slots to override");
        return false;
    }
    std::optional<lottie::SlotDocument> changed;
    const lottie::SlotOverride status = task->slots->overridden(text, changed);
    if(status != lottie::SlotOverride::Accepted) {
        TOVI_LOG_E(kTag, "Slot override refused: %s", lottie::slot_override_text(status));
        return false;
    }
    // The canvas keeps its size and the position its place.
    lottie::Picture picture;
    const lottie::PictureError error = lottie::picture_load(changed->resolved_text(), picture);
    if(error != lottie::PictureError::None) {
        TOVI_LOG_E(kTag, "Slot override refused: %s", lottie::picture_error_text(error));
        return false;
    }
    // Picture and slots change together, and only after the new picture loads. A refused override
    // leaves both untouched.
    task->picture = std::move(picture);
    task->slots = std::move(changed);
    return true;
}

bool start(LottieService* service, LottieServiceTask* task) {
    // A task without a canvas has no source yet and cannot start.
    if(!task->canvas_buf) return false;
    task->last_frame_time = tovi_get_tick();
    // A single-frame animation (max_frame 0) needs no timer; its one frame comes from the starting
    // pass.
    if(std::ceil(task->max_frame) > 0.0f) {
        tovi_event_loop_timer_start(task->timer, lottie_frame_period(task->fps));
    } else {
        tovi_event_loop_timer_stop(task->timer);
    }
    // A task already waiting is not added twice. Only the first task added to an empty list pends
    // on_starting, because that one pass handles every task listed before it runs.
    if(std::find(service->starting.begin(), service->starting.end(), task) ==
       service->starting.end()) {
        if(service->starting.empty())
            tovi_event_loop_pend_callback(service->event_loop, on_starting, service);
        service->starting.push_back(task);
    }
    return true;
}

}  // namespace

void lottie_service_handle_alloc(LottieService* service, LottieServiceMessage* message) {
    // Placement new on malloc'd memory; handle_free undoes it with the destructor and free.
    auto* task = new(malloc(sizeof(LottieServiceTask))) LottieServiceTask{};
    task->owner = service;
    task->timer = tovi_event_loop_timer_alloc(service->event_loop, on_timer,
                                              ToviEventLoopTimerTypePeriodic, task);
    task->callback = message->request.alloc.callback;
    task->callback_context = message->request.alloc.callback_context;
    *message->result.task = task;
}

void lottie_service_handle_free(LottieService* service, LottieServiceMessage* message) {
    LottieServiceTask* task = message->request.task;
    tovi_check(task->owner == service);
    // Removing the task from the starting list keeps the pending pass from updating freed memory.
    std::erase(service->starting, task);
    // Takes effect before the loop's next timer pass: no frame follows.
    tovi_event_loop_timer_free(task->timer);
    task->~LottieServiceTask();
    free(task);
}

void lottie_service_handle_set_source(LottieService* service, LottieServiceMessage* message) {
    const auto& request = message->request.set_source;
    *message->result.boolean =
        set_source(service, request.task, request.file_path, request.box_width, request.box_height);
}

void lottie_service_handle_override_slot(LottieService* service, LottieServiceMessage* message) {
    (void)service;
    const auto& request = message->request.override_slot;
    *message->result.boolean = override_slot(request.task, request.slot_str);
}

void lottie_service_handle_get_info(LottieService* service, LottieServiceMessage* message) {
    (void)service;
    const auto& request = message->request.get_info;
    // A canvas exists only after a successful set_source, so it marks a loaded task. Otherwise
    // task_info is left untouched and false is returned.
    const bool loaded = request.task->canvas_buf != nullptr;
    if(loaded) *request.task_info = request.task->info;
    *message->result.boolean = loaded;
}

void lottie_service_handle_start(LottieService* service, LottieServiceMessage* message) {
    *message->result.boolean = start(service, message->request.task);
}
