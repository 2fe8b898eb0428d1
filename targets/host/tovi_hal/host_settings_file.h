#pragma once

// The small "key=value" files in which the simulated board describes its
// parts (the SD card, the device identity). Lines starting with '#' and
// blank lines are comments; blanks around keys and values are ignored.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

class SettingsFile {
public:
    // The entries of the file at `path`; nothing when it cannot be read.
    static std::optional<SettingsFile> read(const std::string& path);

    // The value of `key`, or nothing.
    std::optional<std::string> get(const std::string& key) const;
    // Replaces the value of `key`, or adds it at the end.
    void set(const std::string& key, const std::string& value);

    // Writes `comment` (lines without '#') and the entries, replacing the
    // file whole. False when the file cannot be written.
    bool write(const std::string& path, const std::string& comment) const;

    // The number (from 1) of the first line read that is neither a comment
    // nor "key=value", the sign of a damaged file; such lines are left out.
    std::optional<size_t> first_bad_line() const { return first_bad_line_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
    std::optional<size_t> first_bad_line_;
};

// `text` quoted for a warning line: at most 32 characters, anything but
// printable ASCII shown as '?'.
std::string quoted_for_warning(const std::string& text);

// Replaces the file at `path` with `content`, never leaving a cut file: the
// content goes to "<path>.new", which is then renamed over it. On failure
// the temporary file is removed and `error` says what failed.
bool write_file_whole(const std::string& path, const std::string& content, std::string& error);
bool write_file_whole(const std::string& path, const std::string& content);

}  // namespace host
