/*
 * Writes a WordDocument as a .docx package, a zip archive of five parts, through libzip. Four
 * small parts are built up front: the content types and relationships are fixed text, and the
 * styles carry the document font. word/document.xml is generated in pieces by DocxDocumentXml only
 * while zip_close runs, pulled through documentSourceCallback, so the whole part is never held in
 * memory. DocxArchive turns every libzip failure into a WordDocumentError that names the target
 * file. writeDocx writes to the temporary path of a WordSaveFile and commits it only after the
 * archive closed without error.
 */
#include "export/office/docx_writer.h"

#include "base/windows1252.h"

#include "export/office/docx_document_xml.h"
#include "export/office/word_document.h"
#include "export/office/word_document_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <zip.h>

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

// The package's root relationship, which names word/document.xml as the main document part.
const char* const kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
    "2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "</Relationships>";

// Relationships of the main document; its target is resolved relative to word/, so it names
// word/styles.xml.
const char* const kDocumentRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
    "2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// The font name as an XML attribute value.
std::string fontAttribute(const std::string& cp1252Name) {
    // Converts the name to UTF-8 first and escapes afterwards, byte by byte: "A&B" becomes
    // "A&amp;B". Multibyte UTF-8 sequences pass through untouched because none of their bytes
    // equals an escaped character. The apostrophe is left as it is, since the value is always
    // placed inside double quotes.
    std::string out;
    for (const char c : windows1252::toUtf8(cp1252Name)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// The run properties of the document font: name and size in half points.
std::string fontRunProperties(const WordDocument& document) {
    const std::string name = fontAttribute(document.fontName());
    // w:sz counts half points, so 10.5 pt gives 21 and 11.25 pt gives lround(22.5) = 23, because
    // lround rounds halves away from zero.
    const std::string halfPoints = std::to_string(std::lround(document.fontSize() * 2));
    // The same name goes into all four script slots, so ASCII, other Latin, East Asian and
    // complex-script text all use the document font.
    return "<w:rFonts w:ascii=\"" + name + "\" w:hAnsi=\"" + name + "\" w:eastAsia=\"" + name +
           "\" w:cs=\"" + name + "\"/><w:sz w:val=\"" + halfPoints + "\"/><w:szCs w:val=\"" +
           halfPoints + "\"/>";
}

// word/styles.xml: the document font as the defaults and in "Normal" (some
// readers look only at the style), paragraphs without extra spacing, and
// the default table style.
std::string stylesXml(const WordDocument& document) {
    // Built once and inserted twice: in the document defaults and in the Normal style.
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

// ---- word/document.xml as a libzip source that generates on demand

constexpr std::size_t kPieceBytes = 256 * 1024;

// The state of the streaming source. Exceptions must not cross libzip's C
// frames: a failure is kept and reported as a source error.
struct DocumentSource {
    explicit DocumentSource(const WordDocument& document)
        : document(document) {}

    const WordDocument& document;
    // Reported by ZIP_SOURCE_STAT before any byte of the part has been generated.
    std::uint64_t size = 0; // of the whole part, measured beforehand
    // Created on each open and dropped on close, so every open starts generating from the
    // beginning.
    std::unique_ptr<DocxDocumentXml> xml;
    // The current generated piece; bytes before position have already been handed to libzip.
    std::string buffer;
    std::size_t position = 0;
    // Initialised and finalised by writeDocx; it holds the error that ZIP_SOURCE_ERROR reports
    // after the callback returns -1.
    zip_error_t error;
    // Read by DocxArchive::close, which reports this text in place of libzip's generic message.
    std::string failure; // message of an exception caught in the callback
};

// Serves libzip's source commands for word/document.xml. Every exception is turned into a return
// of -1 with the error kept in source, because it must not unwind through libzip.
zip_int64_t documentSourceCallback(void* userdata, void* data, zip_uint64_t length,
                                   zip_source_cmd_t command) {
    auto* source = static_cast<DocumentSource*>(userdata);
    try {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            source->xml = std::make_unique<DocxDocumentXml>(source->document);
            source->buffer.clear();
            source->position = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* target = static_cast<char*>(data);
            zip_uint64_t done = 0;
            // Fills the caller's buffer across piece boundaries. With a piece of 300 bytes and
            // length 200, the first read copies 200 and leaves position at 200. The next read
            // copies the last 100 bytes, then asks the generator for a new piece. When next()
            // returns false, the bytes copied so far are returned, and a return of 0 tells libzip
            // the part has ended.
            while (done < length) {
                if (source->position == source->buffer.size()) {
                    source->buffer.clear();
                    source->position = 0;
                    if (!source->xml->next(source->buffer, kPieceBytes))
                        break;
                }
                // Copies whichever is smaller: what the caller still wants, or what is left of the
                // current piece.
                const std::size_t take =
                    std::min<std::size_t>(length - done, source->buffer.size() - source->position);
                std::memcpy(target + done, source->buffer.data() + source->position, take);
                source->position += take;
                done += take;
            }
            return zip_int64_t(done);
        }
        case ZIP_SOURCE_CLOSE:
            source->xml.reset();
            return 0;
        // Only the size is marked valid; libzip leaves every other field of the stat unset.
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = source->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        // Copies the kept error into the buffer libzip supplies for it.
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source->error, data, length);
        // Nothing to release: the DocumentSource is a local of writeDocx and outlives the archive.
        case ZIP_SOURCE_FREE:
            return 0;
        // Seek and tell are not in the bitmap, so libzip has to read the part strictly in order.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    } catch (const std::bad_alloc&) {
        source->failure = "Out of memory";
        zip_error_set(&source->error, ZIP_ER_MEMORY, 0);
    } catch (const std::exception& e) {
        source->failure = e.what();
        zip_error_set(&source->error, ZIP_ER_INTERNAL, 0);
    }
    return -1;
}

// ---- the archive

// Deflate level 1: an export of 100,000 rows compresses about twice as fast
// as at the default level 6 and the file grows by a sixth only, since the
// markup repeats so much.
constexpr zip_uint32_t kCompressionLevel = 1;

// Owns an open zip_t until close() succeeds; a failure at any step throws WordDocumentError with
// m_target, the user's file name rather than the temporary path.
class DocxArchive {
public:
    DocxArchive(const std::string& path, const std::string& target)
        : m_target(target) {
        int code = 0;
        // ZIP_TRUNCATE starts from an empty archive even when the temporary path already holds a
        // file.
        m_zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!m_zip) {
            zip_error_t error;
            // zip_open reports failure only as a code, so the code is wrapped in a zip_error_t to
            // get its text.
            zip_error_init_with_code(&error, code);
            const std::string message = zip_error_strerror(&error);
            zip_error_fini(&error);
            fail(message);
        }
    }

    // Reached with m_zip still set only when close() did not succeed; zip_discard drops the
    // archive without writing it.
    ~DocxArchive() {
        if (m_zip)
            zip_discard(m_zip);
    }

    // Adds a part held in memory; the text must live until close().
    void addBuffer(const char* name, std::string_view content) {
        // With freep 0, libzip neither copies nor frees the text, which is why it must outlive
        // close().
        zip_source_t* source = zip_source_buffer(m_zip, content.data(), content.size(), 0);
        if (!source)
            fail(zip_strerror(m_zip));
        add(name, source);
    }

    // Adds a part produced by a source callback at close().
    void addFunction(const char* name, zip_source_callback callback, void* userdata) {
        zip_source_t* source = zip_source_function(m_zip, callback, userdata);
        if (!source)
            fail(zip_strerror(m_zip));
        add(name, source);
    }

    // Writes the archive; throws with the source's failure when one is
    // given.
    void close(const std::string& sourceFailure) {
        // The sources are read here, so documentSourceCallback runs and may fail during this call.
        if (zip_close(m_zip) != 0) {
            const std::string message =
                sourceFailure.empty() ? std::string(zip_strerror(m_zip)) : sourceFailure;
            fail(message);
        }
        // zip_close has freed the archive on success; clearing the pointer keeps the destructor
        // from discarding it.
        m_zip = nullptr;
    }

private:
    void add(const char* name, zip_source_t* source) {
        const zip_int64_t index = zip_file_add(m_zip, name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // When zip_file_add fails, the source still belongs to the caller and must be freed
            // here; after it succeeds, the archive owns it.
            zip_source_free(source);
            fail(zip_strerror(m_zip));
        }
        // Every part, fixed or generated, is deflated at kCompressionLevel.
        if (zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE,
                                     kCompressionLevel) != 0)
            fail(zip_strerror(m_zip));
    }

    [[noreturn]] void fail(const std::string& reason) const {
        throw WordDocumentError("Cannot write file \"" + m_target + "\". " + reason);
    }

    std::string m_target;
    zip_t* m_zip = nullptr;
};

} // namespace

