#include "export/office/word_processing/docx_writer.h"

#include "export/office/word_processing/docx_document_xml.h"
#include "export/office/word_processing/word_document.h"
#include "export/office/word_processing/word_document_file.h"
#include "export/output/text_encoder.h"
#include "export/output/zip_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace {

// ---- the small parts

const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\""
    " ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

const char* const kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
    "2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "</Relationships>";

const char* const kDocumentRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
    "2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// The run properties of the document font: name and size in half points.
std::string fontRunProperties(const WordDocument& document) {
    const std::string name =
        TextEncoder::of(TextTarget::OfficeXmlAttribute).encode(document.fontName());
    const std::string halfPoints = std::to_string(std::lround(document.fontSize() * 2));
    return "<w:rFonts w:ascii=\"" + name + "\" w:hAnsi=\"" + name + "\" w:eastAsia=\"" + name +
           "\" w:cs=\"" + name + "\"/><w:sz w:val=\"" + halfPoints + "\"/><w:szCs w:val=\"" +
           halfPoints + "\"/>";
}

// word/styles.xml: the document font as the defaults and in "Normal" (some
// readers look only at the style), paragraphs without extra spacing, and
// the default table style.
std::string stylesXml(const WordDocument& document) {
    const std::string font = fontRunProperties(document);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:docDefaults><w:rPrDefault><w:rPr>" +
           font +
           "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
           "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
           "</w:pPr></w:pPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
           "<w:name w:val=\"Normal\"/><w:qFormat/><w:rPr>" +
           font +
           "</w:rPr></w:style>"
           "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\">"
           "<w:name w:val=\"Normal Table\"/><w:uiPriority w:val=\"99\"/><w:semiHidden/>"
           "<w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/>"
           "<w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
           "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
           "</w:tblCellMar></w:tblPr></w:style>"
           "</w:styles>";
}

// ---- the archive

// word/document.xml is handed to the archive in pieces of about this size.
constexpr std::size_t kPieceBytes = 256 * 1024;

} // namespace

void writeDocx(const WordDocument& document, const std::string& fileName) {
    WordOutputFile file(fileName);
    const std::string styles = stylesXml(document);
    try {
        // The archive goes straight to the temporary file's descriptor; the
        // stream's buffer is never used, so nothing is left to flush.
        ZipWriter archive(::fileno(file.stream()), fileName);
        archive.addEntry("[Content_Types].xml", kContentTypes);
        archive.addEntry("_rels/.rels", kPackageRelationships);
        // Generated row by row here while the archive's worker compresses
        // the pieces before: memory stays at the size of the document model.
        archive.beginEntry("word/document.xml");
        DocxDocumentXml xml(document);
        std::string piece;
        while (xml.next(piece, kPieceBytes)) {
            archive.write(piece);
            piece.clear();
        }
        archive.endEntry();
        archive.addEntry("word/styles.xml", styles);
        archive.addEntry("word/_rels/document.xml.rels", kDocumentRelationships);
        archive.finish();
    } catch (const EZipWriteError& error) {
        file.throwWriteError(error.errorNumber());
    } catch (const WordDocumentError&) {
        throw;
    } catch (const std::exception& error) {
        throw WordDocumentError(FileError::writeMessage(fileName, exceptionText(error)), fileName,
                                exceptionText(error));
    }
    file.commit();
}
