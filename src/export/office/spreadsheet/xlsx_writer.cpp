/*
 * Assembles the one-sheet .xlsx package as a ZIP archive from three kinds of parts: fixed XML
 * constants, a core-properties part stamped with the current UTC time, and the worksheet part
 * built from three separately deflated pieces. writeXlsxWorkbook streams the store's cells into an
 * XlsxSheetBody, then hands that body to writeXlsxPackage. writeXlsxPackage finishes the body,
 * deflates the head and the tail around it and adds every part in a fixed order. The head has to
 * wait for the body because the sheet's dimension is known only after the last cell. Zip and
 * output errors end in file.fail() with a message that names what failed.
 */
#include "export/office/spreadsheet/xlsx_writer.h"

#include "export/office/spreadsheet/spreadsheet_file.h"
#include "export/office/spreadsheet/spreadsheet_store.h"
#include "export/office/spreadsheet/spreadsheet_text.h"
#include "export/office/spreadsheet/xlsx_sheet_xml.h"
#include "export/output/zip_writer.h"

#include <ctime>
#include <string_view>

namespace {

// ---- the parts that do not depend on the sheet

// [Content_Types].xml
const std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)"
    R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(<Override PartName="/xl/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(</Types>)";

// _rels/.rels
const std::string_view kPackageRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)"
    R"(</Relationships>)";

// xl/_rels/workbook.xml.rels
const std::string_view kWorkbookRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// xl/workbook.xml
const std::string_view kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<fileVersion appName="xl" lastEdited="4" lowestEdited="4" rupBuild="4505"/>)"
    R"(<workbookPr defaultThemeVersion="124226"/><bookViews>)"
    R"(<workbookView xWindow="240" yWindow="15" windowWidth="16095" windowHeight="9660"/>)"
    R"(</bookViews><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>)"
    R"(<calcPr calcId="124519" fullCalcOnLoad="1"/></workbook>)";