// The order matters: styles and documentSource are declared before the archive so that both
// outlive close(), which reads them.
void writeDocx(const WordDocument& document, const std::string& fileName) {
    WordSaveFile file(fileName);
    file.releaseFile();

    const std::string styles = stylesXml(document);
    DocumentSource documentSource(document);
    // Measured before the archive exists, so that the size reported to libzip is known before
    // generation starts.
    documentSource.size = DocxDocumentXml::size(document);
    zip_error_init(&documentSource.error);
    try {
        // Any throw from here to close() leaves the target file untouched, since commit() below is
        // then skipped.
        DocxArchive archive(file.tempPath(), fileName);
        archive.addBuffer("[Content_Types].xml", kContentTypes);
        archive.addBuffer("_rels/.rels", kPackageRelationships);
        archive.addFunction("word/document.xml", documentSourceCallback, &documentSource);
        archive.addBuffer("word/styles.xml", styles);
        archive.addBuffer("word/_rels/document.xml.rels", kDocumentRelationships);
        archive.close(documentSource.failure);
    } catch (...) {
        // The error must be finalised on both the throwing path and the normal path.
        zip_error_fini(&documentSource.error);
        throw;
    }
    zip_error_fini(&documentSource.error);
    // Reached only after zip_close succeeded on the temporary path.
    file.commit();
}
