#pragma once

#include "base/file_error.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Errors of the automation layer.
//
// Two exception types meet here:
//   AutomationFault  what a server raises inside a member call: a failure
//                    code and the server's own description (possibly empty).
//   EOleError        what every caller of the layer sees: the one error class
//                    of the automation layer, carrying the final message text
//                    and the failure code (0 when the layer itself refused).
// The layer turns every fault into an EOleError with this message:
//   - the server's description with trailing spaces, line ends, other control
//     characters and full stops removed;
//   - for an unknown member name (code DISP_E_UNKNOWNNAME):
//     "Method '<name>' not supported by automation object";
//   - when the description is empty after trimming: the system's message for
//     the code (see systemMessage()), or "OLE error %.8x" (eight lower-case
//     hexadecimal digits) when the code has none.
// A call on a variant that holds no object reference raises
// "Variant does not reference an automation object".

// Failure codes (HRESULT values) the layer and the built-in servers use.
namespace OleCode {
inline constexpr std::uint32_t notImplemented = 0x80004001;       // E_NOTIMPL
inline constexpr std::uint32_t unspecified = 0x80004005;          // E_FAIL
inline constexpr std::uint32_t memberNotFound = 0x80020003;       // DISP_E_MEMBERNOTFOUND
inline constexpr std::uint32_t paramNotFound = 0x80020004;        // DISP_E_PARAMNOTFOUND
inline constexpr std::uint32_t typeMismatch = 0x80020005;         // DISP_E_TYPEMISMATCH
inline constexpr std::uint32_t unknownName = 0x80020006;          // DISP_E_UNKNOWNNAME
inline constexpr std::uint32_t noNamedArgs = 0x80020007;          // DISP_E_NONAMEDARGS
inline constexpr std::uint32_t exception = 0x80020009;            // DISP_E_EXCEPTION
inline constexpr std::uint32_t overflow = 0x8002000A;             // DISP_E_OVERFLOW
inline constexpr std::uint32_t badParamCount = 0x8002000E;        // DISP_E_BADPARAMCOUNT
inline constexpr std::uint32_t paramNotOptional = 0x8002000F;     // DISP_E_PARAMNOTOPTIONAL
inline constexpr std::uint32_t operationUnavailable = 0x800401E3; // MK_E_UNAVAILABLE
inline constexpr std::uint32_t invalidClassString = 0x800401F3;   // CO_E_CLASSSTRING
inline constexpr std::uint32_t classNotRegistered = 0x80040154;   // REGDB_E_CLASSNOTREG
inline constexpr std::uint32_t serverExecFailure = 0x80080005;    // CO_E_SERVER_EXEC_FAILURE
inline constexpr std::uint32_t rpcServerUnavailable = 0x800706BA; // RPC_S_SERVER_UNAVAILABLE
} // namespace OleCode

// The error every operation of the automation layer raises.
class EOleError : public FileError {
public:
    explicit EOleError(const std::string& message, std::uint32_t code = 0)
        : FileError(message)
        , m_code(code) {}

    // The failure code; 0 when the layer refused the call itself
    // ("Variant does not reference an automation object").
    std::uint32_t code() const { return m_code; }

private:
    std::uint32_t m_code;
};

// Raised by a server inside a member call (or by a server factory) to report
// a failure. The layer converts it into an EOleError (see the top of this
// file); it never reaches the caller as it is.
class AutomationFault : public std::exception {
public:
    explicit AutomationFault(std::uint32_t code, std::string description = {})
        : m_code(code)
        , m_description(std::move(description)) {}

    // The server does not know the member name that was called.
    static AutomationFault unknownName() { return AutomationFault(OleCode::unknownName); }

    std::uint32_t code() const { return m_code; }
    const std::string& description() const { return m_description; }
    const char* what() const noexcept override;

private:
    std::uint32_t m_code;
    std::string m_description;
};

// The description with trailing characters up to and including space
// (line ends, tabs, NUL) and full stops removed: "Disk full.\r\n" -> "Disk full".
std::string trimOleDescription(std::string_view description);

// The system's message for a failure code, or an empty string when the
// system has none. The messages carry no trailing full stop.
std::string systemMessage(std::uint32_t code);

// The message of the EOleError for a fault with the given code and
// description (see the top of this file). memberName is used only for
// OleCode::unknownName.
std::string oleErrorMessage(std::uint32_t code, std::string_view description,
                            std::string_view memberName = {});

// The texts of the layer's own errors.
std::string notSupportedMessage(std::string_view memberName);
inline constexpr const char* noObjectMessage = "Variant does not reference an automation object";
