#pragma once

#include "import/price_list_import.h"

#include <cstdint>
#include <string>

// What an import had to guess or lose, in words, for the batch mode's
// warning line and the window's status bar. Empty when there is nothing to
// say. The parts, in this order and joined by "; ":
//   "code page DOS 850 guessed, not clear-cut"
//   "12 lines read as UTF-8"                 (one part per other code page)
//   "3 characters replaced by ?"
//   "cut by a Ctrl-Z in line 10, 1,234 bytes after it not read"
//   "5 number fields left empty: no number"
std::string importNotes(const ImportResult& result);

// `count` with a comma between groups of three digits: "1,234,567".
std::string groupedDigits(std::uint64_t count);
