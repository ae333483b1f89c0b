/*
 * Turns an ImportResult into one summary string. Each part appears only when its condition holds,
 * and every count is formatted by groupedDigits with singular or plural chosen by the count.
 */
#include "import/import_report.h"

#include <cstddef>

// Commas are inserted from the right, so earlier positions stay valid: "1234567" gets one at 4,
// giving "1234,567", then at 1, giving "1,234,567"; the next position is -2, which ends the loop.
std::string groupedDigits(std::uint64_t count) {
    std::string digits = std::to_string(count);
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

std::string importNotes(const ImportResult& result) {
    std::string notes;
    // The separator goes only between parts, so the result never starts with "; ".
    const auto add = [&notes](const std::string& part) {
        if (!notes.empty())
            notes += "; ";
        notes += part;
    };
    if (!result.codePageClearCut)
        add("code page " + std::string(codePageName(result.codePage)) + " guessed, not clear-cut");
    // Each vector index is cast to a CodePage, so its entries must follow the enum's order.
    for (std::size_t i = 0; i < result.linesInOtherCodePages.size(); ++i) {
        const std::uint64_t lines = result.linesInOtherCodePages[i];
        if (lines > 0)
            add(groupedDigits(lines) + (lines == 1 ? " line" : " lines") + " read as " +
                std::string(codePageName(static_cast<CodePage>(i))));
    }
    if (result.charactersReplaced > 0)
        add(groupedDigits(result.charactersReplaced) +
            (result.charactersReplaced == 1 ? " character" : " characters") + " replaced by ?");
    // Reported only when ctrlZLine is above zero.
    if (result.ctrlZLine > 0)
        add("cut by a Ctrl-Z in line " + groupedDigits(result.ctrlZLine) + ", " +
            groupedDigits(result.bytesAfterCtrlZ) +
            (result.bytesAfterCtrlZ == 1 ? " byte" : " bytes") + " after it not read");
    if (result.unreadNumbers > 0)
        add(groupedDigits(result.unreadNumbers) +
            (result.unreadNumbers == 1 ? " number field" : " number fields") +
            " left empty: no number");
    return notes;
}
