#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

// Entry points for hostile input, shared by the libFuzzer targets (one
// executable per entry, fuzz/CMakeLists.txt) and the replay test
// (tests/fuzz_replay), which feeds them every file of fuzz/corpus/<name>/ and
// fuzz/regressions/<name>/.
//
// Each entry takes arbitrary bytes, drives one reader of outside data with
// them and checks properties that hold for every input. A broken property
// throws FuzzCheckFailure. Errors that a component raises by design for bad
// input are caught inside the entry; any other exception leaves it, and a
// crash, a sanitizer report or a hang is a finding in itself.
//
// Entries may create files, only in a private directory under the system's
// temporary directory (removed when the process ends). Single-threaded.

// A property that did not hold; what() says which, with the values involved.
class FuzzCheckFailure : public std::logic_error {
public:
    explicit FuzzCheckFailure(const std::string& message)
        : std::logic_error(message) {}
};

using FuzzEntryFunction = void (*)(const std::uint8_t* data, std::size_t size);

// Decodes the input as one Trelm line. Every field depends only on its own
// columns; prices agree with an independent reading of the number.
void fuzzTrelmLine(const std::uint8_t* data, std::size_t size);

// Byte 0: read options (block size, decimal separator); the rest is a
// price-list file. The line reader agrees with an independent split of the
// file into lines; the import into the price-list table adds one row per
// line and loses none; saving the table and loading the working file again
// gives back every row unchanged.
void fuzzPriceListImport(const std::uint8_t* data, std::size_t size);

// Byte 0: separator and modes; the rest is one CSV line (and, as a value, the
// text to quote). The split covers the line exactly and stays in its limits;
// quoting a value and unquoting it gives the value back; setting a cell
// changes that cell only.
void fuzzCsvLine(const std::uint8_t* data, std::size_t size);

// Byte 0: table options (header row, header validation, backslash mode,
// case); byte 1: sort column; the rest is a working file for a table with one
// column of every kind. Opening fails only with the table's own errors; every
// field of every row reads; after a sort the rows are the same rows; the
// saved file loads back to the same rows.
void fuzzWorkingFile(const std::uint8_t* data, std::size_t size);

// The input as the text of an integer, float, Boolean, date, time, date-time
// and unix-time cell. A text that reads writes back as a text that reads to
// the same value.
void fuzzCellText(const std::uint8_t* data, std::size_t size);

// Byte 0: sort options; the rest gives the cells of rows (one row a line).
// The sort leaves a permutation of the rows, in order for text columns.
void fuzzSort(const std::uint8_t* data, std::size_t size);

// The input as a cell address of the built-in spreadsheet server. An
// accepted address is in range and spells back to itself, also as the Excel
// export spells it.
void fuzzCellAddress(const std::uint8_t* data, std::size_t size);

// Six bytes give a column and a row, also beyond the sheet's limits. The
// address the Excel export spells for them reads back as the same cell, or is
// refused when the cell lies outside the sheet.
void fuzzExportedCellAddress(const std::uint8_t* data, std::size_t size);

// Byte 0: bit 0 makes a character device among the names; the rest gives
// the arguments after "--export", one a line (names kept inside a private
// working directory that holds a price list, a regular file, a directory, a
// FIFO, links and hard links to the price list). The run exits 0, 1 or 2
// with one error line; it never exports over one of its price lists, never
// replaces a directory, FIFO or device, changes nothing when it fails and
// leaves no stand-in behind.
void fuzzExportTarget(const std::uint8_t* data, std::size_t size);

// Byte 0: separator (mod 5) and title line (bit 7); the rest gives the cells
// of a three-column text grid, each a length byte (mod 61) and its bytes. The
// CSV export's file, parsed back by an RFC 4180 reader, gives the titles and
// every row's texts.
void fuzzCsvExport(const std::uint8_t* data, std::size_t size);

// The same input layout. The XML export's packet is well-formed for expat,
// and the ROW attributes read back as the grid's texts (Windows-1252 decoded,
// a control byte XML cannot carry as U+FFFD).
void fuzzXmlExport(const std::uint8_t* data, std::size_t size);

struct FuzzEntry {
    const char* name; // the target's name: fuzz/corpus/<name>/, fuzz_<name>
    FuzzEntryFunction run;
};

// Every entry, in a fixed order.
std::span<const FuzzEntry> fuzzEntries();