// xl/theme/theme1.xml
const std::string_view kTheme =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office Theme">)"
    R"(<a:themeElements><a:clrScheme name="Office"><a:dk1>)"
    R"(<a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1>)"
    R"(<a:sysClr val="window" lastClr="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="1F497D"/></a:dk2>)"
    R"(<a:lt2><a:srgbClr val="EEECE1"/></a:lt2><a:accent1><a:srgbClr val="4F81BD"/></a:accent1>)"
    R"(<a:accent2><a:srgbClr val="C0504D"/></a:accent2><a:accent3><a:srgbClr val="9BBB59"/>)"
    R"(</a:accent3><a:accent4><a:srgbClr val="8064A2"/></a:accent4><a:accent5>)"
    R"(<a:srgbClr val="4BACC6"/></a:accent5><a:accent6><a:srgbClr val="F79646"/></a:accent6>)"
    R"(<a:hlink><a:srgbClr val="0000FF"/></a:hlink><a:folHlink><a:srgbClr val="800080"/>)"
    R"(</a:folHlink></a:clrScheme><a:fontScheme name="Office"><a:majorFont>)"
    R"(<a:latin typeface="Cambria"/><a:ea typeface=""/><a:cs typeface=""/>)"
    R"(<a:font script="Jpan" typeface="ＭＳ Ｐゴシック"/><a:font script="Hang" typeface="맑은 고딕"/>)"
    R"(<a:font script="Hans" typeface="宋体"/><a:font script="Hant" typeface="新細明體"/>)"
    R"(<a:font script="Arab" typeface="Times New Roman"/>)"
    R"(<a:font script="Hebr" typeface="Times New Roman"/>)"
    R"(<a:font script="Thai" typeface="Tahoma"/><a:font script="Ethi" typeface="Nyala"/>)"
    R"(<a:font script="Beng" typeface="Vrinda"/><a:font script="Gujr" typeface="Shruti"/>)"
    R"(<a:font script="Khmr" typeface="MoolBoran"/><a:font script="Knda" typeface="Tunga"/>)"
    R"(<a:font script="Guru" typeface="Raavi"/><a:font script="Cans" typeface="Euphemia"/>)"
    R"(<a:font script="Cher" typeface="Plantagenet Cherokee"/>)"
    R"(<a:font script="Yiii" typeface="Microsoft Yi Baiti"/>)"
    R"(<a:font script="Tibt" typeface="Microsoft Himalaya"/>)"
    R"(<a:font script="Thaa" typeface="MV Boli"/><a:font script="Deva" typeface="Mangal"/>)"
    R"(<a:font script="Telu" typeface="Gautami"/><a:font script="Taml" typeface="Latha"/>)"
    R"(<a:font script="Syrc" typeface="Estrangelo Edessa"/>)"
    R"(<a:font script="Orya" typeface="Kalinga"/><a:font script="Mlym" typeface="Kartika"/>)"
    R"(<a:font script="Laoo" typeface="DokChampa"/>)"
    R"(<a:font script="Sinh" typeface="Iskoola Pota"/>)"
    R"(<a:font script="Mong" typeface="Mongolian Baiti"/>)"
    R"(<a:font script="Viet" typeface="Times New Roman"/>)"
    R"(<a:font script="Uigh" typeface="Microsoft Uighur"/></a:majorFont><a:minorFont>)"
    R"(<a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/>)"
    R"(<a:font script="Jpan" typeface="ＭＳ Ｐゴシック"/><a:font script="Hang" typeface="맑은 고딕"/>)"
    R"(<a:font script="Hans" typeface="宋体"/><a:font script="Hant" typeface="新細明體"/>)"
    R"(<a:font script="Arab" typeface="Arial"/><a:font script="Hebr" typeface="Arial"/>)"
    R"(<a:font script="Thai" typeface="Tahoma"/><a:font script="Ethi" typeface="Nyala"/>)"
    R"(<a:font script="Beng" typeface="Vrinda"/><a:font script="Gujr" typeface="Shruti"/>)"
    R"(<a:font script="Khmr" typeface="DaunPenh"/><a:font script="Knda" typeface="Tunga"/>)"
    R"(<a:font script="Guru" typeface="Raavi"/><a:font script="Cans" typeface="Euphemia"/>)"
    R"(<a:font script="Cher" typeface="Plantagenet Cherokee"/>)"
    R"(<a:font script="Yiii" typeface="Microsoft Yi Baiti"/>)"
    R"(<a:font script="Tibt" typeface="Microsoft Himalaya"/>)"
    R"(<a:font script="Thaa" typeface="MV Boli"/><a:font script="Deva" typeface="Mangal"/>)"
    R"(<a:font script="Telu" typeface="Gautami"/><a:font script="Taml" typeface="Latha"/>)"
    R"(<a:font script="Syrc" typeface="Estrangelo Edessa"/>)"
    R"(<a:font script="Orya" typeface="Kalinga"/><a:font script="Mlym" typeface="Kartika"/>)"
    R"(<a:font script="Laoo" typeface="DokChampa"/>)"
    R"(<a:font script="Sinh" typeface="Iskoola Pota"/>)"
    R"(<a:font script="Mong" typeface="Mongolian Baiti"/><a:font script="Viet" typeface="Arial"/>)"
    R"(<a:font script="Uigh" typeface="Microsoft Uighur"/></a:minorFont></a:fontScheme>)"
    R"(<a:fmtScheme name="Office"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/>)"
    R"(</a:solidFill><a:gradFill rotWithShape="1"><a:gsLst><a:gs pos="0">)"
    R"(<a:schemeClr val="phClr"><a:tint val="50000"/><a:satMod val="300000"/></a:schemeClr>)"
    R"(</a:gs><a:gs pos="35000"><a:schemeClr val="phClr"><a:tint val="37000"/>)"
    R"(<a:satMod val="300000"/></a:schemeClr></a:gs><a:gs pos="100000"><a:schemeClr val="phClr">)"
    R"(<a:tint val="15000"/><a:satMod val="350000"/></a:schemeClr></a:gs></a:gsLst>)"
    R"(<a:lin ang="16200000" scaled="1"/></a:gradFill><a:gradFill rotWithShape="1"><a:gsLst>)"
    R"(<a:gs pos="0"><a:schemeClr val="phClr"><a:shade val="51000"/><a:satMod val="130000"/>)"
    R"(</a:schemeClr></a:gs><a:gs pos="80000"><a:schemeClr val="phClr"><a:shade val="93000"/>)"
    R"(<a:satMod val="130000"/></a:schemeClr></a:gs><a:gs pos="100000"><a:schemeClr val="phClr">)"
    R"(<a:shade val="94000"/><a:satMod val="135000"/></a:schemeClr></a:gs></a:gsLst>)"
    R"(<a:lin ang="16200000" scaled="0"/></a:gradFill></a:fillStyleLst><a:lnStyleLst>)"
    R"(<a:ln w="9525" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr">)"
    R"(<a:shade val="95000"/><a:satMod val="105000"/></a:schemeClr></a:solidFill>)"
    R"(<a:prstDash val="solid"/></a:ln><a:ln w="25400" cap="flat" cmpd="sng" algn="ctr">)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/></a:ln>)"
    R"(<a:ln w="38100" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/>)"
    R"(</a:solidFill><a:prstDash val="solid"/></a:ln></a:lnStyleLst><a:effectStyleLst>)"
    R"(<a:effectStyle><a:effectLst>)"
    R"(<a:outerShdw blurRad="40000" dist="20000" dir="5400000" rotWithShape="0">)"
    R"(<a:srgbClr val="000000"><a:alpha val="38000"/></a:srgbClr></a:outerShdw></a:effectLst>)"
    R"(</a:effectStyle><a:effectStyle><a:effectLst>)"
    R"(<a:outerShdw blurRad="40000" dist="23000" dir="5400000" rotWithShape="0">)"
    R"(<a:srgbClr val="000000"><a:alpha val="35000"/></a:srgbClr></a:outerShdw></a:effectLst>)"
    R"(</a:effectStyle><a:effectStyle><a:effectLst>)"
    R"(<a:outerShdw blurRad="40000" dist="23000" dir="5400000" rotWithShape="0">)"
    R"(<a:srgbClr val="000000"><a:alpha val="35000"/></a:srgbClr></a:outerShdw></a:effectLst>)"
    R"(<a:scene3d><a:camera prst="orthographicFront"><a:rot lat="0" lon="0" rev="0"/></a:camera>)"
    R"(<a:lightRig rig="threePt" dir="t"><a:rot lat="0" lon="0" rev="1200000"/></a:lightRig>)"
    R"(</a:scene3d><a:sp3d><a:bevelT w="63500" h="25400"/></a:sp3d></a:effectStyle>)"
    R"(</a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
    R"(<a:gradFill rotWithShape="1"><a:gsLst><a:gs pos="0"><a:schemeClr val="phClr">)"
    R"(<a:tint val="40000"/><a:satMod val="350000"/></a:schemeClr></a:gs><a:gs pos="40000">)"
    R"(<a:schemeClr val="phClr"><a:tint val="45000"/><a:shade val="99000"/>)"
    R"(<a:satMod val="350000"/></a:schemeClr></a:gs><a:gs pos="100000"><a:schemeClr val="phClr">)"
    R"(<a:shade val="20000"/><a:satMod val="255000"/></a:schemeClr></a:gs></a:gsLst>)"
    R"(<a:path path="circle"><a:fillToRect l="50000" t="-80000" r="50000" b="180000"/></a:path>)"
    R"(</a:gradFill><a:gradFill rotWithShape="1"><a:gsLst><a:gs pos="0"><a:schemeClr val="phClr">)"
    R"(<a:tint val="80000"/><a:satMod val="300000"/></a:schemeClr></a:gs><a:gs pos="100000">)"
    R"(<a:schemeClr val="phClr"><a:shade val="30000"/><a:satMod val="200000"/></a:schemeClr>)"
    R"(</a:gs></a:gsLst><a:path path="circle">)"
    R"(<a:fillToRect l="50000" t="50000" r="50000" b="50000"/></a:path></a:gradFill>)"
    R"(</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/>)"
    R"(<a:extraClrSchemeLst/></a:theme>)"
    "\n"
    R"()";

