#include "tovi/core/string.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string_view>

#include "print/print.h"
#include "tovi/core/check.h"

namespace {

constexpr size_t kInlineCapacity = 7;

}  // namespace

// `capacity` tells where the text lives: in `local` while it is
// kInlineCapacity, in `heap` once it is larger. The buffer always has room for
// `capacity` bytes plus the NUL.
struct ToviString {
    size_t size;
    size_t capacity;
    union {
        char* heap;
        char local[kInlineCapacity + 1];
    };
};

static_assert(TOVI_STRING_NOT_FOUND == std::string_view::npos);

namespace {

bool is_inline(const ToviString* string) {
    return string->capacity == kInlineCapacity;
}

char* data(ToviString* string) {
    return is_inline(string) ? string->local : string->heap;
}

const char* data(const ToviString* string) {
    return is_inline(string) ? string->local : string->heap;
}

std::string_view view(const ToviString* string) {
    return {data(string), string->size};
}

void set_size(ToviString* string, size_t size) {
    string->size = size;
    data(string)[size] = '\0';
}

// Growing doubles the block (capacity plus the NUL), so appending byte by byte
// costs amortised O(1) and blocks keep to the allocator's power-of-two sizes.
size_t grown_capacity(size_t capacity, size_t needed) {
    return std::max(needed, capacity * 2 + 1);
}

char* allocate_buffer(size_t capacity) {
    // The firmware's malloc halts instead of returning null.
    return static_cast<char*>(malloc(capacity + 1));
}

// Installs `buffer` as the string's storage and frees the previous one. The
// caller copies out of the old buffer first: arguments may point into it.
void adopt_buffer(ToviString* string, char* buffer, size_t capacity) {
    if(!is_inline(string)) free(string->heap);
    string->heap = buffer;
    string->capacity = capacity;
}

// True if `text` points into the string's own buffer, where editing the
// string in place would overwrite it while it is being read.
bool points_into(const ToviString* string, const char* text) {
    const auto begin = reinterpret_cast<uintptr_t>(data(string));
    return reinterpret_cast<uintptr_t>(text) - begin <= string->capacity;
}

// A private copy of a text that points into the buffer being edited. Short
// ones stay on the stack so inline strings never touch the heap.
class TextCopy {
public:
    TextCopy(const char* text, size_t size)
        : text_(size <= sizeof(local_) ? local_ : static_cast<char*>(malloc(size))) {
        memcpy(text_, text, size);
    }
    ~TextCopy() {
        if(text_ != local_) free(text_);
    }
    TextCopy(const TextCopy&) = delete;
    TextCopy& operator=(const TextCopy&) = delete;

    const char* get() const { return text_; }

private:
    char local_[kInlineCapacity + 1];
    char* text_;
};

// Replaces `length` bytes at `position` with `count` bytes of `text`, which
// may point into the string itself. Every edit of the content goes through
// here.
void splice(ToviString* string, size_t position, size_t length, const char* text, size_t count) {
    char* const old = data(string);
    const size_t tail = string->size - position - length;
    const size_t size = string->size - length + count;

    if(size > string->capacity) {
        const size_t capacity = grown_capacity(string->capacity, size);
        char* buffer = allocate_buffer(capacity);
        memcpy(buffer, old, position);
        memcpy(buffer + position, text, count);
        memcpy(buffer + position + count, old + position + length, tail);
        adopt_buffer(string, buffer, capacity);
        set_size(string, size);
        return;
    }

    if(points_into(string, text)) {
        const TextCopy copy(text, count);
        memmove(old + position + count, old + position + length, tail);
        memcpy(old + position, copy.get(), count);
    } else {
        memmove(old + position + count, old + position + length, tail);
        memcpy(old + position, text, count);
    }
    set_size(string, size);
}

// Collects the formatter's output without disturbing the current text, which
// the arguments may point into: first in the free space behind the text's
// NUL, then, once that runs out, in a new buffer that replaces the old one
// when formatting is done. A string reused for formatting soon has enough
// free space and formats without allocating.
class FormatSink {
public:
    // Keeps the first `keep` bytes of the text and puts the output after them.
    FormatSink(ToviString* string, size_t keep)
        : string_(string),
          keep_(keep),
          output_(data(string) + string->size + 1),
          room_(string->capacity - string->size) {}

