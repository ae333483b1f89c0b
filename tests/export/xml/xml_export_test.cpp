// The XML export: the data packet of the price-list grid byte for byte (two
// rows and an empty table), the metadata and row rules, failing values, and
// xmllint on the result.

#include "export/xml/xml_export.h"
#include "export_test_support.h"
#include "grid/price_list_grid.h"

namespace {

using namespace exporttest;

// One width per grid column, applied by index in SetUp; the loop reads kWidths[i] for every
// column, so the array needs at least columnCount entries.
constexpr int kWidths[] = {100, 80, 200, 70, 70, 30, 110, 40, 40, 40, 40, 60, 90};

// Each test starts with the price-list table, a configured grid with fixed widths, and an exporter
// aimed at out.xml in the fixture's directory.
class XmlExportTest : public ::testing::Test, public GridFixture {
protected:
    void SetUp() override {
        createPriceListTable();
        setupPriceListGrid(grid());
        for (int i = 0; i < grid().columnCount(); ++i)
            grid().column(i).setWidth(kWidths[i]);
        exporter.setGrid(&grid());
        exporter.setFileName(file("out.xml"));
    }

    // The first article fills every field, with markup characters, a high byte and both quote
    // kinds; the second sets only nummer, so its other attributes come out empty.
    void appendTwoArticles() {
        appendArticle({"0000001", "4711", "Schraube & M\xFCtter <6>", "4001234567890", "A", "12",
                       "100", "3", "1", 12.5, 19.99, "", "'Z\""});
        Article second;
        second.nummer = "4712";
        appendArticle(second);
    }

    // run must succeed; the file is then read back as raw bytes for exact comparison with golden
    // files.
    std::string exportedPacket() {
        EXPECT_TRUE(exporter.run());
        return readFile(file("out.xml"));
    }

