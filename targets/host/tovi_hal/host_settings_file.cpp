#include "host_settings_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace host {
namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if(first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::optional<SettingsFile> SettingsFile::read(const std::string& path) {
    std::ifstream stream(path);
    if(!stream) return std::nullopt;
    SettingsFile file;
    for(std::string line; std::getline(stream, line);) {
        line = trimmed(line);
        size_t equals = line.find('=');
        if(line.empty() || line.front() == '#' || equals == std::string::npos) continue;
        file.set(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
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

bool write_file_whole(const std::string& path, const std::string& content) {
    std::string temporary = path + ".new";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << content;
        stream.flush();
        if(!stream) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace host