// xl/styles.xml: the cell formats the sheet's cells refer to by index
// (XlsxCellStyle, xlsx_sheet_xml.h): 0 General, 1 the number format,
// 2 bold (the title row), 3 bold in the number format.
const std::string kStyles =
    std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                "\n"
                R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                R"(<numFmts count="1"><numFmt numFmtId=")") +
    std::to_string(kSpreadsheetNumberFormatId) + R"(" formatCode=")" +
    std::string(kSpreadsheetNumberFormat) +
    R"("/></numFmts>)"
    R"(<fonts count="2"><font><sz val="11"/><color theme="1"/><name val="Calibri"/>)"
    R"(<family val="2"/><scheme val="minor"/></font>)"
    R"(<font><b/><sz val="11"/><color theme="1"/><name val="Calibri"/>)"
    R"(<family val="2"/><scheme val="minor"/></font></fonts><fills count="2"><fill>)"
    R"(<patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
    R"(</fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border>)"
    R"(</borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>)"
    R"(</cellStyleXfs><cellXfs count="4">)"
    R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId=")" +
    std::to_string(kSpreadsheetNumberFormatId) +
    R"(" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
    R"(<xf numFmtId=")" +
    std::to_string(kSpreadsheetNumberFormatId) +
    R"(" fontId="1" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/>)"
    R"(</cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(<dxfs count="0"/>)"
    R"(<tableStyles count="0" defaultTableStyle="TableStyleMedium9" defaultPivotStyle="PivotStyleLight16"/>)"
    R"(</styleSheet>)";