    FormatSink(const FormatSink&) = delete;
    FormatSink& operator=(const FormatSink&) = delete;

    ~FormatSink() { free(buffer_); }

    static void write(const char* piece, size_t size, void* context) {
        auto* sink = static_cast<FormatSink*>(context);
        if(size > sink->room_ - sink->length_) sink->make_room(size);
        memcpy(sink->output_ + sink->length_, piece, size);
        sink->length_ += size;
    }

    // Makes the output the string's text; returns the new size.
    size_t finish() {
        const size_t size = keep_ + length_;
        if(buffer_ != nullptr) {
            adopt_buffer(string_, buffer_, buffer_capacity_);
            buffer_ = nullptr;
        } else {
            memmove(data(string_) + keep_, output_, length_);
        }
        set_size(string_, size);
        return size;
    }

private:
    void make_room(size_t size) {
        const size_t used = keep_ + length_;
        const size_t base = buffer_ != nullptr ? buffer_capacity_ : string_->capacity;
        const size_t capacity = grown_capacity(base, used + size);
        char* buffer = allocate_buffer(capacity);
        if(buffer_ != nullptr) {
            memcpy(buffer, buffer_, used);
            free(buffer_);
        } else {
            memcpy(buffer, data(string_), keep_);
            memcpy(buffer + keep_, output_, length_);
        }
        buffer_ = buffer;
        buffer_capacity_ = capacity;
        output_ = buffer + keep_;
        room_ = capacity - keep_;
    }

