/*
 * Tests the field definition list: each added definition is numbered from one in the order it was
 * added, and keeps its size, type and required flag. Names are found regardless of letter case. A
 * second name that differs only in case is refused with an EDatabaseError. Clearing empties the
 * list, sets its updated flag and frees the names for reuse.
 */
#include "db/db_error.h"
#include "db/field_defs.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldDefs, NumbersDefinitionsFromOneInOrder) {
    TFieldDefs defs;
    defs.add("BBN", TFieldType::ftString, 7);
    defs.add("NUMMER", TFieldType::ftString, 11);
    defs.add("MWST", TFieldType::ftInteger);
    ASSERT_EQ(defs.count(), 3);
    EXPECT_EQ(defs[0].fieldNo(), 1);
    EXPECT_EQ(defs[2].fieldNo(), 3);
    EXPECT_EQ(defs[1].size(), 11);
    EXPECT_EQ(defs[2].dataType(), TFieldType::ftInteger);
    EXPECT_FALSE(defs[0].required());
}

TEST(FieldDefs, FindIgnoresLetterCase) {
    TFieldDefs defs;
    defs.add("Grundpreis", TFieldType::ftFloat);
    ASSERT_NE(defs.find("GRUNDPREIS"), nullptr);
    EXPECT_EQ(defs.find("grundpreis")->name(), "Grundpreis");
    EXPECT_EQ(defs.find("Grundpreis2"), nullptr);
}

TEST(FieldDefs, DuplicateNameInAnyCaseIsRefused) {
    // Each spelling runs on a fresh list, so the only clash is with the "UVP" just added. The
    // message repeats the refused spelling, and the list keeps its single entry.
    for (const char* again : {"UVP", "uvp", "Uvp"}) {
        TFieldDefs defs;
        defs.add("UVP", TFieldType::ftFloat);
        try {
            defs.add(again, TFieldType::ftString, 5);
            ADD_FAILURE() << again;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("A component named ") + again + " already exists");
        }
        EXPECT_EQ(defs.count(), 1);
    }
}

TEST(FieldDefs, ClearEmptiesAndMarksUpdated) {
    TFieldDefs defs;
    EXPECT_FALSE(defs.updated());
    defs.add("A", TFieldType::ftInteger);
    EXPECT_TRUE(defs.updated());
    // The flag is reset first, so the check after clear() shows that clear() sets it, not the
    // earlier add().
    defs.setUpdated(false);
    defs.clear();
    EXPECT_TRUE(defs.updated());
    EXPECT_EQ(defs.count(), 0);
    defs.add("A", TFieldType::ftInteger); // the name is free again
    EXPECT_EQ(defs[0].fieldNo(), 1);
}

} // namespace