// docProps/app.xml
const std::string_view kApp =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
    R"(<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity>)"
    R"(<ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size="2" baseType="variant">)"
    R"(<vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>1</vt:i4>)"
    R"(</vt:variant></vt:vector></HeadingPairs><TitlesOfParts>)"
    R"(<vt:vector size="1" baseType="lpstr"><vt:lpstr>Sheet1</vt:lpstr></vt:vector>)"
    R"(</TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>)"
    R"(<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>)"
    R"(<AppVersion>12.0000</AppVersion></Properties>)";

// docProps/core.xml: no author; created and modified now.
std::string coreProperties() {
    // The timestamp is 20 characters plus the terminator, so 32 bytes always hold it and strftime
    // never hits its too-small case, which would return 0.
    char now[32];
    // Seconds since the epoch, converted below to UTC so that the stamp carries the Z suffix
    // whatever the machine's time zone.
    const std::time_t seconds = std::time(nullptr);
    // Zero-initialized so that every field has a defined value before gmtime_r fills it.
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    // Written in the W3CDTF form that the xsi:type of dcterms:created and dcterms:modified
    // declares, following the pattern YYYY-MM-DDThh:mm:ssZ.
    std::strftime(now, sizeof now, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // Creator and last-modified-by stay empty, and the one stamp goes into both created and
    // modified, so the two always match.
    return std::string(
               R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
               "\n"
               R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties")"
               R"( xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/")"
               R"( xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
               R"(<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>)"
               R"(<dcterms:created xsi:type="dcterms:W3CDTF">)") +
           now + R"(</dcterms:created><dcterms:modified xsi:type="dcterms:W3CDTF">)" + now +
           R"(</dcterms:modified></cp:coreProperties>)";
}

// The head or the tail of the sheet, deflated on this thread.
void deflatePiece(DeflatedSpool& spool, const std::string& xml, bool final) {
    // Each piece gets its own pipeline writing into the given spool, so the head's and the tail's
    // streams are separate from the body's.
    DeflatePipeline pipeline(spool, 0);
    pipeline.write(xml);
    // The head passes false, so its stream ends without a last-block marker and the body's data
    // can follow it. Only the tail passes true, because a final marker anywhere earlier would stop
    // inflation before the rest of the entry.
    pipeline.finish(final);
    // These are read only after finish(), once every byte has passed through. They travel on the
    // spool to addDeflatedEntry, because a ZIP entry records the CRC-32 and the uncompressed size
    // of its data.
    spool.crc = pipeline.crc();
    spool.rawSize = pipeline.rawSize();
}

