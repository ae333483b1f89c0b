// The copied rows' HTML table: Windows-1252 cell texts and titles in UTF-8
// with & < > " escaped, only the rows asked for, in the grid's columns.

#include "export/copied_rows.h"
#include "export_test_support.h"

namespace {

using namespace exporttest;

class CopiedRowsTest : public ::testing::Test, public GridFixture {
protected:
    void SetUp() override {
        // A table with two text fields A and B, shown in the grid in that order. nullptr leaves
        // the fields at their defaults.
        createTable("A:$40,B:$40", nullptr);
        grid().addColumn("A");
        grid().addColumn("B");
    }
};

TEST_F(CopiedRowsTest, HtmlTableHoldsTheRowsAskedForInUtf8WithMarkupEscaped) {
    appendRow({"K\xE4se & Brot", "\x80 5 <netto>"});
    appendRow({"skipped", "row"});
    appendRow({"\"Zoll\" \x84x\x93", "a\tb \x9D"});
    // Indices {0, 2} select the first and third rows, so the middle row is left out. Windows-1252
    // high bytes come out as UTF-8, and & < > " are escaped.
    EXPECT_EQ(htmlTableOfRows(grid(), table(), {0, 2}),
              "<table>\n<tr><th>A</th><th>B</th></tr>\n"
              "<tr><td>K\xC3\xA4se &amp; Brot</td><td>\xE2\x82\xAC 5 &lt;netto&gt;</td></tr>\n"
              "<tr><td>&quot;Zoll&quot; \xE2\x80\x9Ex\xE2\x80\x9C</td><td>a\tb \xC2\x9D</td></tr>\n"
              "</table>\n");
}

TEST_F(CopiedRowsTest, TitlesAreEscapedAndRowsOutsideTheTableAreLeftOut) {
    grid().column(0).setTitleCaption("Pre<is> \xA3");
    appendRow({"x", ""});
    // Indices -1 and 5 lie outside the one-row table and are dropped without error. An empty value
    // gives an empty td, and the caption set on the column becomes the title.
    EXPECT_EQ(htmlTableOfRows(grid(), table(), {-1, 0, 5}),
              "<table>\n<tr><th>Pre&lt;is&gt; \xC2\xA3</th><th>B</th></tr>\n"
              "<tr><td>x</td><td></td></tr>\n"
              "</table>\n");
}

} // namespace
