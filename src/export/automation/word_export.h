#pragma once

#include "export/automation/ole_server_export.h"
#include "export/automation/word_grid_format.h"

#include <ctime>
#include <functional>
#include <string>

// TDBGridWordExport hands the grid and every row of its table to the word
// processor ("Word.Application") and has it save the document: a new
// document with one table (a title row, then one row per table row) in one
// of the word processor's table formats, and a date line after it.
//
// The calls, in order (app = the server's application object; table = the
// object that call 7 returns; a chain starting at app is made anew each time):
//    1  app.Visible := <visible()>                      only for a server it started
//    2  app.Documents.Add()
//    3  app.ActiveDocument.Range.Font.Name := <grid font name>
//    4  app.ActiveDocument.Range.Font.Size := <grid font size, points>
//    5  app.ActiveDocument.PageSetup.Orientation := 0 portrait | 1 landscape
//    6  range := app.ActiveDocument.Range               the still empty document
//    7  table := app.ActiveDocument.Tables.Add(range, R + 1, &<visible columns>)
//    8  app.ActiveDocument.Range.InsertAfter("Date <short date> <long time>")
//    9  table.AutoFormat(Format := <wordFormat()>)
//   10  table.Cell(1, &c).Range.InsertAfter(&<title>)  per visible column
//   11  table.Cell(&r, &c).Range.InsertAfter(<text>)   per non-null exportable value
//   12  table.UpdateAutoFormat()                         after the row walk
//   13  app.ActiveDocument.SaveAs(&<fileName()>)         saveOutput()
//   14  app.ActiveDocument.Close(0, &missing, &missing)  closeOutput()
//   15  app.Quit()                                       closeOutput()
// (& marks an argument passed by reference.) Calls 14 and 15 are made when
// close() is scAlways, or scNewInstance and the export started the server.
//
// Calls 1 to 12 are buildDocument(); the connection and call 13 are the
// skeleton of TOleServerExport.
//
// Errors (every one goes through handleExportError(), so hadError() is set):
//   - no server can be reached: the run returns false and writes nothing; an
//     existing target file stays as it was;
//   - a cell (reading its value or call 11): the run returns false, nothing
//     is saved, the server is still closed;
//   - any other call of the generation: the rest is skipped, what was built
//     is saved;
//   - SaveAs, Close, Quit: recorded; after a failed Close or Quit the server
//     reference stays held and the destructor tries again.
// The destructor runs closeOutput() and swallows whatever it raises (with
// silent() false, or an onException handler that throws): an exporter being
// destroyed has nobody left to report to, and the server reference is
// released with it in any case.
//
// Ownership: the server reference is owned (released by closeOutput() or the
// destructor); the registry is not owned and REQUIRES: outlives the exporter.
// Single-threaded: the UI thread.
class TDBGridWordExport : public TOleServerExport {
public:
    // The local date and time that call 8 writes.
    using LocalClock = std::function<std::tm()>;

    // registry: where "Word.Application" is found (the program's built-in
    // servers, a recording server in tests).
    TDBGridWordExport(TComponent* owner, AutomationRegistry& registry);
    ~TDBGridWordExport() override;

    // The table-format code 16..23 (default 18). Raises std::invalid_argument
    // for any other value.
    TWordGridFormat wordFormat() const { return m_wordFormat; }
    void setWordFormat(TWordGridFormat format);
    // Default: the current local time.
    void setLocalClock(LocalClock clock) { m_clock = std::move(clock); }

    // "Date " + short date + " " + long time of `time`, in the patterns of
    // formatSettings().
    static std::string dateText(const std::tm& time);

protected:
    // Calls 1 to 12 on the connected server. A failed cell sets result to
    // false and is recorded; any other failure leaves as an exception.
    void buildDocument(bool& result) override;
    void closeOutput() override;

private:
    TWordGridFormat m_wordFormat = wdTableFormatGrid3;
    LocalClock m_clock;
};
