#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The spool: typed cells in strictly increasing (row, column) order, kept as
// compact binary records in a byte buffer that moves to a nameless temporary
// file (openAnonymousFile: gone when closed, however the process ends) once it
// holds more than kMemoryLimit bytes. The file is made in the spool's
// directory, by default the temporary directory ($TMPDIR, else /tmp). The
// file never leaves this process, so numbers are stored in host byte order.
//
// Record layout (one per cell):
//   tag      1 byte   bits 0-1: kind (0 null, 1 int32, 2 double, 3 string);
//                     bit 2 set: the cell follows the previous one in its row
//                     (same row, column + 1) and no position follows
//   rowDelta varint   only without bit 2: row minus the previous cell's row
//                     (the row before the first cell is 0)
//   column   varint   only without bit 2: the 1-based column
//   payload           int32: zigzag varint; double: 8 bytes;
//                     string: varint byte count, then the Windows-1252 bytes
// A varint is 7 bits a byte, least significant group first, high bit set on
// every byte but the last.

enum class SpreadsheetCellKind : std::uint8_t { Null = 0, Integer = 1, Double = 2, String = 3 };

// One decoded cell. `text` points into the reader's buffer or the owner's
// storage and stays valid only until the next read.
struct SpreadsheetCellView {
    int column = 0;
    int row = 0;
    SpreadsheetCellKind kind = SpreadsheetCellKind::Null;
    std::int32_t integer = 0;
    double number = 0;
    std::string_view text;
};

class SpreadsheetSpool {
public:
    static constexpr std::size_t kMemoryLimit = 4 << 20;

    // `directory`: where the temporary file goes; empty: temporaryDirectory()
    // at the time the file is made.
    explicit SpreadsheetSpool(std::string directory = {})
        : m_directory(std::move(directory)) {}
    ~SpreadsheetSpool();
    SpreadsheetSpool(const SpreadsheetSpool&) = delete;
    SpreadsheetSpool& operator=(const SpreadsheetSpool&) = delete;

    // True when (row, column) comes after the last appended cell, so that
    // append() may take it.
    bool acceptsNext(int column, int row) const {
        return row > m_lastRow || (row == m_lastRow && column > m_lastColumn);
    }

    // REQUIRES: acceptsNext(cell.column, cell.row). Throws SpreadsheetError
    // when the temporary file cannot be written.
    void append(const SpreadsheetCellView& cell);

    // Hands every complete run of records of at least kBlockSize bytes to
    // `listener` as it is appended (in order, each record exactly once, the
    // view valid only during the call). The records already in the file when
    // the listener is installed (the first fileSize() bytes) are not handed:
    // read them with readFile(); those still in memory are.
    static constexpr std::size_t kBlockSize = 256 << 10;
    using BlockListener = std::function<void(std::string_view records)>;
    void setBlockListener(BlockListener listener) {
        m_listener = std::move(listener);
        m_handedOff = 0;
    }
    // Hands the records not handed yet, however few, to the listener.
    void flushToListener();

    // Decodes the record at `position` of a run of records and advances
    // `position`; `row` and `column` carry the previous cell's position from
    // record to record (both 0 before the first record of the spool).
    static void decode(const char* data, std::size_t& position, int& row, int& column,
                       SpreadsheetCellView& cell);

    // Bytes of records in the temporary file. The file only grows, so its
    // first fileSize() bytes stay as they are.
    std::uint64_t fileSize() const { return m_fileSize; }
    // Reads `size` bytes at `offset` of the file into `out`.
    // REQUIRES: offset + size <= a fileSize() seen before. Safe to call from
    // another thread while the owner appends. Throws SpreadsheetError.
    void readFile(std::uint64_t offset, std::size_t size, char* out) const;

    bool empty() const { return m_cellCount == 0; }
    std::uint64_t cellCount() const { return m_cellCount; }
    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }

    // Reads the cells back in order. The spool must not be appended to while
    // a reader is in use.
    class Reader {
    public:
        explicit Reader(const SpreadsheetSpool& spool);
        // Reads only the first `fileBytes` bytes of the file (records the
        // file held at some earlier time), never the memory buffer; such a
        // reader may run on another thread while the owner appends.
        Reader(const SpreadsheetSpool& spool, std::uint64_t fileBytes);
        // Decodes the next cell into `cell`; false at the end.
        bool next(SpreadsheetCellView& cell);

    private:
        bool ensure(std::size_t count);

        const SpreadsheetSpool& m_spool;
        std::string m_window;       // bytes read from the file, not yet decoded
        std::size_t m_position = 0; // decode position in m_window
        std::uint64_t m_fileOffset = 0;
        std::uint64_t m_fileEnd = 0;
        bool m_fileOnly = false;
        bool m_inMemory = false; // true once the file is exhausted
        int m_row = 0;
        int m_column = 0;
    };

private:
    void spill();

    BlockListener m_listener;
    std::size_t m_handedOff = 0;  // bytes of m_buffer already handed to m_listener
    std::string m_buffer;         // records not yet in the file
    std::string m_directory;      // where the file is made; empty: temporaryDirectory()
    int m_fd = -1;                // the file of the records spilled so far, or -1
    std::uint64_t m_fileSize = 0; // bytes in the file
    std::uint64_t m_cellCount = 0;
    int m_lastRow = 0;
    int m_lastColumn = 0;
};
