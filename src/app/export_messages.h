#pragma once

#include <cstdint>
#include <string>

// The window's messages about an export, each naming the file it concerns.

// An export that failed: "Cannot export to <file>: <reason>" and what the
// user can do about it. The reason is the exporter's own message (it may
// name the file again); an empty reason says only that the export failed.
// The advice is left out when the reason names its own remedy ("choose").
std::string exportFailedMessage(const std::string& fileName, const std::string& reason);

// A target refused before any work (the session's "Cannot create file <file>:
// <reason>"): "Cannot export to <file>: <reason>." and the advice to choose
// another file.
std::string exportRefusedMessage(const std::string& fileName, const std::string& refusal);

// The status bar's text after the user stopped an export of `fileName`,
// which stays as it was (or absent).
std::string exportCancelledMessage(const std::string& fileName);

// The status bar's text after an export of `rows` rows to `fileName` was
// written: " Exported 12 rows to <file>" (" 1 row").
std::string exportWrittenMessage(std::uint64_t rows, const std::string& fileName);

// The status bar's text when the written file could not be opened after
// the export: the written message, then ", but it could not be opened: "
// and the reason.
std::string exportNotOpenedMessage(std::uint64_t rows, const std::string& fileName,
                                   const std::string& reason);

// The status bar's text after an export that failed (the error report
// says why): " Export to <file> failed".
std::string exportFailedStatus(const std::string& fileName);
