#pragma once

// Key/value output: the key is made of parts joined by a separator, the
// value is formatted; both go to a sink.

#include <stdbool.h>
#include <stddef.h>

#include "tovi/core/string.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PropertyValueOut)(const char* key, const char* value, bool last, void* context);

typedef struct {
    ToviString* key;    // scratch
    ToviString* value;  // scratch
    PropertyValueOut out;
    char sep;
    bool last;
    void* context;
} PropertyValueContext;

// The first `nparts` arguments are the key's parts (strings); the rest are
// formatted with `fmt`, or, without one, the next argument is the value.
void property_value_out(PropertyValueContext* ctx, const char* fmt, unsigned int nparts, ...);

#ifdef __cplusplus
}
#endif
