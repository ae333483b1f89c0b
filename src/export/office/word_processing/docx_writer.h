#pragma once

#include <string>

class WordDocument;

// Writes a WordDocument as Office Open XML (.docx): a zip archive, written
// by our ZipWriter, holding
//   [Content_Types].xml           the content type of every part
//   _rels/.rels                   points at the main document part
//   word/document.xml             the body: paragraphs and tables, then the
//                                 section properties (page size, margins,
//                                 orientation)
//   word/styles.xml               the document font and size as defaults,
//                                 the "Normal" paragraph style
//   word/_rels/document.xml.rels  points at styles.xml
// The part names and the relationship types are the ones every reader looks
// for (Word, LibreOffice, python-docx); nothing else is needed to open it.
// word/document.xml is generated row by row while a worker thread
// compresses the pieces before, so memory stays at the size of the
// document model.
//
// The archive is written to a temporary file in the target's directory and
// renamed over fileName only when complete. Throws WordDocumentError when
// the file cannot be written; the target is then left as it was.
void writeDocx(const WordDocument& document, const std::string& fileName);
