/*
 * Checks how oleErrorMessage turns a code and a server description into the text an exception
 * carries. A description that is not empty is trimmed at its end and wins over the code. An empty
 * description, or one that is only stops, falls back to the system message for the code, and a
 * code without one becomes "OLE error" plus eight lowercase hex digits. Unknown-name faults name
 * the member, and each listed system message is non-empty and ends without a full stop, so trimmed
 * and fallback texts look alike.
 */
#include "export/automation/ole_error.h"

#include <gtest/gtest.h>

namespace {

// Trimming works only from the end and goes on while the last byte is a blank, tab, line end or
// full stop. "Disk full. . .\n \r\n" loses its dots and spaces in turn down to "Disk full", while
// a stop inside the text and blanks at the start stay.
TEST(OleErrorMessage, ServerDescriptionLosesTrailingBlanksLineEndsAndFullStops) {
    const struct {
        const char* name;
        const char* description;
        const char* expected;
    } cases[] = {
        {"plain", "Disk full", "Disk full"},
        {"full stop", "Disk full.", "Disk full"},
        {"line end", "Disk full.\r\n", "Disk full"},
        {"several", "Disk full. . .\n \r\n", "Disk full"},
        {"tab", "Disk full\t", "Disk full"},
        {"inner stops stay", "File c:\\a.doc not found.", "File c:\\a.doc not found"},
        {"leading blanks stay", "  x", "  x"},
        {"ellipsis gone", "Wait...", "Wait"},
    };
    // OleCode::exception is passed so that only the description decides the text.
    for (const auto& c : cases)
        EXPECT_EQ(oleErrorMessage(OleCode::exception, c.description), c.expected) << c.name;
    // A trailing NUL, as a fixed-size description buffer leaves it.
    EXPECT_EQ(trimOleDescription(std::string_view("Disk full\t\0", 11)), "Disk full");
}

// A description that trims to nothing counts as empty: " ..\r\n" with typeMismatch gives "Type
// mismatch". The hex fallback is zero-padded, so 0x1F gives "0000001f".
TEST(OleErrorMessage, EmptyDescriptionFallsBackToSystemMessageThenCode) {
    const struct {
        const char* name;
        std::uint32_t code;
        const char* description;
        const char* expected;
    } cases[] = {
        {"known code", OleCode::unspecified, "", "Unspecified error"},
        {"only stops", OleCode::typeMismatch, " ..\r\n", "Type mismatch"},
        {"class string", OleCode::invalidClassString, "", "Invalid class string"},
        {"not running", OleCode::operationUnavailable, "", "Operation unavailable"},
        {"unknown code", 0x800A03EC, "", "OLE error 800a03ec"},
        {"small code pads to eight digits", 0x1F, "", "OLE error 0000001f"},
        {"description wins over code", 0x800A03EC, "Bad range.", "Bad range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oleErrorMessage(c.code, c.description), c.expected) << c.name;
}

// With unknownName the third argument is the member name set into the sentence, and
// notSupportedMessage builds the same sentence straight from a name.
TEST(OleErrorMessage, UnknownNameNamesTheMember) {
    EXPECT_EQ(oleErrorMessage(OleCode::unknownName, "", "Foo"),
              "Method 'Foo' not supported by automation object");
    EXPECT_EQ(notSupportedMessage("ActiveDocument"),
              "Method 'ActiveDocument' not supported by automation object");
}

TEST(OleErrorMessage, SystemMessagesCarryNoFullStop) {
    for (std::uint32_t code :
         {OleCode::notImplemented, OleCode::unspecified, OleCode::memberNotFound,
          OleCode::paramNotFound, OleCode::typeMismatch, OleCode::unknownName, OleCode::noNamedArgs,
          OleCode::exception, OleCode::overflow, OleCode::badParamCount, OleCode::paramNotOptional,
          OleCode::operationUnavailable, OleCode::invalidClassString, OleCode::classNotRegistered,
          OleCode::serverExecFailure, OleCode::rpcServerUnavailable}) {
        const std::string message = systemMessage(code);
        ASSERT_FALSE(message.empty()) << std::hex << code;
        EXPECT_NE(message.back(), '.') << message;
    }
    // systemMessage returns an empty string, not a placeholder, for a code it does not know.
    EXPECT_EQ(systemMessage(0x12345678), "");
}

} // namespace
