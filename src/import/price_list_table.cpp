/*
 * Configures a closed CSV table as the price-list table by setting fixed table options and then
 * adding one field object per Trelm column.
 */
#include "import/price_list_table.h"

#include "import/trelm_layout.h"
#include "table/csv_data_set.h"

#include <memory>

void setupPriceListTable(TCustomCsvDataSet& table) {
    table.setCsvFieldDef(std::string(PriceListCsvFieldDef));
    table.setHasHeaderRow(false);
    table.setExtendedHeaderInfo(false);
    table.setCsvUniqueKeys(false);
    table.setAutoBackupCount(0);
    table.setChanged(false);

    // Fields are added in kTrelmColumns order, so table position i holds the column of Trelm
    // position i, as the import sink requires.
    for (const TrelmColumn& column : kTrelmColumns) {
        std::unique_ptr<TField> field;
        switch (column.type) {
        case TrelmColumnType::String:
            field = std::make_unique<TStringField>(column.size);
            break;
        case TrelmColumnType::Integer:
            field = std::make_unique<TIntegerField>();
            break;
        case TrelmColumnType::Price: {
            auto price = std::make_unique<TFloatField>();
            price->setCurrency(true);
            field = std::move(price);
            break;
        }
        }
        field->setFieldName(std::string(column.name));
        table.addField(std::move(field));
    }
}
