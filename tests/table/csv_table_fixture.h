#pragma once

#include "support/files.h"
#include "support/temp_dir.h"

// Shared pieces of the table engine's tests: a temporary directory, the
// program's price-list table with its 13 persistent fields, and file helpers.

#include "db/field.h"
#include "table/csv_data_set.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace table_test {

namespace fs = std::filesystem;

inline const std::string kProgramFieldDef =
    "BBN:$7,NUMMER:$11,BEZEICHNUNG:$29,EAN:$13,INFO:$1,WARENGRUPPE:%,"
    "VERPACKUNGSEINHEIT:%,RABATTGRUPPE:%,MWST:%,GRUNDPREIS:&,UVP:&,LEER:$33,ZUSATZ:$12";

inline const std::vector<std::string> kProgramColumns = {
    "BBN",          "NUMMER", "BEZEICHNUNG", "EAN", "INFO", "WARENGRUPPE", "VERPACKUNGSEINHEIT",
    "RABATTGRUPPE", "MWST",   "GRUNDPREIS",  "UVP", "LEER", "ZUSATZ"};

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Adds the program's 13 persistent fields: strings of their column sizes,
// integers, and currency floats for the prices.
inline void addProgramFields(TDataSet& table) {
    const auto text = [&](const char* name, int size) {
        auto field = std::make_unique<TStringField>(size);
        field->setFieldName(name);
        table.addField(std::move(field));
    };
    const auto integer = [&](const char* name) {
        auto field = std::make_unique<TIntegerField>();
        field->setFieldName(name);
        table.addField(std::move(field));
    };
    const auto price = [&](const char* name) {
        auto field = std::make_unique<TFloatField>();
        field->setFieldName(name);
        field->setCurrency(true);
        table.addField(std::move(field));
    };
    text("BBN", 7);
    text("NUMMER", 11);
    text("BEZEICHNUNG", 29);
    text("EAN", 13);
    text("INFO", 1);
    integer("WARENGRUPPE");
    integer("VERPACKUNGSEINHEIT");
    integer("RABATTGRUPPE");
    integer("MWST");
    price("GRUNDPREIS");
    price("UVP");
    text("LEER", 33);
    text("ZUSATZ", 12);
}

// The program's table: its definition string, no header row, the given
// working file, persistent fields. Closed.
inline std::unique_ptr<TCsvDataSet> makeProgramTable(const std::string& fileName) {
    auto table = std::make_unique<TCsvDataSet>();
    table->setCsvFieldDef(kProgramFieldDef);
    table->setHasHeaderRow(false);
    table->setFileName(fileName);
    addProgramFields(*table);
    return table;
}

// One article as the import sets it: strings and integers as text, prices
// as numbers.
struct Article {
    std::string bbn, nummer, bezeichnung, ean, info;
    std::string warengruppe, verpackungseinheit, rabattgruppe, mwst;
    double grundpreis = 0, uvp = 0;
    std::string leer, zusatz;
};

// append, set the 13 fields through the field objects, post.
inline void appendArticle(TDataSet& table, const Article& a) {
    table.append();
    table.field(0).setAsString(a.bbn);
    table.field(1).setAsString(a.nummer);
    table.field(2).setAsString(a.bezeichnung);
    table.field(3).setAsString(a.ean);
    table.field(4).setAsString(a.info);
    table.field(5).setAsString(a.warengruppe);
    table.field(6).setAsString(a.verpackungseinheit);
    table.field(7).setAsString(a.rabattgruppe);
    table.field(8).setAsString(a.mwst);
    table.field(9).setAsFloat(a.grundpreis);
    table.field(10).setAsFloat(a.uvp);
    table.field(11).setAsString(a.leer);
    table.field(12).setAsString(a.zusatz);
    table.post();
}

// The rows' lines, in table order.
inline std::vector<std::string> linesOf(const TCustomCsvDataSet& table) {
    std::vector<std::string> lines;
    for (int i = 0; i < table.rowCount(); ++i)
        lines.emplace_back(table.rowAt(i).lineText());
    return lines;
}

// Opens a one-column-per-name table over `fileName` with the given file
// contents (no header row unless `header` is set).
inline std::unique_ptr<TCsvDataSet> openOver(const std::string& fileName,
                                             const std::string& fieldDef,
                                             const std::string& contents, bool header = false) {
    writeFile(fileName, contents);
    auto table = std::make_unique<TCsvDataSet>();
    table->setCsvFieldDef(fieldDef);
    table->setHasHeaderRow(header);
    table->setFileName(fileName);
    table->open();
    return table;
}

} // namespace table_test
