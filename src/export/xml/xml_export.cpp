/*
 * Streams a grid's data packet. generateOutput opens the output, writes the document's prolog and
 * the DATAPACKET tag, then writes the METADATA block from the column table. It then writes one ROW
 * per table row as walkRows visits them, and finally closes whatever is open with finish(). A
 * single std::string is reused for every cell's text across all rows.
 */
#include "export/xml/xml_export.h"

#include "db/field.h"
#include "export/xml/simple_xml_writer.h"
#include "grid/db_grid.h"

std::string dataPacketFieldType(const TField& field) {
    // Kinds whose field class is named otherwise than fieldTypeName() says.
    switch (field.dataType()) {
    case TFieldType::ftSmallint:
        return "Smallint";
    case TFieldType::ftFixedChar:
        return "String";
    case TFieldType::ftFmtMemo:
        return "Memo";
    // Every other kind uses the general type name; for example, a string field gives "String".
    default:
        return fieldTypeName(field.dataType());
    }
}

TDBGridXMLExport::TDBGridXMLExport(TComponent* owner)
    : TCustomDBGridExport(owner) {
    // sxoAutoIndent gives the nested indentation of the layout, and sxoAutoEncodeEntity gives the
    // entity encoding of names and values.
    m_document.setOptions({TSimpleXMLOption::sxoAutoCreate, TSimpleXMLOption::sxoAutoIndent,
                           TSimpleXMLOption::sxoAutoEncodeEntity});
}

TDBGridXMLExport::~TDBGridXMLExport() = default;

bool TDBGridXMLExport::generateOutput() {
    bool result = true;
    SimpleXMLWriter writer(openOutputFile(), &m_document);
    m_document.writeProlog(writer);
    writer.startElement("DATAPACKET");
    writer.attribute("Version", "1.0");
    writeMetadata(writer);
    writer.startElement("ROWDATA");
    // An error outside a single cell ends the walk; the handler runs, the packet is still closed
    // below, and result keeps whatever the rows set.
    try {
        std::string value;
        walkRows([&] { writeRow(writer, value, result); }, [] {});
    } catch (...) {
        handleExportError();
    }
    // Closes ROWDATA and DATAPACKET (and a ROW left open by an error).
    writer.finish();
    return result;
}

void TDBGridXMLExport::writeMetadata(SimpleXMLWriter& writer) const {
    writer.startElement("METADATA");
    writer.startElement("FIELDS");
    for (const TRecordColumn& entry : columnTable()) {
        // Only visible columns bound to a field are described, while row attributes are chosen by
        // canExport, so the two lists may differ.
        if (!entry.isVisible || !entry.field)
            continue;
        writer.startElement("FIELD");
        writer.attribute("ATTRNAME", entry.titleCaption);
        writer.attribute("FIELDTYPE", dataPacketFieldType(*entry.field));
        writer.attribute("WIDTH", static_cast<std::int64_t>(entry.column->width()));
        writer.endElement();
    }
    writer.endElement();
    writer.endElement();
}

void TDBGridXMLExport::writeRow(SimpleXMLWriter& writer, std::string& value, bool& result) {
    writer.startElement("ROW");
    for (const TRecordColumn& entry : columnTable()) {
        if (!entry.canExport)
            continue;
        // Each cell has its own try: a failed read drops that attribute and marks the run as
        // failed, and the row continues with the next column.
        try {
            readCellText(entry, value);
            writer.attribute(entry.titleCaption, value);
        } catch (...) {
            result = false;
            handleExportError();
        }
    }
    writer.endElement();
}
