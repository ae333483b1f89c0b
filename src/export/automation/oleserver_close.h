#pragma once

// Options shared by the Word and the Excel export.

// When the closing step of an export closes the document (or workbook) and
// ends the automation server:
//   scNever        never: the server and the document stay open for the user
//   scNewInstance  only a server that the export started itself
//   scAlways       also a server that was already running
enum class TOleServerClose { scNever = 0, scNewInstance = 1, scAlways = 2 };

// Page orientation of the exported document. The word processor takes the
// value as it is (0, 1); the spreadsheet counts from 1 (portrait 1,
// landscape 2).
enum class TWordOrientation { woPortrait = 0, woLandscape = 1 };
