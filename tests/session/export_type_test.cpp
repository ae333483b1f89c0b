/*
 * Checks how an export format is chosen from a file name's extension and from a type name. The
 * cases show that an extension is matched without regard to letter case, is taken only after the
 * last dot of the last path component, and needs text on both sides of that dot. Type names go
 * back and forth through exportTypeName and match without regard to case, but otherwise exactly.
 */
#include "session/export_type.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using enum TExportFormat;

// The name becomes the test's suffix, so it must be unique and made only of letters, digits and
// underscores.
struct NameCase {
    const char* name;
    std::string fileName;
    std::optional<TExportFormat> format;
};

class ExportFormatOfFileName : public testing::TestWithParam<NameCase> {};

TEST_P(ExportFormatOfFileName, FollowsTheExtension) {
    EXPECT_EQ(exportFormatOfFileName(GetParam().fileName), GetParam().format);
}

// ".xlsx" and "a." give no format: the first has nothing before its dot, the second nothing after
// it.
INSTANTIATE_TEST_SUITE_P(
    ExportType, ExportFormatOfFileName,
    testing::Values(NameCase{"Doc", "a.doc", efWord}, NameCase{"Docx", "a.docx", efWord},
                    NameCase{"Rtf", "a.rtf", efWord}, NameCase{"Xls", "a.xls", efExcel},
                    NameCase{"Xlsx", "dir/a.xlsx", efExcel}, NameCase{"Htm", "a.htm", efHTML},
                    NameCase{"Html", "a.html", efHTML}, NameCase{"Csv", "a.csv", efCSV},
                    NameCase{"Txt", "a.txt", efCSV}, NameCase{"Xml", "a.xml", efXML},
                    NameCase{"MixedCase", "A.XlSx", efExcel},
                    NameCase{"LastDotCounts", "a.xlsx.csv", efCSV},
                    NameCase{"UnknownExtension", "a.pdf", std::nullopt},
                    NameCase{"NoExtension", "README", std::nullopt},
                    NameCase{"DotInTheDirectoryOnly", "out.csv/data", std::nullopt},
                    NameCase{"HiddenFileWithoutExtension", ".xlsx", std::nullopt},
                    NameCase{"TrailingDot", "a.", std::nullopt}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(ExportType, EveryTypeNameGivesItsFormatBack) {
    for (TExportFormat format : {efWord, efExcel, efHTML, efCSV, efXML}) {
        const std::string name = exportTypeName(format);
        EXPECT_EQ(exportFormatOfTypeName(name), format) << name;
    }
    // The names are listed in enum order, with commas between them and "or" before the last.
    EXPECT_EQ(exportTypeNameList(), "word, excel, html, csv or xml");
}

TEST(ExportType, TypeNamesIgnoreLetterCaseButNothingElse) {
    EXPECT_EQ(exportFormatOfTypeName("Excel"), efExcel);
    EXPECT_EQ(exportFormatOfTypeName("HTML"), efHTML);
    // An extension is not a type name, so "xlsx" is refused although "excel" is accepted.
    EXPECT_EQ(exportFormatOfTypeName("xlsx"), std::nullopt);
    EXPECT_EQ(exportFormatOfTypeName(" csv"), std::nullopt);
    EXPECT_EQ(exportFormatOfTypeName(""), std::nullopt);
}

} // namespace
