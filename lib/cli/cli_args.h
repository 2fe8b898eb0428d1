#pragma once

// Taking a command's argument text apart (C++ callers).

#include <algorithm>
#include <string_view>

namespace cli {

// The next word of `text`, split at blanks; `text` keeps what follows it.
// Empty when no word is left.
inline std::string_view next_word(std::string_view& text) {
    size_t start = text.find_first_not_of(' ');
    if(start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    size_t end = std::min(text.find(' '), text.size());
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

}  // namespace cli
