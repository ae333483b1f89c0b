#pragma once

#include "export/db_grid_export.h"
#include "export/xml/simple_xml.h"

#include <string>

class SimpleXMLWriter;

// Writes the grid and every row of its table as an XML data packet.
//
// Layout (every line ends in CR LF, two spaces per level, values under the
// entity encoding: & < > " ' as entities, bytes 0x80..0xFF unchanged):
//   <?xml version="1.0" encoding="iso-8859-1"?>
//   <DATAPACKET Version="1.0">
//     <METADATA>
//       <FIELDS>
//         <FIELD ATTRNAME="title" FIELDTYPE="String" WIDTH="100"/>   one per described column
//       </FIELDS>
//     </METADATA>
//     <ROWDATA>
//       <ROW title="value" .../>                                      one per table row
//     </ROWDATA>
//   </DATAPACKET>
// An element without children is written in the empty form ("<FIELDS/>",
// "<ROWDATA/>", "<ROW/>").
//
// A described column is a visible column bound to a field: its title, the
// field's type name ("String", "Integer", "Float", ...; see
// dataPacketFieldType) and the grid column's width in pixels. An exported
// column (canExport) gives one attribute per ROW, named by its title (names
// are neither checked nor made unique), whose value is the field's plain
// string value, empty for null.
//
// The packet is streamed to the target's temporary file while the rows are
// walked, through the document's writer: the bytes are those of the packet
// built as a tree in document() and saved. The caption stays empty.
class TDBGridXMLExport : public TCustomDBGridExport {
public:
    // The document's Options are {sxoAutoCreate, sxoAutoIndent, sxoAutoEncodeEntity}.
    explicit TDBGridXMLExport(TComponent* owner = nullptr);
    ~TDBGridXMLExport() override;

    // The document whose Options, IndentString and prolog (the declaration,
    // created by the first run and kept) the packet is written with.
    TSimpleXML& document() { return m_document; }

protected:
    bool generateOutput() override;
    void closeOutput() override {}

private:
    void writeMetadata(SimpleXMLWriter& writer) const;
    // One ROW element; a value that cannot be read makes `result` false.
    void writeRow(SimpleXMLWriter& writer, std::string& value, bool& result);

    TSimpleXML m_document;
};

// The type name of a field in the packet: the name of the dataset
// framework's field class for its kind without the leading "T" and the
// trailing "Field" (TStringField -> "String", TIntegerField -> "Integer",
// TFloatField -> "Float", also with the currency flag; TDateTimeField ->
// "DateTime", TMemoField -> "Memo", ...).
std::string dataPacketFieldType(const TField& field);
