#pragma once

#include <cstdio>
#include <string>

class WordDocument;

// Writes a WordDocument as RTF 1.x, which every word processor opens, also
// under a ".doc" name. Shape of the output (line ends CR LF):
//   {\rtf1\ansi\ansicpg1252\deff0\uc1
//   {\fonttbl{\f0\fnil\fcharset0 <font name>;}}
//   {\colortbl;<the colours the table looks use>}
//   \paperw<w>\paperh<h>\margl..\margr..\margt..\margb..[\landscape]
//   \sectd[\lndscpsxn]\pgwsxn<w>\pghsxn<h> ...
//   per paragraph:  \pard\plain\f0\fs<half points> <text>\par
//   per table row:  [row definition] \pard\intbl\plain\f0\fs.. <text>\cell
//                   ... \row
//     row definition: \trowd\trgaph<cell padding>\trleft<indent>[\trhdr] <per cell:
//                   borders, shading>\cellx<right edge> ...; written only
//                   where it differs from the previous row's, which a row
//                   without \trowd keeps: the title row, the first data row,
//                   the middle rows and the last row each have one, so a
//                   data row costs its text and about 40 bytes
//     a table longer than a page: one such table a page
//     (word_table_layout.h), each beginning with the title row, and
//     between two of them a line of 1 pt with a page break:
//                   \pard\plain\fs2\sl-20\slmult0 \page\par
//   }
// Text escaping: '\' '{' '}' become \\ \{ \}; a byte 0x80..0xFF becomes
// \uN\'hh (N the Unicode code point of the Windows-1252 byte, hh the byte,
// the fallback for readers without Unicode); TAB becomes \tab; CR, LF or
// CR LF becomes \par; other control bytes are dropped.
// Landscape swaps the A4 paper width and height and sets \landscape. Column
// widths, and the landscape page of a table too wide for portrait:
// word_table_layout.h.

// Writes the document to an open stream. Throws WordDocumentError when a
// write fails (naming fileNameForErrors).
void writeRtf(const WordDocument& document, std::FILE* out, const std::string& fileNameForErrors);

// Writes the document to fileName through a temporary file in the target's
// directory, renamed over the target only when complete. Throws
// WordDocumentError when the file cannot be written; the target is then
// left as it was.
void writeRtf(const WordDocument& document, const std::string& fileName);
