// The interface record's console windows are laid out when first used: the
// records a save makes, which no client shows, hold none of their cells.

#include <gtest/gtest.h>

#include <vector>

#include "database/archive.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/tests/registry_support.h"
#include "foundation/memory_stream.h"
#include "interface/db_interface.h"
#include "interface/tests/console_grid.h"
#include "interface/text_grid.h"
#include "testing/game/records.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

class ConsoleWindowsTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        TextGrid::Resize(120, 53);
        DbGenericGenerator definition;
        definition.SetId(A("INT_Test"));
        definition.Type = A("interface");
        ASSERT_TRUE(ReadBaseDefinitions({&definition}));
    }
};

TEST_F(ConsoleWindowsTest, ASavesRecordsHoldNoConsoleCellsUntilOneIsUsed) {
    // 2,000 interface records of 20 bytes each, as a damaged or hostile save
    // may hold them: each is made, none lays its console out.
    constexpr int32_t kRecords = 2000;
    MemoryStream file;
    Archive writer;
    writer.BeginWrite(file);
    for (int32_t n = 1; n <= kRecords; ++n) {
        ArchiveRecord header{A("INT_Test"), n, 0};
        ASSERT_TRUE(writer.BeginRecord(header));
        ASSERT_TRUE(writer.WriteInt32(0));
        ASSERT_TRUE(writer.EndRecord(header));
    }
    ASSERT_TRUE(writer.FinishWrite());
    ASSERT_TRUE(test_support::LoadSavedRecords(file));
    ASSERT_EQ(DbObjectCount(), kRecords);
    std::vector<DbInterface*> records;
    for (int32_t i = 0; i < DbObjectCount(); ++i) {
        ASSERT_EQ(DbObjectAt(i)->GetKind(), A("interface"));
        records.push_back(static_cast<DbInterface*>(DbObjectAt(i)));
        EXPECT_FALSE(records.back()->HasConsoleWindows()) << i;
    }

    // The first use lays every window out, as the console reset places it
    // (the layout itself is the console test's).
    DbInterface& used = *records[7];
    EXPECT_EQ(used.Window(kWinJournal).cells.Count(), 60 * 44);
    EXPECT_TRUE(used.HasConsoleWindows());
    EXPECT_EQ(used.Window(kWinJournal).windowColour, 3);
    EXPECT_EQ(used.Window(kWinEditorGroups).cells.Count(), 20 * 50);
    EXPECT_EQ(used.Window(kWinSpare).cells.Count(), 0);
    // Only that one.
    EXPECT_FALSE(records[6]->HasConsoleWindows());
    EXPECT_FALSE(records[8]->HasConsoleWindows());
}

TEST_F(ConsoleWindowsTest, LinesWrittenBeforeAClientBindsStayAndAResetDropsThem) {
    DbInterface record;
    interface_test::StartInterface(record, nullptr);
    EXPECT_FALSE(record.HasConsoleWindows());
    // A notification to a record without a client is still written.
    record.Notify(A("warning"), A("Too_heavy"), A("Sword"));
    EXPECT_TRUE(record.HasConsoleWindows());
    EXPECT_EQ(interface_test::RowText(record.Window(kWinNotifications), 0), "Too_heavy: Sword");

    // The console reset lets the cells go; the next use finds blank windows.
    record.OnCreated();
    EXPECT_FALSE(record.HasConsoleWindows());
    EXPECT_EQ(record.Window(kWinNotifications).cells.Count(), 60 * 14);
    EXPECT_EQ(interface_test::RowText(record.Window(kWinNotifications), 0), "");
    EXPECT_EQ(record.Window(kWinNotifications).cursorY, 0);
}

}  // namespace
