/*
 * Implements the "input" command: the argument text is split into words, "dump" streams the hub's
 * events to the pipe and "send" turns two names into one event. dump bridges threads with a small
 * queue. The hub callback only copies each event into it on the publisher's thread, and the
 * command's thread drains it between checks of should_stop.
 */
#include "input_cli.h"

#include <string.h>

#include <string>
#include <string_view>

#include "cli/cli_args.h"
#include "input.h"
#include "tovi/core/check.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/record.h"

namespace {

constexpr uint32_t kDumpQueueLength = 8;
constexpr uint32_t kDumpPollMs = 100;

void print_usage(const InputCliIo* io) {
    io->write("Usage: input <command>\r\n", io->context);
    io->write("Commands:\r\n", io->context);
    io->write("\tdump - Dumps incoming input events\r\n", io->context);
    io->write("\tsend <key> <type> - Inject input\r\n", io->context);
}

// Exact and case-sensitive, as the names are printed.
template <typename Value>
bool find_name(std::string_view name, uint8_t count, const char* (*name_of)(Value), Value& value) {
    // Only values below `count` are tried, so name_of is never asked for one out of range.
    for(uint8_t i = 0; i < count; i++) {
        if(name == name_of(static_cast<Value>(i))) {
            value = static_cast<Value>(i);
            return true;
        }
    }
    return false;
}

// Runs in the input thread: copy and leave; a full queue drops the event.
void queue_event(const void* message, void* context) {
    (void)tovi_message_queue_put(static_cast<ToviMessageQueue*>(context), message, 0);
}

void dump(const InputCliIo* io) {
    io->write("Press CTRL+C to stop\r\n", io->context);
    auto* hub = static_cast<ToviPubSub*>(tovi_record_open(RECORD_INPUT_EVENTS));
    ToviMessageQueue* queue = tovi_message_queue_alloc(kDumpQueueLength, sizeof(InputEvent));
    ToviPubSubSubscription* subscription = tovi_pubsub_subscribe(hub, queue_event, queue);
    // The 100 ms poll lets a stop request be noticed within about that time even when no key
    // moves.
    while(!io->should_stop(io->context)) {
        InputEvent event;
        if(tovi_message_queue_get(queue, &event, kDumpPollMs) != ToviStatusOk) continue;
        std::string line = std::string("key: ") + input_get_key_name(event.key) +
                           " type: " + input_get_type_name(event.type) + "\r\n";
        io->write(line.c_str(), io->context);
    }
    // Unsubscribed before the queue is freed, so the callback can no longer write into it.
    tovi_pubsub_unsubscribe(hub, subscription);
    tovi_message_queue_free(queue);
    tovi_record_close(RECORD_INPUT_EVENTS);
}

void send(std::string_view key_name, std::string_view type_name, const InputCliIo* io) {
    InputKey key;
    InputType type;
    if(!find_name(key_name, InputKeyMAX, input_get_key_name, key) ||
       !find_name(type_name, InputTypeMAX, input_get_type_name, type)) {
        print_usage(io);
        return;
    }
    // Straight on the hub: no timing, no absolute state, press number 0.
    InputEvent event = {key, type, 0, 0};
    auto* hub = static_cast<ToviPubSub*>(tovi_record_open(RECORD_INPUT_EVENTS));
    tovi_pubsub_publish(hub, &event);
    tovi_record_close(RECORD_INPUT_EVENTS);
}

}  // namespace

extern "C" void input_cli_command(const InputCliIo* io, const char* args, void*) {
    tovi_check(io && io->write && io->should_stop);
    // A null `args` reads as no words. dump takes no further word and send exactly two; anything
    // else prints the usage.
    std::string_view rest = args ? args : "";
    std::string_view command = cli::next_word(rest);
    if(command == "dump" && cli::next_word(rest).empty()) {
        dump(io);
    } else if(command == "send") {
        std::string_view key = cli::next_word(rest);
        std::string_view type = cli::next_word(rest);
        if(key.empty() || type.empty() || !cli::next_word(rest).empty()) {
            print_usage(io);
        } else {
            send(key, type, io);
        }
    } else {
        print_usage(io);
    }
}
