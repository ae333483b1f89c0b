#pragma once

#include <functional>
#include <string>

namespace testsupport {

// The what() of the `Error` that `action` raises, or "(no error)" when it
// returns. An exception of another kind passes through, so that a test
// expecting one kind of error fails on another.
template <class Error>
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace testsupport
