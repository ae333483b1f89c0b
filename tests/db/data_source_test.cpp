/*
 * Tests how a TDataSource passes on a dataset's events. Recorder counts the source's data and
 * state callbacks, and LogLink records each virtual notification a TDataLink receives. The fixture
 * links a three-row FakeDataSet to one source and attaches a Recorder before any test opens it.
 * The tests drive the dataset through open, moves, appends, posts and close, then check counts,
 * states and link logs. They also cover how nested disableControls calls and the ControlsDisabled
 * guard hold notifications back and release exactly one at the end, and how destroying either side
 * detaches the other.
 */
#include "db/controls_disabled.h"
#include "db/data_source.h"
#include "fake_data_set.h"

#include <gtest/gtest.h>

namespace {

// Counts what a data source reports.
struct Recorder {
    // Each data-change callback adds one here, whether or not it names a field.
    int dataChanges = 0;
    int stateChanges = 0;
    // Only callbacks with a non-null field are kept, so whole-record notifications leave this
    // untouched.
    std::vector<TField*> changedFields;
    std::vector<TDataSetState> states;

    void attach(TDataSource& source) {
        source.setOnDataChange([this](TDataSource&, TField* field) {
            ++dataChanges;
            if (field)
                changedFields.push_back(field);
        });
        source.setOnStateChange([this](TDataSource& s) {
            ++stateChanges;
            // With no dataset attached the callback records dsInactive, so every state change adds
            // exactly one entry.
            states.push_back(s.dataSet() ? s.dataSet()->state() : TDataSetState::dsInactive);
        });
    }
};

// A link that logs its notifications.
class LogLink : public TDataLink {
public:
    // Entries are appended in notification order, so tests compare the whole sequence at once.
    std::vector<std::string> log;

protected:
    // The entry reflects active() at the moment of the call; the tests expect "active" after open
    // and "inactive" after close.
    void activeChanged() override { log.push_back(active() ? "active" : "inactive"); }
    void dataSetChanged() override { log.push_back("changed"); }
    void dataSetScrolled(int distance) override {
        log.push_back("scrolled:" + std::to_string(distance));
    }
    void recordChanged(TField* field) override {
        // A named field logs "record:" plus its name; a null field means the whole record changed.
        log.push_back(field ? "record:" + field->fieldName() : "record");
    }
    void editingChanged() override { log.push_back("editing"); }
};

class DataSourceTest : public ::testing::Test {
protected:
    // Rows are set before any test opens ds, so an open table holds IDs 0, 1 and 2. The recorder
    // attaches after setDataSet, so linking itself is never counted.
    DataSourceTest() {
        ds.rows = idRows(3);
        source.setDataSet(&ds);
        recorder.attach(source);
    }
    // Members are built in declaration order, so ds exists before source points at it and is
    // destroyed after it.
    FakeDataSet ds{{{"ID", TFieldType::ftInteger}}};
    TDataSource source;
    Recorder recorder;
};

TEST_F(DataSourceTest, OpeningReportsStateAndData) {
    ds.open();
    EXPECT_EQ(recorder.stateChanges, 1);
    EXPECT_EQ(recorder.states.back(), TDataSetState::dsBrowse);
    // Opening emits one data change. The close that follows adds a state change but no data
    // change, as the unchanged count shows.
    EXPECT_EQ(recorder.dataChanges, 1);
    ds.close();
    EXPECT_EQ(recorder.stateChanges, 2);
    EXPECT_EQ(recorder.states.back(), TDataSetState::dsInactive);
    EXPECT_EQ(recorder.dataChanges, 1);
}

TEST_F(DataSourceTest, EveryMoveAndChangeReportsData) {
    ds.open();
    // Counting from after open isolates the four moves: each one, scroll or whole-set change, adds
    // exactly one data notification.
    const int base = recorder.dataChanges;
    ds.next();      // scroll
    ds.last();      // dataset change
    ds.prior();     // scroll
    ds.setRecNo(0); // dataset change
    EXPECT_EQ(recorder.dataChanges, base + 4);
}

TEST_F(DataSourceTest, FieldChangeNamesTheField) {
    ds.open();
    ds.append();
    // Cleared after append so that only the setAsInteger notification is left to check.
    recorder.changedFields.clear();
    TField& id = ds.fieldByName("ID");
    id.setAsInteger(5);
    ASSERT_EQ(recorder.changedFields.size(), 1u);
    EXPECT_EQ(recorder.changedFields[0], &id);
}

TEST_F(DataSourceTest, AppendAndPostReportStateChanges) {
    ds.open();
    // States from open are dropped, leaving just the append (dsInsert) and post (dsBrowse)
    // transitions.
    recorder.states.clear();
    ds.append();
    ds.fieldByName("ID").setAsInteger(5);
    ds.post();
    EXPECT_EQ(recorder.states,
              (std::vector<TDataSetState>{TDataSetState::dsInsert, TDataSetState::dsBrowse}));
}

TEST_F(DataSourceTest, DisabledControlsHearNothingAndOneChangeAtTheEnd) {
    ds.open();
    const int dataBefore = recorder.dataChanges;
    const int stateBefore = recorder.stateChanges;
    // After two disables a single enable leaves controls disabled. Only the second enable releases
    // them, and the 100 posts plus two moves collapse into one data change.
    ds.disableControls();
    ds.disableControls(); // nested
    for (int i = 0; i < 100; ++i) {
        ds.append();
        ds.fieldByName("ID").setAsInteger(i);
        ds.post();
    }
    ds.first();
    ds.next();
    ds.enableControls();
    EXPECT_TRUE(ds.controlsDisabled());
    EXPECT_EQ(recorder.dataChanges, dataBefore);
    ds.enableControls();
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(recorder.dataChanges, dataBefore + 1);
    // The state is dsBrowse both when disabling and when enabling, so no state notification is
    // sent.
    EXPECT_EQ(recorder.stateChanges, stateBefore); // browse before and after
    // The 3 fixture rows plus the 100 appended ones.
    EXPECT_EQ(ds.recordCount(), 103);
}

// Each combination of throwing and early enabling below runs the same test once.
struct GuardCase {
    const char* name;
    bool throws;      // an exception leaves the guarded scope
    bool enableEarly; // enable() is called inside the scope
};

class ControlsDisabledGuard : public DataSourceTest,
                              public ::testing::WithParamInterface<GuardCase> {};

TEST_P(ControlsDisabledGuard, EnablesOnceHoweverTheScopeEnds) {
    const GuardCase& c = GetParam();
    ds.open();
    const int before = recorder.dataChanges;
    ds.disableControls(); // an outer pair: the guard must undo only its own
    try {
        // The guard disables once more, raising the nesting to two; however the scope ends, it
        // must undo only that one level.
        ControlsDisabled controls(ds);
        ds.append();
        ds.fieldByName("ID").setAsInteger(7);
        ds.post();
        if (c.enableEarly) {
            controls.enable();
            EXPECT_TRUE(ds.controlsDisabled()) << "the outer disable was undone too";
        }
        if (c.throws)
            throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(ds.controlsDisabled()) << "the guard enabled more than once";
    EXPECT_EQ(recorder.dataChanges, before) << "notified while still disabled";
    // Releasing the outer disable yields the single deferred data change.
    ds.enableControls();
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(recorder.dataChanges, before + 1);
}

// The lambda uses each case's name as the test suffix, e.g.
// Cases/ControlsDisabledGuard.EnablesOnceHoweverTheScopeEnds/ScopeEnds.
INSTANTIATE_TEST_SUITE_P(Cases, ControlsDisabledGuard,
                         ::testing::Values(GuardCase{"ScopeEnds", false, false},
                                           GuardCase{"ExceptionLeaves", true, false},
                                           GuardCase{"EnabledEarly", false, true},
                                           GuardCase{"EnabledEarlyThenException", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataSourceTest, EnableAfterAStateChangeReportsTheState) {
    ds.open();
    const int stateBefore = recorder.stateChanges;
    ds.disableControls();
    ds.append();
    // The state moved from dsBrowse to dsInsert while disabled, so enabling reports it once, with
    // the new state.
    ds.enableControls();
    EXPECT_EQ(recorder.stateChanges, stateBefore + 1);
    EXPECT_EQ(recorder.states.back(), TDataSetState::dsInsert);
}

TEST_F(DataSourceTest, ExtraEnableIsHarmless) {
    ds.open();
    const int before = recorder.dataChanges;
    // An enable without a matching disable neither notifies nor leaves controls counted as
    // disabled.
    ds.enableControls();
    EXPECT_EQ(recorder.dataChanges, before);
    EXPECT_FALSE(ds.controlsDisabled());
}

TEST_F(DataSourceTest, StatusBarRuleSeesInsertingWhileAppending) {
    // The window's status display: record number + 1 and the count, or
    // "Inserting..." while an appended record is pending.
    std::string panel;
    // recNo is negative for the pending appended record and zero-based otherwise, so it is shown
    // plus one. After the post the new row has recNo 3 of 4 rows, giving "  4 of 4".
    source.setOnDataChange([&](TDataSource& s, TField*) {
        const int n = s.dataSet()->recNo();
        panel = n < 0 ? "  Inserting..."
                      : "  " + std::to_string(n + 1) + " of " +
                            std::to_string(s.dataSet()->recordCount());
    });
    ds.open();
    EXPECT_EQ(panel, "  1 of 3");
    ds.append();
    EXPECT_EQ(panel, "  Inserting...");
    ds.fieldByName("ID").setAsInteger(3);
    ds.post();
    EXPECT_EQ(panel, "  4 of 4");
}

TEST_F(DataSourceTest, NoDataSetNoNotifications) {
    // Detaching before open means neither the open nor the move reaches the recorder.
    source.setDataSet(nullptr);
    ds.open();
    ds.next();
    EXPECT_EQ(recorder.dataChanges, 0);
}

TEST_F(DataSourceTest, LinksFollowTheDataSet) {
    LogLink link;
    link.setDataSource(&source);
    EXPECT_FALSE(link.active());
    ds.open();
    EXPECT_TRUE(link.active());
    EXPECT_EQ(link.dataSet(), &ds);
    ds.next();
    ds.append();
    ds.fieldByName("ID").setAsInteger(1);
    ds.post();
    ds.close();
    // Open gives "active" and next gives "scrolled:1". Append and post each give "editing" then
    // "changed", the field write gives "record:ID", and close gives only "inactive".
    const std::vector<std::string> expected = {"active",    "scrolled:1", "editing", "changed",
                                               "record:ID", "editing",    "changed", "inactive"};
    EXPECT_EQ(link.log, expected);
}

TEST_F(DataSourceTest, LinkAttachedToAnOpenDataSetIsActiveAtOnce) {
    ds.open();
    LogLink link;
    // A link joining an already open dataset gets one activeChanged at once and nothing else.
    link.setDataSource(&source);
    EXPECT_TRUE(link.active());
    EXPECT_EQ(link.log, (std::vector<std::string>{"active"}));
}

TEST(DataSourceLifetime, DestroyingEitherSideDetaches) {
    auto ds = std::make_unique<FakeDataSet>(std::vector<FakeColumn>{{"ID", TFieldType::ftInteger}});
    {
        // The source dies while the dataset is open; the next() below would call into it if it
        // were still registered.
        TDataSource shortLived;
        shortLived.setDataSet(ds.get());
        ds->open();
    }
    ds->next(); // the destroyed source is no longer notified

    TDataSource source;
    LogLink link;
    link.setDataSource(&source);
    source.setDataSet(ds.get());
    EXPECT_TRUE(link.active());
    // Destroying the dataset clears the source's pointer and deactivates the link attached through
    // it.
    ds.reset();
    EXPECT_EQ(source.dataSet(), nullptr);
    EXPECT_FALSE(link.active());
    {
        auto temporary = std::make_unique<TDataSource>();
        LogLink other;
        other.setDataSource(temporary.get());
        // Destroying a source clears the data source of a link attached to it.
        temporary.reset();
        EXPECT_EQ(other.dataSource(), nullptr);
    }
}

} // namespace