    ToviString* string_;
    size_t keep_;
    char* output_;
    size_t room_;
    size_t length_ = 0;
    char* buffer_ = nullptr;
    size_t buffer_capacity_ = 0;
};

int format_into(ToviString* string, size_t keep, const char* format, va_list args) {
    tovi_check(string);
    tovi_check(format);
    FormatSink sink(string, keep);
    print_vformat(FormatSink::write, &sink, format, args);
    return static_cast<int>(sink.finish());
}

int compare(std::string_view left, std::string_view right) {
    // string_view compares as char, which may be signed; strcmp order needs
    // unsigned bytes.
    const int order = memcmp(left.data(), right.data(), std::min(left.size(), right.size()));
    if(order != 0) return order;
    if(left.size() == right.size()) return 0;
    return left.size() < right.size() ? -1 : 1;
}

// Length of a UTF-8 sequence from its lead byte and the allowed range of its
// second byte, which rules out overlong forms, surrogates and code points
// beyond U+10FFFF. Zero for a byte that cannot start a sequence.
struct Utf8Lead {
    uint8_t length;
    uint8_t low;
    uint8_t high;
};

Utf8Lead utf8_lead(uint8_t byte) {
    if(byte < 0x80) return {1, 0, 0};
    if(byte < 0xC2) return {0, 0, 0};
    if(byte < 0xE0) return {2, 0x80, 0xBF};
    if(byte == 0xE0) return {3, 0xA0, 0xBF};
    if(byte == 0xED) return {3, 0x80, 0x9F};
    if(byte < 0xF0) return {3, 0x80, 0xBF};
    if(byte == 0xF0) return {4, 0x90, 0xBF};
    if(byte < 0xF4) return {4, 0x80, 0xBF};
    if(byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

ToviString* tovi_string_alloc(void) {
    auto* string = static_cast<ToviString*>(malloc(sizeof(ToviString)));
    string->size = 0;
    string->capacity = kInlineCapacity;
    string->local[0] = '\0';
    return string;
}

ToviString* tovi_string_alloc_set(const ToviString* source) {
    tovi_check(source);
    ToviString* string = tovi_string_alloc();
    tovi_string_set(string, source);
    return string;
}

ToviString* tovi_string_alloc_set_str(const char* text) {
    tovi_check(text);
    ToviString* string = tovi_string_alloc();
    tovi_string_set_str(string, text);
    return string;
}

ToviString* tovi_string_alloc_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ToviString* string = tovi_string_alloc_vprintf(format, args);
    va_end(args);
    return string;
}

ToviString* tovi_string_alloc_vprintf(const char* format, va_list args) {
    tovi_check(format);
    ToviString* string = tovi_string_alloc();
    tovi_string_vprintf(string, format, args);
    return string;
}

void tovi_string_free(ToviString* string) {
    tovi_check(string);
    if(!is_inline(string)) free(string->heap);
    free(string);
}

void tovi_string_move(ToviString* target, ToviString* source) {
    tovi_check(target);
    tovi_check(source);
    // Moving a string into itself would free it.
    tovi_check(target != source);
    if(!is_inline(target)) free(target->heap);
    *target = *source;
    free(source);
}

void tovi_string_reset(ToviString* string) {
    tovi_check(string);
    // The buffer stays: a reset string is usually filled again.
    set_size(string, 0);
}

void tovi_string_reserve(ToviString* string, size_t size) {
    tovi_check(string);
    if(size <= string->capacity) return;
    char* buffer = allocate_buffer(size);
    memcpy(buffer, data(string), string->size + 1);
    adopt_buffer(string, buffer, size);
}

void tovi_string_set(ToviString* string, const ToviString* source) {
    tovi_check(string);
    tovi_check(source);
    if(string == source) return;
    splice(string, 0, string->size, data(source), source->size);
}

void tovi_string_set_str(ToviString* string, const char* text) {
    tovi_check(string);
    tovi_check(text);
    splice(string, 0, string->size, text, strlen(text));
}

void tovi_string_set_n(ToviString* string, const ToviString* source, size_t offset, size_t length) {
    tovi_check(string);
    tovi_check(source);
    offset = std::min(offset, source->size);
    length = std::min(length, source->size - offset);
    splice(string, 0, string->size, data(source) + offset, length);
}

int tovi_string_printf(ToviString* string, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int size = tovi_string_vprintf(string, format, args);
    va_end(args);
    return size;
}

int tovi_string_vprintf(ToviString* string, const char* format, va_list args) {
    return format_into(string, 0, format, args);
}

void tovi_string_cat(ToviString* string, const ToviString* other) {
    tovi_check(string);
    tovi_check(other);
    splice(string, string->size, 0, data(other), other->size);
}

void tovi_string_cat_str(ToviString* string, const char* text) {
    tovi_check(string);
    tovi_check(text);
    splice(string, string->size, 0, text, strlen(text));
}

int tovi_string_cat_printf(ToviString* string, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int size = tovi_string_cat_vprintf(string, format, args);
    va_end(args);
    return size;
}

int tovi_string_cat_vprintf(ToviString* string, const char* format, va_list args) {
    tovi_check(string);
    return format_into(string, string->size, format, args);
}

void tovi_string_push_back(ToviString* string, char byte) {
    tovi_check(string);
    if(string->size == string->capacity) {
        const size_t capacity = grown_capacity(string->capacity, string->size + 1);
        char* buffer = allocate_buffer(capacity);
        memcpy(buffer, data(string), string->size);
        adopt_buffer(string, buffer, capacity);
    }
    char* const text = data(string);
    text[string->size] = byte;
    text[++string->size] = '\0';
}

const char* tovi_string_get_cstr(const ToviString* string) {
    tovi_check(string);
    return data(string);
}

size_t tovi_string_size(const ToviString* string) {
    tovi_check(string);
    return string->size;
}

bool tovi_string_empty(const ToviString* string) {
    tovi_check(string);
    return string->size == 0;
}

char tovi_string_get_char(const ToviString* string, size_t index) {
    tovi_check(string);
    tovi_check(index < string->size);
    return data(string)[index];
}

size_t tovi_string_utf8_length(const ToviString* string) {
    tovi_check(string);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data(string));
    const size_t size = string->size;
    size_t count = 0;
    for(size_t index = 0; index < size; ++count) {
        const Utf8Lead lead = utf8_lead(bytes[index]);
        if(lead.length == 0 || lead.length > size - index) return TOVI_STRING_NOT_FOUND;
        if(lead.length > 1) {
            const uint8_t second = bytes[index + 1];
            if(second < lead.low || second > lead.high) return TOVI_STRING_NOT_FOUND;
            for(size_t next = 2; next < lead.length; ++next) {
                if((bytes[index + next] & 0xC0) != 0x80) return TOVI_STRING_NOT_FOUND;
            }
        }
        index += lead.length;
    }
    return count;
}

uint32_t tovi_string_hash(const ToviString* string) {
    tovi_check(string);
    // 32-bit FNV-1a.
    uint32_t hash = 2166136261U;
    for(const char byte : view(string)) {
        hash = (hash ^ static_cast<uint8_t>(byte)) * 16777619U;
    }
    return hash;
}

int tovi_string_cmp(const ToviString* string, const ToviString* other) {
    tovi_check(string);
    tovi_check(other);
    return compare(view(string), view(other));
}

int tovi_string_cmp_str(const ToviString* string, const char* text) {
    tovi_check(string);
    tovi_check(text);
    return compare(view(string), text);
}

bool tovi_string_equal(const ToviString* string, const ToviString* other) {
    tovi_check(string);
    tovi_check(other);
    return view(string) == view(other);
}

bool tovi_string_equal_str(const ToviString* string, const char* text) {
    tovi_check(string);
    tovi_check(text);
    return view(string) == text;
}

bool tovi_string_start_with(const ToviString* string, const ToviString* prefix) {
    tovi_check(string);
    tovi_check(prefix);
    return view(string).starts_with(view(prefix));
}

bool tovi_string_start_with_str(const ToviString* string, const char* prefix) {
    tovi_check(string);
    tovi_check(prefix);
    return view(string).starts_with(prefix);
}

bool tovi_string_end_with_str(const ToviString* string, const char* suffix) {
    tovi_check(string);
    tovi_check(suffix);
    return view(string).ends_with(suffix);
}

size_t tovi_string_search_str(const ToviString* string, const char* needle, size_t start) {
    tovi_check(string);
    tovi_check(needle);
    return view(string).find(needle, start);
}

size_t tovi_string_search_char(const ToviString* string, char byte, size_t start) {
    tovi_check(string);
    return view(string).find(byte, start);
}

size_t tovi_string_search_rchar(const ToviString* string, char byte, size_t start) {
    tovi_check(string);
    const size_t position = view(string).rfind(byte);
    return position != TOVI_STRING_NOT_FOUND && position >= start ? position
                                                                  : TOVI_STRING_NOT_FOUND;
}

void tovi_string_replace_at(ToviString* string, size_t position, size_t length, const char* text) {
    tovi_check(string);
    tovi_check(text);
    tovi_check(position <= string->size);
    length = std::min(length, string->size - position);
    splice(string, position, length, text, strlen(text));
}

size_t tovi_string_replace_str(ToviString* string,
                               const char* needle,
                               const char* replacement,
                               size_t start) {
    tovi_check(string);
    tovi_check(needle);
    tovi_check(replacement);
    const size_t position = view(string).find(needle, start);
    if(position != TOVI_STRING_NOT_FOUND) {
        splice(string, position, strlen(needle), replacement, strlen(replacement));
    }
    return position;
}

void tovi_string_left(ToviString* string, size_t index) {
    tovi_check(string);
    if(index < string->size) set_size(string, index);
}

void tovi_string_right(ToviString* string, size_t index) {
    tovi_check(string);
    splice(string, 0, std::min(index, string->size), "", 0);
}

void tovi_string_mid(ToviString* string, size_t index, size_t size) {
    tovi_check(string);
    tovi_string_right(string, index);
    tovi_string_left(string, size);
}

void tovi_string_trim(ToviString* string, const char* chars) {
    tovi_check(string);
    tovi_check(chars);
    const std::string_view text = view(string);
    const size_t first = text.find_first_not_of(chars);
    if(first == std::string_view::npos) {
        set_size(string, 0);
        return;
    }
    const size_t last = text.find_last_not_of(chars);
    set_size(string, last + 1);
    splice(string, 0, first, "", 0);
}
