/*
 * Reads and writes small key=value files. read() trims each line and skips blanks and '#'
 * comments. It stores entries through set() in order of first appearance and remembers the number
 * of the first malformed line. write() renders the comment block and the entries, then hands the
 * text to write_file_whole. That function writes a temporary file and renames it over the target,
 * so the target holds either the old or the new content.
 */
#include "host_settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace host {
namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if(first == std::string::npos) return "";
    // The first check guarantees a non-blank character, so find_last_not_of cannot return npos
    // here; "  a = b \r" becomes "a = b", and the '\r' covers files with CRLF line ends.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool write_all(int fd, const std::string& content) {
    for(size_t done = 0; done < content.size();) {
        ssize_t written = write(fd, content.data() + done, content.size() - done);
        if(written < 0 && errno == EINTR) continue;
        // A zero-byte write makes no progress, so it counts as a failure instead of looping
        // forever.
        if(written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::optional<SettingsFile> SettingsFile::read(const std::string& path) {
    std::ifstream stream(path);
    if(!stream) return std::nullopt;
    SettingsFile file;
    size_t number = 0;
    for(std::string line; std::getline(stream, line);) {
        // Counting runs over every line, comments and blanks included, so the number matches what
        // an editor shows.
        number++;
        line = trimmed(line);
        if(line.empty() || line.front() == '#') continue;
        size_t equals = line.find('=');
        std::string key = equals == std::string::npos ? "" : trimmed(line.substr(0, equals));
        // A line without '=' and one with nothing before it, such as "=5", are dropped; only the
        // first such line's number is kept.
        if(key.empty()) {
            if(!file.first_bad_line_) file.first_bad_line_ = number;
            continue;
        }
        // A key seen twice keeps its first position and takes the later value, through set().
        file.set(key, trimmed(line.substr(equals + 1)));
    }
    return file;
}

std::optional<std::string> SettingsFile::get(const std::string& key) const {
    for(const auto& [name, value] : entries_) {
        if(name == key) return value;
    }
    return std::nullopt;
}

void SettingsFile::set(const std::string& key, const std::string& value) {
    for(auto& [name, old_value] : entries_) {
        if(name == key) {
            old_value = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

bool SettingsFile::write(const std::string& path, const std::string& comment) const {
    std::ostringstream content;
    std::istringstream comment_lines(comment);
    for(std::string line; std::getline(comment_lines, line);)
        content << (line.empty() ? "#" : "# " + line) << "\n";
    for(const auto& [name, value] : entries_)
        content << name << "=" << value << "\n";
    return write_file_whole(path, content.str());
}

std::string quoted_for_warning(const std::string& text) {
    constexpr size_t kShown = 32;
    std::string shown;
    for(unsigned char c : text.substr(0, kShown))
        shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}

bool write_file_whole(const std::string& path, const std::string& content, std::string& error) {
    std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if(fd < 0) {
        error = "cannot create " + temporary + ": " + strerror(errno);
        return false;
    }
    bool written = write_all(fd, content);
    // errno is saved here because close() may overwrite it.
    int write_error = errno;
    // A close() failure after a successful write still marks the write as failed, since close can
    // report an error for data written earlier.
    if(close(fd) != 0 && written) {
        written = false;
        write_error = errno;
    }
    if(!written) {
        error = "cannot write " + temporary + ": " + strerror(write_error);
    } else if(std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + strerror(errno);
    } else {
        return true;
    }
    // Each failure path removes the temporary file, so no stale "<path>.new" is left behind; the
    // target itself has not been replaced.
    unlink(temporary.c_str());
    return false;
}

bool write_file_whole(const std::string& path, const std::string& content) {
    std::string ignored;
    return write_file_whole(path, content, ignored);
}

}  // namespace host
