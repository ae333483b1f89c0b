#include "export/automation/ole_variant.h"

#include "base/ascii_text.h"
#include "export/automation/automation_object.h"
#include "export/automation/ole_error.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

[[noreturn]] void throwTypeMismatch() {
    throw EOleError(systemMessage(OleCode::typeMismatch), OleCode::typeMismatch);
}

[[noreturn]] void throwOverflow() {
    throw EOleError(systemMessage(OleCode::overflow), OleCode::overflow);
}

// A whole decimal number with '.' as the separator; nullopt-like false when
// the text is not one.
bool parseDouble(std::string_view text, double& result) {
    text = trimBlanks(text);
    if (text.empty())
        return false;
    if (text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (ec == std::errc::result_out_of_range)
        throwOverflow();
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(result);
}

std::int32_t roundToInt32(double value) {
    const double rounded = std::nearbyint(value); // the default mode rounds half to even
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max()))
        throwOverflow();
    return static_cast<std::int32_t>(rounded);
}

} // namespace

const char* varTypeName(VarType type) {
    switch (type) {
    case VarType::Empty:
        return "empty";
    case VarType::Null:
        return "null";
    case VarType::Boolean:
        return "bool";
    case VarType::Integer:
        return "int";
    case VarType::Double:
        return "double";
    case VarType::String:
        return "str";
    case VarType::Object:
        return "obj";
    case VarType::Missing:
        return "missing";
    }
    return "?";
}

OleVariant OleVariant::null() {
    OleVariant v;
    v.m_type = VarType::Null;
    return v;
}

OleVariant OleVariant::missing() {
    OleVariant v;
    v.m_type = VarType::Missing;
    return v;
}

bool OleVariant::toBool() const {
    switch (m_type) {
    case VarType::Empty:
        return false;
    case VarType::Boolean:
        return std::get<bool>(m_value);
    case VarType::Integer:
        return std::get<std::int32_t>(m_value) != 0;
    case VarType::Double:
        return std::get<double>(m_value) != 0.0;
    case VarType::String: {
        const std::string_view text = trimBlanks(std::get<std::string>(m_value));
        if (sameOleName(text, "true"))
            return true;
        if (sameOleName(text, "false"))
            return false;
        double number = 0;
        if (parseDouble(text, number))
            return number != 0.0;
        throwTypeMismatch();
    }
    default:
        throwTypeMismatch();
    }
}

std::int32_t OleVariant::toInt32() const {
    switch (m_type) {
    case VarType::Empty:
        return 0;
    case VarType::Boolean:
        return std::get<bool>(m_value) ? -1 : 0;
    case VarType::Integer:
        return std::get<std::int32_t>(m_value);
    case VarType::Double:
        return roundToInt32(std::get<double>(m_value));
    case VarType::String: {
        double number = 0;
        if (!parseDouble(std::get<std::string>(m_value), number))
            throwTypeMismatch();
        return roundToInt32(number);
    }
    default:
        throwTypeMismatch();
    }
}

double OleVariant::toDouble() const {
    switch (m_type) {
    case VarType::Empty:
        return 0.0;
    case VarType::Boolean:
        return std::get<bool>(m_value) ? -1.0 : 0.0;
    case VarType::Integer:
        return std::get<std::int32_t>(m_value);
    case VarType::Double:
        return std::get<double>(m_value);
    case VarType::String: {
        double number = 0;
        if (!parseDouble(std::get<std::string>(m_value), number))
            throwTypeMismatch();
        return number;
    }
    default:
        throwTypeMismatch();
    }
}

std::string OleVariant::toString() const {
    switch (m_type) {
    case VarType::Empty:
        return {};
    case VarType::Boolean:
        return std::get<bool>(m_value) ? "True" : "False";
    case VarType::Integer:
        return std::to_string(std::get<std::int32_t>(m_value));
    case VarType::Double: {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.15g", std::get<double>(m_value));
        return buffer;
    }
    case VarType::String:
        return std::get<std::string>(m_value);
    default:
        throwTypeMismatch();
    }
}

const std::shared_ptr<AutomationObject>& OleVariant::object() const {
    if (m_type != VarType::Object)
        throw EOleError(noObjectMessage);
    return std::get<std::shared_ptr<AutomationObject>>(m_value);
}

OleVariant OleVariant::get(std::string_view name, ArgList args) const {
    return object()->get(name, std::move(args));
}

OleVariant OleVariant::get(std::string_view name, std::initializer_list<OleArg> args) const {
    return object()->get(name, std::span<const OleArg>(args.begin(), args.size()));
}

OleVariant OleVariant::call(std::string_view name, std::initializer_list<OleArg> args) const {
    return object()->call(name, std::span<const OleArg>(args.begin(), args.size()));
}

void OleVariant::put(std::string_view name, OleArg value) const {
    object()->put(name, std::move(value));
}

OleVariant OleVariant::call(std::string_view name, ArgList args, NamedArgList named) const {
    return object()->call(name, std::move(args), std::move(named));
}

bool operator==(const OleVariant& a, const OleVariant& b) {
    return a.m_type == b.m_type && a.m_value == b.m_value;
}

OleArg OleArg::byRef(OleVariant& target) {
    OleArg arg;
    arg.m_target = &target;
    return arg;
}

void OleArg::setValue(OleVariant value) const {
    if (m_target)
        *m_target = std::move(value);
}
