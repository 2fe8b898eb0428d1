#pragma once

// The animations of a label's scroll modes (internal): the text moves by
// the label's offset, back and forth (LV_LABEL_LONG_SCROLL) or round and
// round (LV_LABEL_LONG_SCROLL_CIRCULAR), along one axis only: sideways when
// it is wider than the content area, else up when it is taller.

#include "../lv_internal.h"

namespace lv::label_scroll {

enum class Restart {
    kAlways,     // the text, the size or the mode changed
    kIfChanged,  // keep a running scroll that would move the same way
};

bool is_scroll_mode(const lv_obj_t* obj);

// Starts the scroll of a label in a scroll mode whose text, measured as one
// block, does not fit `room` (its content area's size), from the start;
// otherwise stops it and puts the text back in its place.
void update(lv_obj_t* obj, lv_point_t text, lv_point_t room, Restart restart);

// Stops the scroll and puts the text back in its place.
void stop(lv_obj_t* obj);

// How far from the text a circular scroll draws it a second time, so that
// its start follows its end; false when it is drawn once.
bool second_copy(const lv_obj_t* obj, lv_point_t text, lv_point_t room, lv_point_t* shift);

}  // namespace lv::label_scroll
