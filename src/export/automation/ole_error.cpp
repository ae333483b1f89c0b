#include "export/automation/ole_error.h"

#include <array>
#include <cstdio>
#include <utility>

const char* AutomationFault::what() const noexcept {
    return m_description.empty() ? "automation fault" : m_description.c_str();
}

std::string trimOleDescription(std::string_view description) {
    std::size_t end = description.size();
    while (end > 0) {
        const auto c = static_cast<unsigned char>(description[end - 1]);
        if (c > ' ' && c != '.')
            break;
        --end;
    }
    return std::string(description.substr(0, end));
}

std::string systemMessage(std::uint32_t code) {
    // The platform's texts for the codes this system meets, without the
    // trailing full stop and line end that the platform appends.
    static constexpr std::array<std::pair<std::uint32_t, const char*>, 16> messages{{
        {OleCode::notImplemented, "Not implemented"},
        {OleCode::unspecified, "Unspecified error"},
        {OleCode::memberNotFound, "Member not found"},
        {OleCode::paramNotFound, "Parameter not found"},
        {OleCode::typeMismatch, "Type mismatch"},
        {OleCode::unknownName, "Unknown name"},
        {OleCode::noNamedArgs, "Does not support named arguments"},
        {OleCode::exception, "Exception occurred"},
        {OleCode::overflow, "Out of present range"},
        {OleCode::badParamCount, "Invalid number of parameters"},
        {OleCode::paramNotOptional, "Parameter not optional"},
        {OleCode::operationUnavailable, "Operation unavailable"},
        {OleCode::invalidClassString, "Invalid class string"},
        {OleCode::classNotRegistered, "Class not registered"},
        {OleCode::serverExecFailure, "Server execution failed"},
        {OleCode::rpcServerUnavailable, "The RPC server is unavailable"},
    }};
    for (const auto& [known, text] : messages) {
        if (known == code)
            return text;
    }
    return {};
}

std::string notSupportedMessage(std::string_view memberName) {
    return "Method '" + std::string(memberName) + "' not supported by automation object";
}

std::string oleErrorMessage(std::uint32_t code, std::string_view description,
                            std::string_view memberName) {
    if (code == OleCode::unknownName)
        return notSupportedMessage(memberName);
    std::string message = trimOleDescription(description);
    if (!message.empty())
        return message;
    message = systemMessage(code);
    if (!message.empty())
        return message;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "OLE error %.8x", static_cast<unsigned>(code));
    return buffer;
}