    // Member initialisers run before SetUp, so the exporter exists when SetUp sets its grid and
    // file name.
    TDBGridXMLExport exporter{&owner()};
};

TEST_F(XmlExportTest, PriceListPacketMatchesTheGoldenFile) {
    appendTwoArticles();
    EXPECT_EQ(exportedPacket(), goldenFile("xml_price_list_two_rows.xml"));
    // A second run of the same exporter writes the same bytes.
    EXPECT_EQ(exportedPacket(), goldenFile("xml_price_list_two_rows.xml"));
}

// With no rows, the packet still holds the full METADATA, the progress callback fires twice with
// all-zero values, and the caption stays empty.
TEST_F(XmlExportTest, EmptyTableWritesTheMetadataAndAnEmptyRowData) {
    std::vector<ProgressReport> reports;
    exporter.setOnProgress(recordProgress(reports));
    EXPECT_EQ(exportedPacket(), goldenFile("xml_price_list_empty.xml"));
    EXPECT_EQ(reports, (std::vector<ProgressReport>{{0, 0, 0, ""}, {0, 0, 0, ""}}));
    EXPECT_EQ(exporter.caption(), "");
}

TEST_F(XmlExportTest, FloatUsesTheLocaleSeparatorWithoutCurrency) {
    // The guard sets a comma as decimal separator for this test, so 12.5 and 19.99 appear as
    // "12,5" and "19,99".
    DecimalSeparatorGuard comma(',');
    appendTwoArticles();
    const std::string packet = exportedPacket();
    EXPECT_NE(packet.find(" GRUNDPREIS=\"12,5\" UVP=\"19,99\" "), std::string::npos) << packet;
}

TEST_F(XmlExportTest, ColumnRules) {
    grid().clearColumns();
    grid().addColumn("NUMMER");
    grid().addColumn("BBN").setVisible(false);
    // The attribute name comes from the title caption, not the field name: the MWST column is
    // written as a second NUMMER with FIELDTYPE Integer and WIDTH 12, its own width 10 + 2.
    grid().addColumn("MWST").setTitleCaption("NUMMER");
    grid().addColumn("NOFIELD");
    for (int i = 0; i < 4; ++i)
        grid().column(i).setWidth(10 + i);
    appendTwoArticles();
    // The invisible and the unbound column are not described and give no
    // attribute; the duplicate title gives a second attribute of that name.
    EXPECT_EQ(
        exportedPacket(),
        crlfLines({"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>",
                   "<DATAPACKET Version=\"1.0\">", "  <METADATA>", "    <FIELDS>",
                   "      <FIELD ATTRNAME=\"NUMMER\" FIELDTYPE=\"String\" WIDTH=\"10\"/>",
                   "      <FIELD ATTRNAME=\"NUMMER\" FIELDTYPE=\"Integer\" WIDTH=\"12\"/>",
                   "    </FIELDS>", "  </METADATA>", "  <ROWDATA>",
                   "    <ROW NUMMER=\"4711\" NUMMER=\"1\"/>",
                   "    <ROW NUMMER=\"4712\" NUMMER=\"\"/>", "  </ROWDATA>", "</DATAPACKET>"}));
}

// With every column hidden, FIELDS takes the empty form, yet each table row still yields an empty
// ROW.
TEST_F(XmlExportTest, NoVisibleColumnGivesEmptyFieldsAndRows) {
    for (int i = 0; i < grid().columnCount(); ++i)
        grid().column(i).setVisible(false);
    appendTwoArticles();
    EXPECT_EQ(
        exportedPacket(),
        crlfLines({"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>",
                   "<DATAPACKET Version=\"1.0\">", "  <METADATA>", "    <FIELDS/>", "  </METADATA>",
                   "  <ROWDATA>", "    <ROW/>", "    <ROW/>", "  </ROWDATA>", "</DATAPACKET>"}));
}

TEST_F(XmlExportTest, StopAfterFirstRowWritesOneRow) {
    appendTwoArticles();
    std::vector<ProgressReport> reports;
    // The progress recorder is given 1, and the expected packet holds only the first ROW.
    exporter.setOnProgress(recordProgress(reports, 1));
    const std::string packet = exportedPacket();
    const std::string golden = goldenFile("xml_price_list_two_rows.xml");
    // The golden packet without its second ROW line.
    const std::size_t second = golden.find("    <ROW BBN=\"\" NUMMER=\"4712\"");
    ASSERT_NE(second, std::string::npos);
    const std::size_t secondEnd = golden.find("\r\n", second) + 2;
    EXPECT_EQ(packet, golden.substr(0, second) + golden.substr(secondEnd));
}

// A separate fixture whose NUMMER field is a TFailingStringField; reading the second row throws.
TEST_F(XmlExportTest, FailingValueWritesNothing) {
    GridFixture failing;
    failing.createTable("NUMMER:$20", [](TDataSet& table) {
        auto field = std::make_unique<TFailingStringField>(20, 1);
        field->setFieldName("NUMMER");
        table.addField(std::move(field));
    });
    failing.grid().addColumn("NUMMER");
    failing.appendRow({"a"});
    failing.appendRow({"b"});
    // Content written beforehand shows that a failed run leaves the target file untouched.
    writeFile(file("out.xml"), "old");
    exporter.setGrid(&failing.grid());
    int exceptionEvents = 0;
    exporter.setOnException([&](TCustomDBGridExport&) { ++exceptionEvents; });
    // run reports failure, the exception handler fires once, and the message is kept for
    // lastExceptionMessage.
    EXPECT_FALSE(exporter.run());
    EXPECT_EQ(exporter.lastExceptionMessage(), "Cannot read row 1");
    EXPECT_EQ(exceptionEvents, 1);
    EXPECT_EQ(readFile(file("out.xml")), "old");
}

// Memo and FmtMemo both give "Memo" and FixedChar gives "String"; a TFloatField flagged as
// currency still gives "Float", while only ftCurrency gives "Currency".
TEST(DataPacketFieldTypeTest, NamesOfTheFieldKinds) {
    const std::pair<TFieldType, const char*> cases[] = {
        {TFieldType::ftString, "String"},     {TFieldType::ftInteger, "Integer"},
        {TFieldType::ftFloat, "Float"},       {TFieldType::ftSmallint, "Smallint"},
        {TFieldType::ftBoolean, "Boolean"},   {TFieldType::ftDateTime, "DateTime"},
        {TFieldType::ftDate, "Date"},         {TFieldType::ftMemo, "Memo"},
        {TFieldType::ftFmtMemo, "Memo"},      {TFieldType::ftFixedChar, "String"},
        {TFieldType::ftLargeint, "Largeint"}, {TFieldType::ftCurrency, "Currency"},
    };
    for (const auto& [type, name] : cases) {
        TField field(type);
        EXPECT_EQ(dataPacketFieldType(field), name) << fieldTypeName(type);
    }
    TFloatField price;
    price.setCurrency(true);
    EXPECT_EQ(dataPacketFieldType(price), "Float");
}

// Skipped where xmllint is not installed; --noout only parses, so exit code 0 with no output means
// no errors or warnings.
TEST_F(XmlExportTest, XmlLintParsesThePacket) {
    constexpr const char* kXmlLint = "/usr/bin/xmllint";
    if (!executableExists(kXmlLint))
        GTEST_SKIP() << kXmlLint << " is not installed";
    appendTwoArticles();
    ASSERT_TRUE(exporter.run());
    const CommandResult result =
        runCommand(std::string(kXmlLint) + " --noout '" + file("out.xml") + "'");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

} // namespace