// The directory of the file, with its '/'.
std::string directoryOf(const SpreadsheetOutputFile& file) {
    const std::string& path = file.path();
    // Only '/' is searched for, so the path is split as a POSIX path.
    const auto slash = path.find_last_of('/');
    // Examples: "out/book.xlsx" gives "out/", "/book.xlsx" gives "/", and "book.xlsx", which has
    // no slash, gives ".".
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

} // namespace

// The order matters here. The body is finished first because the head needs the final dimension()
// and hasRows(), and the tail must be the only piece deflated as final.
void writeXlsxPackage(const SpreadsheetOutputFile& file, XlsxSheetBody& body,
                      const SpreadsheetSheetLayout& layout) {
    // Only EZipWriteError and EOutputError are turned into file.fail() calls here; any other
    // exception leaves this function as it is.
    try {
        // Flushes the last row and ends the body's stream without the final marker. An
        // EOutputError here, raised when the compressed body cannot be stored, is caught below.
        body.finish();
        // The head and the tail are small and are built and compressed in memory on this thread,
        // each into its own spool.
        DeflatedSpool head;
        DeflatedSpool tail;
        // dimension() gives "A1" for an empty sheet, and with no rows the head leaves out the
        // frozen title-row pane.
        deflatePiece(head, xlsxSheetHead(layout, body.dimension(), body.hasRows()), false);
        // The tail's last block ends the whole stream of head, body and tail.
        deflatePiece(tail, xlsxSheetTail(layout, body.hasRows()), true);

        // The archive is written to the file's descriptor. Its entries follow the order of the
        // calls below, which is the order the header lists.
        ZipWriter zip(file.descriptor(), file.target());
        // The content types come first and must name, through an Override or the rels and xml
        // defaults, every part added below.
        zip.addEntry("[Content_Types].xml", kContentTypes);
        zip.addEntry("_rels/.rels", kPackageRelationships);
        zip.addEntry("xl/_rels/workbook.xml.rels", kWorkbookRelationships);
        // The one worksheet entry is made of three compressed spools, laid end to end as a single
        // deflate stream in the order head, body, tail.
        zip.addDeflatedEntry("xl/worksheets/sheet1.xml", {&head, &body.deflated(), &tail});
        zip.addEntry("xl/workbook.xml", kWorkbook);
        zip.addEntry("xl/theme/theme1.xml", kTheme);
        zip.addEntry("xl/styles.xml", kStyles);
        // Built at this moment, so created and modified carry the time at which the package is
        // written.
        zip.addEntry("docProps/core.xml", coreProperties());
        zip.addEntry("docProps/app.xml", kApp);
        // Ends the archive; a write error from it is caught the same way as one from the entries.
        zip.finish();
    } catch (const EZipWriteError& error) {
        // A zip write failure carries an errno, so the message includes the system's reason.
        file.fail("cannot write the workbook", error.errorNumber());
    } catch (const EOutputError& error) {
        // Output errors, such as the body's spool failing to store data, carry their own message
        // and no errno.
        file.fail(error.what());
    }
}

// Creates the body, feeds it the store's cells in cursor order, then builds the package from it.
void writeXlsxWorkbook(const SpreadsheetOutputFile& file, const SpreadsheetStore& store,
                       const SpreadsheetSheetLayout& layout) {
    // Declared outside the try so that the body outlives it and reaches writeXlsxPackage.
    std::unique_ptr<XlsxSheetBody> body;
    try {
        // The compressed rows wait on the target's file system: a full disk
        // fails there as it would for the file.
        body = std::make_unique<XlsxSheetBody>(directoryOf(file));
        // body->add() requires strictly increasing (row, column) order, which the cursor must
        // deliver.
        SpreadsheetStore::Cursor cursor(store);
        // One view is reused for every cell: next() fills it and returns false after the last
        // cell.
        SpreadsheetCellView cell;
        while (cursor.next(cell))
            body->add(cell);
    } catch (const EOutputError& error) {
        // Reached when creating the body's spool or compressing a row fails.
        file.fail(error.what());
    }
    // Package assembly runs outside this try; it catches its own zip and output errors.
    writeXlsxPackage(file, *body, layout);
}
