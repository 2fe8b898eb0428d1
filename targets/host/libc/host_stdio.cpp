// The C library's standard streams for firmware threads. A ToviThread's
// printf, puts and putchar go to its own standard output (where a command's
// output reaches its console) and getchar reads its standard input. Host
// threads outside the firmware keep the host's streams. The formatted-output
// family always uses the firmware's formatter, so the host prints what the
// processor prints.

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "print/print.h"
#include "tovi/core/thread.h"

extern "C" {
int __real_vprintf(const char* format, va_list args);
int __real_puts(const char* text);
int __real_putchar(int c);
int __real_putc(int c, FILE* stream);
int __real_fputc(int c, FILE* stream);
int __real_fflush(FILE* stream);
int __real_getchar(void);
int __real_getc(FILE* stream);
int __real_fgetc(FILE* stream);
}

namespace {

bool routed() {
    return tovi_thread_get_current() != nullptr;
}

// Collects formatted output so that one printf reaches the thread's standard
// output in as few writes as possible.
struct StdoutCollector {
    char buffer[128];
    size_t used = 0;

    void flush() {
        if(used) tovi_thread_stdout_write(buffer, used);
        used = 0;
    }

    static void write(const char* data, size_t size, void* context) {
        auto* self = static_cast<StdoutCollector*>(context);
        while(size > 0) {
            size_t room = sizeof(self->buffer) - self->used;
            if(room == 0) {
                self->flush();
                room = sizeof(self->buffer);
            }
            size_t part = size < room ? size : room;
            std::memcpy(self->buffer + self->used, data, part);
            self->used += part;
            data += part;
            size -= part;
        }
    }
};

int routed_vprintf(const char* format, va_list args) {
    StdoutCollector collector;
    int length = print_vformat(StdoutCollector::write, &collector, format, args);
    collector.flush();
    return length;
}

int routed_putchar(int c) {
    char byte = static_cast<char>(c);
    tovi_thread_stdout_write(&byte, 1);
    return static_cast<unsigned char>(byte);
}

int routed_getchar() {
    char byte = 0;
    if(tovi_thread_stdin_read(&byte, 1, ToviWaitForever) == 0) return EOF;
    return static_cast<unsigned char>(byte);
}

}  // namespace

extern "C" {

int __wrap_vprintf(const char* format, va_list args) {
    return routed() ? routed_vprintf(format, args) : __real_vprintf(format, args);
}

int __wrap_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = __wrap_vprintf(format, args);
    va_end(args);
    return length;
}

int __wrap_puts(const char* text) {
    if(!routed()) return __real_puts(text);
    tovi_thread_stdout_write(text, strlen(text));
    tovi_thread_stdout_write("\n", 1);
    return 1;
}

int __wrap_putchar(int c) {
    return routed() ? routed_putchar(c) : __real_putchar(c);
}

int __wrap_putc(int c, FILE* stream) {
    return stream == stdout && routed() ? routed_putchar(c) : __real_putc(c, stream);
}

int __wrap_fputc(int c, FILE* stream) {
    return stream == stdout && routed() ? routed_putchar(c) : __real_fputc(c, stream);
}

int __wrap_fflush(FILE* stream) {
    if((stream == stdout || stream == nullptr) && routed()) {
        tovi_thread_stdout_flush();
        if(stream == stdout) return 0;
    }
    return __real_fflush(stream);
}

int __wrap_getchar(void) {
    return routed() ? routed_getchar() : __real_getchar();
}

int __wrap_getc(FILE* stream) {
    return stream == stdin && routed() ? routed_getchar() : __real_getc(stream);
}

int __wrap_fgetc(FILE* stream) {
    return stream == stdin && routed() ? routed_getchar() : __real_fgetc(stream);
}

int __wrap_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    return print_vsnprintf(buffer, size, format, args);
}

int __wrap_snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = print_vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

int __wrap_vsprintf(char* buffer, const char* format, va_list args) {
    return print_vsnprintf(buffer, INT_MAX, format, args);
}

int __wrap_sprintf(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = print_vsnprintf(buffer, INT_MAX, format, args);
    va_end(args);
    return length;
}

}  // extern "C"
