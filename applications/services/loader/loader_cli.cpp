/*
 * Implements the "loader" command's handler. The first word picks "open" or "kill", and anything
 * else prints the usage. "open" splits the rest into an application name and trimmed argument text
 * and hands both to the desktop. "kill" asks the loader to stop the running application and prints
 * one line for each status. Each action opens its record only for the call and closes it
 * afterwards.
 */
#include "loader_cli.h"

#include <string>
#include <string_view>

#include "cli/cli_args.h"
#include "loader.h"
#include "services/desktop/desktop.h"
#include "tovi/core/check.h"
#include "tovi/core/record.h"

namespace {

constexpr std::string_view kBlanks = " \n\r\t";

void write(const CliIo* io, const std::string& text) {
    io->write(text.c_str(), io->context);
}

void print_usage(const CliIo* io) {
    write(io, "Usage:\r\n");
    write(io, "loader <cmd> <args>\r\n");
    write(io, "Cmd list:\r\n");
    write(io, "\topen <Application Name:string>\t - Open application by name\r\n");
    write(io, "\tkill\t - Kill the current application\r\n");
}

// Text made only of blanks gives an empty view.
std::string_view trim(std::string_view text) {
    size_t start = text.find_first_not_of(kBlanks);
    if(start == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(kBlanks);
    return text.substr(start, end - start + 1);
}

// The application's name: a quoted text (blanks allowed, up to the closing
// quote or the line's end) or one word. `text` keeps what follows it.
std::string_view next_name(std::string_view& text) {
    // For example, ` "My App" x` gives the name `My App` and leaves ` x`, and `Clock 5` gives
    // `Clock` and leaves ` 5`; an unclosed quote takes the rest of the line as the name and leaves
    // nothing.
    size_t start = text.find_first_not_of(kBlanks);
    if(start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    bool quoted = text.front() == '"';
    if(quoted) text.remove_prefix(1);
    size_t end = quoted ? text.find('"') : text.find_first_of(kBlanks);
    std::string_view name = text.substr(0, end);
    // Adding `quoted`, which is 0 or 1, also drops the closing quote.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + quoted);
    return name;
}

void open(const CliIo* io, std::string_view rest) {
    std::string name(next_name(rest));
    if(name.empty()) {
        write(io, "No application provided\r\n");
        return;
    }
    std::string args(trim(rest));
    auto* desktop = static_cast<Desktop*>(tovi_record_open(RECORD_DESKTOP));
    // Empty argument text is passed as null.
    if(!desktop_replace_current_app(desktop, name.c_str(), args.empty() ? nullptr : args.c_str())) {
        write(io, "Failed to launch " + name + "\r\n");
    }
    tovi_record_close(RECORD_DESKTOP);
}

void kill(const CliIo* io) {
    auto* loader = static_cast<Loader*>(tovi_record_open(RECORD_LOADER));
    switch(loader_stop(loader)) {
    case LoaderStatusOk:
        write(io, "App stopped successfully\r\n");
        break;
    case LoaderStatusErrorAppNotRunning:
        write(io, "No app running\r\n");
        break;
    case LoaderStatusErrorInternal:
        // Internal means the running application refused the stop request.
        write(io, "Failed to stop: update app to support signals\r\n");
        break;
    default:
        write(io, "Failed to stop: unexpected loader status\n");
        break;
    }
    tovi_record_close(RECORD_LOADER);
}

}  // namespace

extern "C" void loader_cli_command(const CliIo* io, const char* args, void* context) {
    (void)context;
    tovi_check(io && io->write);
    // A null argument line is treated as empty, which leads to the usage text.
    std::string_view rest = args ? args : "";
    std::string_view command = cli::next_word(rest);
    if(command == "open") {
        open(io, rest);
    } else if(command == "kill" && trim(rest).empty()) {
        kill(io);
    } else {
        print_usage(io);
    }
}
