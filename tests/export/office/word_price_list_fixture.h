#pragma once

#include "export/office/word_processing/word_document.h"

#include <string>
#include <vector>

// A small price list as the Word export hands it to the built-in word
// processor: the 13 columns of the price-list grid with their titles and a
// few articles of the generated lists' kind (7-digit BBN, article numbers
// with a dash, EAN codes, prices with a decimal comma, descriptions of
// several words), in table format 18 (bold titles), followed by the date.

// The document at the given font size and orientation; the exporter's
// default is "Tahoma" at 12 pt, portrait.
WordDocument wordPriceListDocument(double fontSize = 12,
                                   WordOrientation orientation = WordOrientation::Portrait);

// Every number and code of the fixture's data rows (BBN, NUMMER, prices,
// EAN, WARENGRUPPE, VERPACKUNGSEINHEIT), in row order.
std::vector<std::string> wordPriceListNumbers();

// The fixture's titles, in grid order.
std::vector<std::string> wordPriceListTitles();

// The same 13 columns with words too long for any page: every BEZEICHNUNG
// the compound "Fu\xdfbodenheizungsverteilerschr" (29 characters, the whole
// field) and every LEER "Installationsmaterialbefestigungs" (33), 14
// articles, at 12 pt. A table that keeps these words whole is wider than a
// landscape page.
WordDocument wordLongWordDocument();

// The ZUSATZ values of the long-word document, in row order (all distinct).
std::vector<std::string> wordLongWordZusatz();

// A price list over several pages: `rows` articles in the 13 columns, cycling
// through descriptions of one to five lines in their column (several words,
// a long compound broken inside, a description of two paragraphs), each
// NUMMER distinct ("3" and the row number in five digits, "-01"), in table
// format 18 at 12 pt, followed by the date.
WordDocument wordManyPagePriceListDocument(int rows);

// The NUMMER values of that document, in row order.
std::vector<std::string> wordManyPageNumbers(int rows);
