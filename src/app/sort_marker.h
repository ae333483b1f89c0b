#pragma once

// The marker a column title shows for the last title-click sort.
enum class TSortMarker {
    smNone = 0, // no marker
    smDown = 1, // a small outlined triangle pointing down: descending
    smUp = 2,   // a small outlined triangle pointing up: ascending
};
