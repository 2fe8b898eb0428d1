/*
 * Rebuilds the key from string parts joined by ctx->sep and the value from the remaining arguments
 * in the two scratch strings, then hands both to ctx->out; the next call overwrites them.
 */
#include "property.h"

#include <cstdarg>

#include "tovi/core/check.h"

extern "C" void property_value_out(PropertyValueContext* ctx,
                                   const char* fmt,
                                   unsigned int nparts,
                                   ...) {
    tovi_check(ctx);
    tovi_check(ctx->key);
    tovi_check(ctx->value);
    tovi_check(ctx->out);
    va_list args;
    va_start(args, nparts);
    tovi_string_reset(ctx->key);
    for(unsigned int part = 0; part < nparts; part++) {
        if(part > 0) tovi_string_push_back(ctx->key, ctx->sep);
        tovi_string_cat_str(ctx->key, va_arg(args, const char*));
    }
    // The va_list has passed the key parts, so parts "sys" and "ver" with '.', fmt "%d" and 3 give
    // "sys.ver" and "3".
    if(fmt) {
        tovi_string_vprintf(ctx->value, fmt, args);
    } else {
        tovi_string_set_str(ctx->value, va_arg(args, const char*));
    }
    va_end(args);
    ctx->out(tovi_string_get_cstr(ctx->key), tovi_string_get_cstr(ctx->value), ctx->last,
             ctx->context);
}
