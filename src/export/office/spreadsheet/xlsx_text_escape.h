#pragma once

#include <string>

// The cell texts of an .xlsx sheet are of the format's string type, in which
// "_xHHHH_" (an underscore, x, four hexadecimal digits, an underscore) stands
// for the character U+HHHH: a reader shows "_x0041_" as "A". A text that
// holds such a sequence literally keeps it only when its first underscore is
// itself written escaped, as "_x005F_" (the code of the underscore):
//
//   text            written
//   _x0041_         _x005F_x0041_
//   _x0041_x0042_   _x005F_x0041_x005F_x0042_  (the closing underscore of the
//                                              first opens the second)
//   _X0041_         _x005F_X0041_              (either case of x and digits)
//   _x004G_, _x41_  unchanged                  (no escape sequence)
//
//   a CR            _x000D_                    (written raw, an XML parser
//                                              reads it as LF)
//
// The other control characters but TAB and LF are escaped after this step,
// as the cell's XML is written (0x01 as _x0001_, see XlsxSheetBody).

// Escapes, in place, the underscore that opens every _xHHHH_ in utf8, and
// every CR.
void escapeXlsxText(std::string& utf8);
