#pragma once

#include <stdexcept>
#include <string>

// The base of every error of the system. Like every error it carries its
// message text; an error about a file also carries the file's name as the
// user gave it and the system's reason (strerror's text of the errno), so
// that a caller can report the file without taking the message apart.
//
// The two messages for a file that cannot be written, the same for every
// format and in the window and the batch mode:
//   createMessage   "Cannot create file <file>: <reason>"  the file cannot be
//                   made (no folder, no right to write in it, a link whose
//                   file cannot be created, ...)
//   writeMessage    "Cannot write file <file>: <reason>"   the bytes cannot be
//                   stored (disk full, file too big, a failed close, ...)
// Errors whose wording the system's own behaviour fixes ("Cannot open file
// ...", "File not found", "Cannot create file ..." of the working file) keep
// it and still carry the file and the reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& message, std::string file = {}, std::string reason = {})
        : std::runtime_error(message)
        , m_file(std::move(file))
        , m_reason(std::move(reason)) {}

    // The file the error is about, as given; empty when it is about none.
    const std::string& file() const { return m_file; }
    // The system's reason, empty when there is none.
    const std::string& reason() const { return m_reason; }

    // strerror's text of errorNumber ("No space left on device").
    static std::string reasonOf(int errorNumber);
    static std::string createMessage(const std::string& file, int errorNumber);
    static std::string writeMessage(const std::string& file, int errorNumber);
    // The same with a reason in words (not an errno).
    static std::string createMessage(const std::string& file, const std::string& reason);
    static std::string writeMessage(const std::string& file, const std::string& reason);

private:
    std::string m_file;
    std::string m_reason;
};

// The text to report for an exception: its message, except for an
// allocation that failed, whose what() says only "std::bad_alloc":
// "Out of memory".
std::string exceptionText(const std::exception& error);
