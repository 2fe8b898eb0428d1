#pragma once

// FAT's rules for long names, as the host layer applies them to the names of
// paths and to the entries of the card folder (ffunicode.cpp):
//   - trailing dots and spaces are no part of a name: "a.txt." and "a.txt "
//     are "a.txt", and a name of dots and spaces only is no name;
//   - names are UTF-8 and compare as FAT compares them, each character
//     through the up-case conversion (ff_wtoupper), so "é" and "É" match.

#include <cstdint>
#include <string_view>

namespace hostfs {

// The name as FAT keeps it: without trailing dots and spaces.
std::string_view fat_name(std::string_view name);

// False when `name` is no well-formed UTF-8.
bool valid_utf8(std::string_view name);

// Equal ignoring letter case as FAT does it.
bool same_name(std::string_view a, std::string_view b);

}  // namespace hostfs
