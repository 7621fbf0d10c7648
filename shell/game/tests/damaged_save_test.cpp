// Damaged save slots in the demo game: a slot whose files do not load is named
// on the console, its files are kept aside under new names, and the game
// starts from the save before it or as a new game, never stuck; the start
// after that plays as usual. A load from the console of such a slot goes back
// to the game that was running.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_world.h"
#include "database/save_slots.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#include "shell/game/tlts_shell.h"
#include "shell/message_ids.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using test_support::WriteBytes;

const fs::path kSave = "Users/demo/Save";

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int32_t Int32At(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(value);
}

// Where the archive's atom count, body size and first record start.
struct Layout {
    size_t atomCount = 0;
    size_t bodySize = 0;
    size_t body = 0;
};

Layout LayoutOf(const std::string& bytes) {
    Layout layout;
    size_t at = 4 + static_cast<size_t>(Int32At(bytes, 0)) + 4;
    layout.atomCount = at;
    const int32_t atoms = Int32At(bytes, at);
    at += 4;
    for (int32_t i = 0; i < atoms; ++i)
        at += 4 + static_cast<size_t>(Int32At(bytes, at));
    layout.bodySize = at;
    layout.body = at + 4;
    return layout;
}

// The top bit of the int32 at the offset flipped: the count or offset there
// turns negative.
std::string FlipTopBit(std::string bytes, size_t at) {
    bytes[at + 3] = static_cast<char>(bytes[at + 3] ^ 0x80);
    return bytes;
}

// The atom table entry of the text renamed to as many 'Q's: whatever the file
// names by it is named by a text that no definition has. The bytes keep their
// length and every count and offset stays as it was.
std::string RenameAtom(std::string bytes, const std::string& text) {
    size_t at = LayoutOf(bytes).atomCount;
    const int32_t atoms = Int32At(bytes, at);
    at += 4;
    for (int32_t i = 0; i < atoms; ++i) {
        const size_t length = static_cast<size_t>(Int32At(bytes, at));
        at += 4;
        if (bytes.compare(at, length, text) == 0)
            bytes.replace(at, length, std::string(length, 'Q'));
        at += length;
    }
    return bytes;
}

struct Damage {
    const char* name;
    const char* file;
    std::function<std::string(const std::string&)> apply;
};

const Damage kDamages[] = {
    {"empty file", "save.hxs", [](const std::string&) { return std::string(); }},
    {"cut to 3 bytes", "save.hxs", [](const std::string& b) { return b.substr(0, 3); }},
    {"cut inside the atom table", "save.hxs",
     [](const std::string& b) { return b.substr(0, LayoutOf(b).atomCount + 6); }},
    {"cut at half", "save.hxs", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
    {"last byte cut", "save.hxs", [](const std::string& b) { return b.substr(0, b.size() - 1); }},
    {"atom count flipped", "save.hxs",
     [](const std::string& b) { return FlipTopBit(b, LayoutOf(b).atomCount); }},
    {"body size flipped", "save.hxs",
     [](const std::string& b) { return FlipTopBit(b, LayoutOf(b).bodySize); }},
    {"first record's end flipped", "save.hxs",
     [](const std::string& b) { return FlipTopBit(b, LayoutOf(b).body); }},
    {"first record's id flipped", "save.hxs",
     [](const std::string& b) { return FlipTopBit(b, LayoutOf(b).body + 4); }},
    {"world objects' part cut", "visual.hxs",
     [](const std::string& b) { return b.substr(0, b.size() - 1); }},
};

class DamagedSave : public GameTest {
protected:
    // The server stops and starts again, the client gone, as a new run of
    // the game does.
    void Restart() { ASSERT_EQ(GameTest::Restart(), 0u); }

    // Damages the slot file; its damaged bytes.
    std::string Apply(const Damage& damage) {
        const fs::path path = kSave / damage.file;
        const std::string damaged = damage.apply(ReadBytes(path));
        WriteBytes(path, damaged);
        return damaged;
    }

    // A new game in an empty save folder, saved into the unnamed slot in the
    // year 21 and then 22; the bytes of the save of year 21, the ".bkp".
    std::string SaveTwiceIntoANewSlot() {
        fs::remove_all(kSave);
        fs::create_directories(kSave);
        Restart();
        StartRunning();
        Game()->Year = 21;
        ConsoleSaveSlot("");
        Game()->Year = 22;
        ConsoleSaveSlot("");
        return ReadBytes(kSave / "save.hxs.bkp");
    }

    // The named slot saved in the years `year` and `year` + 1, the game then
    // in the year `year` + 2; the bytes of the first save, its ".bkp".
    std::string SaveTwiceIntoSlot(const char* slot, int32_t year) {
        Game()->Year = year;
        ConsoleSaveSlot(slot);
        Game()->Year = year + 1;
        ConsoleSaveSlot(slot);
        Game()->Year = year + 2;
        return ReadBytes(kSave / slot / "save.hxs.bkp");
    }

    // A load of the slot from the console, frames run until the console
    // printed the line and a few after it.
    void LoadFromTheConsole(const char* slot, const std::string& line) {
        Server().ClearConsole();
        ConsoleLoadSlot(slot);
        for (int i = 0; i < 12 && !ConsolePrinted(line); ++i)
            Frames(1);
        Frames(4);
    }

    // The game runs and its ticks advance.
    void ExpectPlays() {
        ASSERT_NE(Game(), nullptr);
        StartRunning();
        ASSERT_EQ(GameSession::Instance().State(), kSessionRunning);
        const int32_t tick = Game()->Tick;
        Frames(2);
        EXPECT_EQ(Game()->Tick, tick + 2);
    }

    // With the slot "mygame" saved and the game in the year 13, a load of the
    // slot from the console that does not load: the location is left (the
    // client is asked for 3), the slot does not load, its files are kept
    // aside, and the location is entered again, the game as it was.
    void ExpectTheLoadGoesBackToTheRunningGame() {
        Game()->Year = 13;
        Server().ClearConsole();
        ConsoleLoadSlot("mygame");
        bool left = false;
        int loadsFailed = 0;
        for (int i = 0; i < 12 && !(left && GameSession::Instance().State() == kSessionRunning);
             ++i) {
            const std::vector<platform::client::Received> received = Frames(1);
            for (const platform::client::Event& event : Events(received))
                left = left || event == platform::client::Event{0, 3, 0, 0};
            for (const platform::client::TextMessage& message : TextMessages(received))
                loadsFailed += message.messageClass == "loadFailed" && message.text == "mygame";
        }
        EXPECT_TRUE(left);
        EXPECT_TRUE(ConsolePrinted(
            "GameSession: the game is not loaded from the slot 'mygame': the slot's saves do not "
            "load; the game goes on"));
        EXPECT_EQ(loadsFailed, 1) << "the client is told once it is back in the world";
        EXPECT_TRUE(ConsolePrinted(
            NotLoading(kSave / "mygame" / "save.hxs", "save.hxs.damaged, visual.hxs.damaged")));
        ASSERT_EQ(GameSession::Instance().State(), kSessionRunning);
        ASSERT_NE(Game(), nullptr);
        EXPECT_EQ(Game()->Year, 13) << "the game as it was before the load";
    }

    // The console line of a slot file that does not load.
    static std::string NotLoading(const fs::path& file, const std::string& keptAs) {
        return "GameSession: the save '" + file.string() +
               "' does not load; its slot's files are kept as " + keptAs;
    }
    // The console line of a slot's lone file whose other half is missing.
    static std::string NotLoadingWithout(const fs::path& file, const fs::path& missing,
                                         const std::string& keptAs) {
        return "GameSession: the save '" + file.string() + "' does not load without '" +
               missing.string() + "'; its slot's files are kept as " + keptAs;
    }
};

TEST_F(DamagedSave, AStartBeginsANewGameAndTheNextStartPlays) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        fs::remove_all(kSave);
        fs::create_directories(kSave);
        Restart();
        StartRunning();  // the autosave writes the slot
        Game()->Year = 40;
        ConsoleSaveSlot("");
        fs::remove(kSave / "save.hxs.bkp");
        fs::remove(kSave / "visual.hxs.bkp");
        const std::string damaged = Apply(damage);

        Restart();
        EXPECT_TRUE(ConsolePrinted(
            NotLoading(kSave / damage.file, "save.hxs.damaged, visual.hxs.damaged")));
        EXPECT_TRUE(
            ConsolePrinted("GameSession: no save of the unnamed slot loads; a new game "
                           "starts"));
        // Kept aside unchanged; the slot holds no save of its own any more.
        EXPECT_TRUE(ReadBytes(kSave / (std::string(damage.file) + ".damaged")) == damaged);
        EXPECT_TRUE(fs::exists(kSave / "save.hxs.damaged"));
        EXPECT_TRUE(fs::exists(kSave / "visual.hxs.damaged"));
        EXPECT_FALSE(GameSession::Instance().IsJustLoaded());
        ASSERT_NE(Game(), nullptr);
        EXPECT_NE(Game()->Year, 40) << "a new game";
        ExpectPlays();

        // The next start resumes the new game's autosave without a word.
        Game()->Year = 41;
        ConsoleSaveSlot("");
        Restart();
        EXPECT_TRUE(Server().ConsoleLines().empty());
        ASSERT_NE(Game(), nullptr);
        EXPECT_EQ(Game()->Year, 41);
        EXPECT_TRUE(GameSession::Instance().IsJustLoaded());
        ExpectPlays();
        EXPECT_TRUE(fs::exists(kSave / "save.hxs.damaged")) << "never deleted";
    }
}

TEST_F(DamagedSave, TheSaveBeforeIsLoadedAndBecomesTheSlotsSave) {
    for (const Damage& damage : {kDamages[3], kDamages[7], kDamages[9]}) {
        SCOPED_TRACE(damage.name);
        const std::string before = SaveTwiceIntoANewSlot();
        Apply(damage);

        Restart();
        EXPECT_TRUE(ConsolePrinted(
            NotLoading(kSave / damage.file, "save.hxs.damaged, visual.hxs.damaged")));
        EXPECT_TRUE(ConsolePrinted("GameSession: the save before it, '" +
                                   (kSave / "save.hxs.bkp").string() + "', is loaded instead"));
        ASSERT_NE(Game(), nullptr);
        EXPECT_EQ(Game()->Year, 21);
        EXPECT_TRUE(ReadBytes(kSave / "save.hxs") == before);
        EXPECT_TRUE(ReadBytes(kSave / "save.hxs.bkp") == before);
        ExpectPlays();

        Restart();
        EXPECT_TRUE(Server().ConsoleLines().empty());
        ASSERT_NE(Game(), nullptr);
        EXPECT_EQ(Game()->Year, 21);
    }
}

// Whichever way the latest copy of a slot is gone (its three files removed,
// or set aside by hand under other names) or damaged (cut in half), the
// backup is loaded in its place, said on the console, and becomes the slot's
// save again; the starts and saves after it go on from it. A named slot in
// that state loads its backup from the console.
TEST_F(DamagedSave, ALatestCopyThatIsNotThereOrDoesNotLoadGivesWayToTheBackup) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& slot)> damage;
        bool missing;  // the start says that the latest copy is not there
    };
    const Case cases[] = {
        {"removed",
         [](const fs::path& slot) {
             for (const char* name : {"save.hxs", "visual.hxs", "save.sum"})
                 fs::remove(slot / name);
         },
         true},
        {"set aside",
         [](const fs::path& slot) {
             for (const char* name : {"save.hxs", "visual.hxs", "save.sum"})
                 fs::rename(slot / name, slot / (std::string(name) + ".damaged"));
         },
         true},
        {"cut", [](const fs::path& slot) { WriteBytes(slot / "save.hxs", ""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = SaveTwiceIntoANewSlot();
        c.damage(kSave);

        Restart();
        EXPECT_EQ(ConsolePrinted("GameSession: the save '" + (kSave / "save.hxs").string() +
                                 "' is not there"),
                  c.missing);
        EXPECT_TRUE(ConsolePrinted("GameSession: the save before it, '" +
                                   (kSave / "save.hxs.bkp").string() + "', is loaded instead"));
        EXPECT_FALSE(
            ConsolePrinted("GameSession: no save of the unnamed slot loads; a new game "
                           "starts"));
        ASSERT_NE(Game(), nullptr);
        EXPECT_EQ(Game()->Year, 21);
        EXPECT_TRUE(GameSession::Instance().IsJustLoaded());
        EXPECT_TRUE(ReadBytes(kSave / "save.hxs") == before);
        EXPECT_TRUE(ReadBytes(kSave / "save.hxs.bkp") == before);
        if (c.missing) {
            EXPECT_FALSE(fs::exists(kSave / "save.hxs.damaged.2")) << "nothing else set aside";
        }

        // Two starts, each with a save: the game goes on from the backup, and
        // nothing of the saves' making is left over.
        for (int start = 0; start < 2; ++start) {
            StartRunning();
            EXPECT_EQ(Game()->Year, 21);
            ConsoleSaveSlot("");
            for (const auto& entry : fs::directory_iterator(kSave))
                EXPECT_NE(entry.path().extension(), ".new") << entry.path();
            Restart();
            EXPECT_TRUE(Server().ConsoleLines().empty());
            ASSERT_NE(Game(), nullptr);
            EXPECT_EQ(Game()->Year, 21);
        }

        // A named slot in the same state loads its backup from the console.
        const fs::path slot = kSave / "s1";
        StartRunning();
        const std::string named = SaveTwiceIntoSlot("s1", 31);
        c.damage(slot);
        const std::string loaded = "GameSession: the save before it, '" +
                                   (slot / "save.hxs.bkp").string() + "', is loaded instead";
        LoadFromTheConsole("s1", loaded);
        EXPECT_TRUE(ConsolePrinted(loaded));
        EXPECT_FALSE(ConsolePrinted(
            "GameSession: the game is not loaded from the slot 's1': the slot holds no save; the "
            "game goes on"));
        ASSERT_EQ(GameSession::Instance().State(), kSessionRunning);
        ASSERT_NE(Game(), nullptr);
        EXPECT_EQ(Game()->Year, 31);
        EXPECT_TRUE(ReadBytes(slot / "save.hxs") == named);
    }
}

// The recovery from a latest copy that does not load or is not there (its
// files set aside, the backup's files put in their place) stopped before each
// of its steps in turn, as a crash would stop it: the next start loads the
// backup (or the latest copy the recovery completed, the backup's bytes), no
// new game starts, and the backup's bytes stay in the slot through the save
// after it.
TEST_F(DamagedSave, ARecoveryStoppedAtAnyStepLeavesTheBackupForTheNextStart) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        int steps;  // the recovery's steps: renames, second names and the folder's flush
        std::set<std::string> setAside;  // the save files kept aside in the end
    };
    const Case cases[] = {
        {"cut",
         [] { WriteBytes(kSave / "save.hxs", ""); },
         10,
         {"save.hxs.damaged", "visual.hxs.damaged"}},
        {"removed",
         [] {
             for (const char* name : {"save.hxs", "visual.hxs", "save.sum"})
                 fs::remove(kSave / name);
         },
         7,
         {}},
    };
    // The save files set aside: a copy the stopped recovery put in place in
    // part is completed, never taken for a damaged one.
    auto setAside = [] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(kSave)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".hxs.damaged") != std::string::npos) names.insert(name);
        }
        return names;
    };
    for (const Case& c : cases) {
        int stops = 0;
        for (int stopAt = 0;; ++stopAt) {
            SCOPED_TRACE(std::string(c.name) + ", stopped before step " + std::to_string(stopAt));
            const std::string before = SaveTwiceIntoANewSlot();
            c.damage();
            bool stopped = false;
            SetSlotRecoveryStop([&](int step) { return !(stopped = step == stopAt); });
            Restart();
            SetSlotRecoveryStop(nullptr);
            ASSERT_NE(Game(), nullptr);
            EXPECT_EQ(Game()->Year, 21);
            if (!stopped) break;
            ++stops;

            Restart();
            EXPECT_FALSE(ConsolePrinted(
                "GameSession: no save of the unnamed slot loads; a new game starts"));
            ASSERT_NE(Game(), nullptr);
            EXPECT_EQ(Game()->Year, 21);
            EXPECT_TRUE(ReadBytes(kSave / "save.hxs") == before);
            EXPECT_TRUE(ReadBytes(kSave / "save.hxs.bkp") == before);
            EXPECT_EQ(setAside(), c.setAside);
            StartRunning();
            ConsoleSaveSlot("");
            EXPECT_TRUE(ReadBytes(kSave / "save.hxs.bkp") == before);
        }
        EXPECT_EQ(stops, c.steps) << c.name;
    }
}

// A last save that lost one of its two files does not load: the start says
// so, keeps the lone file aside and loads the save before it when that is
// whole, else says that a new game starts. The saves after it keep the lone
// file as it was.
TEST_F(DamagedSave, ALastSaveWithOneOfItsFilesLostIsKeptAsideAndTheSaveBeforeLoads) {
    struct Case {
        const char* lost;
        const char* lone;
        bool backup;
    };
    for (const Case& c :
         {Case{"visual.hxs", "save.hxs", true}, Case{"save.hxs", "visual.hxs", true},
          Case{"visual.hxs", "save.hxs", false}}) {
        SCOPED_TRACE(std::string(c.lost) + (c.backup ? " lost" : " lost, no save before"));
        const std::string before = SaveTwiceIntoANewSlot();
        if (!c.backup) {
            fs::remove(kSave / "save.hxs.bkp");
            fs::remove(kSave / "visual.hxs.bkp");
        }
        const std::string lone = ReadBytes(kSave / c.lone);
        fs::remove(kSave / c.lost);

        Restart();
        EXPECT_TRUE(ConsolePrinted(
            NotLoadingWithout(kSave / c.lone, kSave / c.lost, std::string(c.lone) + ".damaged")));
        EXPECT_TRUE(ReadBytes(kSave / (std::string(c.lone) + ".damaged")) == lone);
        ASSERT_NE(Game(), nullptr);
        if (c.backup) {
            EXPECT_TRUE(ConsolePrinted("GameSession: the save before it, '" +
                                       (kSave / "save.hxs.bkp").string() + "', is loaded instead"));
            EXPECT_EQ(Game()->Year, 21);
            EXPECT_TRUE(ReadBytes(kSave / "save.hxs") == before);
        } else {
            EXPECT_TRUE(ConsolePrinted(
                "GameSession: no save of the unnamed slot loads; a new game starts"));
            EXPECT_NE(Game()->Year, 22) << "a new game";
        }
        ExpectPlays();
        ConsoleSaveSlot("");
        ConsoleSaveSlot("");
        EXPECT_TRUE(ReadBytes(kSave / (std::string(c.lone) + ".damaged")) == lone);
    }
}

// The console's load of a slot whose last save lost a file goes the same way,
// and a save over such a slot sets the lone file aside and says so.
TEST_F(DamagedSave, TheConsoleLoadsAndSavesASlotWithALostFileWithoutLosingTheOther) {
    const fs::path slot = kSave / "mygame";
    StartRunning();
    SaveTwiceIntoSlot("mygame", 12);
    const std::string lone = ReadBytes(slot / "save.hxs");
    fs::remove(slot / "visual.hxs");

    LoadFromTheConsole("mygame", "GameSession: the save before it, '" +
                                     (slot / "save.hxs.bkp").string() + "', is loaded instead");
    EXPECT_TRUE(ConsolePrinted(
        NotLoadingWithout(slot / "save.hxs", slot / "visual.hxs", "save.hxs.damaged")));
    ASSERT_EQ(GameSession::Instance().State(), kSessionRunning);
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(Game()->Year, 12) << "the save before the lost file";
    EXPECT_TRUE(ReadBytes(slot / "save.hxs.damaged") == lone);

    // Lost while the game runs: the next save keeps the lone file aside and
    // the backups as they were.
    fs::remove(slot / "visual.hxs");
    const std::string second = ReadBytes(slot / "save.hxs");
    const std::string backup = ReadBytes(slot / "save.hxs.bkp");
    Server().ClearConsole();
    ConsoleSaveSlot("mygame");
    EXPECT_TRUE(ConsolePrinted("GameSession: the save '" + (slot / "save.hxs").string() +
                               "' has no '" + (slot / "visual.hxs").string() +
                               "' beside it; it is kept as save.hxs.damaged.2"));
    EXPECT_TRUE(ReadBytes(slot / "save.hxs.damaged.2") == second);
    EXPECT_TRUE(ReadBytes(slot / "save.hxs.bkp") == backup);
    EXPECT_TRUE(fs::exists(slot / "visual.hxs"));
}

TEST_F(DamagedSave, ADamagedSaveBeforeIsKeptAsideToo) {
    StartRunning();
    Game()->Year = 31;
    ConsoleSaveSlot("");
    const std::string latest = Apply(kDamages[3]);
    WriteBytes(kSave / "save.hxs.bkp", "");
    // An earlier damaged copy keeps its name.
    WriteBytes(kSave / "save.hxs.damaged", "older");

    Restart();
    EXPECT_TRUE(
        ConsolePrinted(NotLoading(kSave / "save.hxs", "save.hxs.damaged.2, visual.hxs.damaged")));
    EXPECT_TRUE(ConsolePrinted(
        NotLoading(kSave / "save.hxs.bkp", "save.hxs.bkp.damaged, visual.hxs.bkp.damaged")));
    EXPECT_EQ(ReadBytes(kSave / "save.hxs.damaged"), "older");
    EXPECT_TRUE(ReadBytes(kSave / "save.hxs.damaged.2") == latest);
    EXPECT_EQ(ReadBytes(kSave / "save.hxs.bkp.damaged"), "");
    ASSERT_NE(Game(), nullptr);
    EXPECT_NE(Game()->Year, 31);
    ExpectPlays();
}

TEST_F(DamagedSave, ALoadFromTheConsoleGoesBackToTheRunningGame) {
    StartRunning();
    Game()->Year = 12;
    ConsoleSaveSlot("mygame");
    Apply(Damage{"", "mygame/save.hxs", kDamages[7].apply});

    ASSERT_NO_FATAL_FAILURE(ExpectTheLoadGoesBackToTheRunningGame());
    EXPECT_TRUE(fs::exists(kSave / "mygame" / "save.hxs.damaged"));
    EXPECT_FALSE(fs::exists(kSave / "mygame" / "save.hxs"));
    const int32_t tick = Game()->Tick;
    Frames(2);
    EXPECT_EQ(Game()->Tick, tick + 2);
}

// A slot whose files read whole, every record, field and value of them, can
// still fail part way through the load, once the running game is gone: the
// records that references name are made as the records load, and here the
// hero's location is renamed to an id that no definition makes. The game goes
// back to where it was all the same.
TEST_F(DamagedSave, ASlotThatFailsOnlyWhileItsRecordsLoadGoesBackToTheRunningGame) {
    StartRunning();
    Game()->Year = 12;
    ConsoleSaveSlot("mygame");
    ASSERT_NE(Player(), nullptr);
    ASSERT_NE(Player()->Location, nullptr);
    const std::string location = Player()->Location->Id().Text();
    const fs::path records = kSave / "mygame" / "save.hxs";
    const std::string saved = ReadBytes(records);
    const std::string renamed = RenameAtom(saved, location);
    ASSERT_NE(renamed, saved);
    ASSERT_EQ(renamed.size(), saved.size());
    WriteBytes(records, renamed);

    ASSERT_NO_FATAL_FAILURE(ExpectTheLoadGoesBackToTheRunningGame());
    ASSERT_NE(Player(), nullptr);
    ASSERT_NE(Player()->Location, nullptr);
    EXPECT_EQ(std::string(Player()->Location->Id().Text()), location);
    EXPECT_TRUE(ReadBytes(kSave / "mygame" / "save.hxs.damaged") == renamed);
    const int32_t tick = Game()->Tick;
    Frames(2);
    EXPECT_EQ(Game()->Tick, tick + 2);
}

}  // namespace

namespace {

// Whether a console line holds the text.
bool ConsoleHolds(const std::string& part) {
    for (const std::string& line : DemoEngine().GetServer().ConsoleLines()) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

// A save into a slot whose latest copy fails its check (one bit of its sums
// flipped, both save files intact; a save file cut) keeps that copy's files
// aside as ".damaged", unchanged, and says so, as a load would: the backup
// stays the save before, and the slot loads the new save.
TEST_F(DamagedSave, ASaveOverALatestCopyThatFailsItsCheckKeepsItAside) {
    struct Case {
        const char* name;
        const char* slot;
        const char* file;  // the file damaged, and named on the console
        std::function<std::string(const std::string&)> damage;
    };
    auto flipBit = [](std::string bytes) {
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x04);
        return bytes;
    };
    const Case cases[] = {
        {"a bit of the sums flipped", "s1", "save.sum", flipBit},
        {"the sums' first byte flipped", "s2", "save.sum",
         [](std::string bytes) {
             bytes[0] = static_cast<char>(bytes[0] ^ 0x01);
             return bytes;
         }},
        {"the records cut", "s3", "save.hxs", kDamages[3].apply},
        {"the world objects' part cut", "", "visual.hxs", kDamages[9].apply},
    };
    StartRunning();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path slot = *c.slot ? kSave / c.slot : kSave;
        const std::string backup = SaveTwiceIntoSlot(c.slot, 51);
        const std::string records = ReadBytes(slot / "save.hxs");
        const std::string visual = ReadBytes(slot / "visual.hxs");
        const fs::path file = slot / c.file;
        const std::string damaged = c.damage(ReadBytes(file));
        WriteBytes(file, damaged);
        const fs::path named = c.file == std::string("save.sum") ? slot / "save.sum" : file;

        Server().ClearConsole();
        ConsoleSaveSlot(c.slot);
        // Sums that read but name other bytes name the file they do not match.
        EXPECT_TRUE(
            named.filename() == "save.sum"
                ? ConsoleHolds("' does not load; its slot's files are kept as save.hxs."
                               "damaged, visual.hxs.damaged")
                : ConsolePrinted(NotLoading(named, "save.hxs.damaged, visual.hxs.damaged")));
        EXPECT_FALSE(ConsoleHolds("is not saved"));
        EXPECT_TRUE(ReadBytes(slot / "save.hxs.damaged") ==
                    (c.file == std::string("save.hxs") ? damaged : records));
        EXPECT_TRUE(ReadBytes(slot / "visual.hxs.damaged") ==
                    (c.file == std::string("visual.hxs") ? damaged : visual));
        EXPECT_TRUE(ReadBytes(slot / "save.hxs.bkp") == backup) << "the save before stays";

        if (*c.slot) {
            Server().ClearConsole();
            SaveAndLoad(c.slot);
            EXPECT_FALSE(ConsoleHolds("does not load"));
            ASSERT_NE(Game(), nullptr);
            EXPECT_EQ(Game()->Year, 53) << "the new save";
        }
    }
}

// "quitgame" ends the game and lets its definitions go; a load asked for
// then, once the client is back in the world and reports 3, reads the base
// files again, loads the save and brings the hero back, nothing set aside.
TEST_F(DamagedSave, ASaveQuitAndLoadBringsTheHeroBack) {
    StartRunning();
    ASSERT_NE(Player(), nullptr);
    Game()->Year = 61;
    Player()->InventoryCash = 4321;
    ConsoleSaveSlot("s1");
    ConsoleSaveSlot("s1");
    const auto files = [] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(kSave / "s1"))
            names.insert(entry.path().filename().string());
        return names;
    }();

    Game()->Year = 62;
    ASSERT_EQ(GameSession::Instance().Reset(), 1);
    EXPECT_EQ(Game(), nullptr);
    Frames(2);
    Server().ClearConsole();
    ConsoleLoadSlot("s1");
    GameShell->OnClientEnterWorld(client_, nullptr, 0);
    Deliver(MessageBytes(kMsgInputEvent, {0, 3, 0, 0}));
    for (int i = 0; i < 20 && GameSession::Instance().State() != kSessionRunning; ++i)
        Frames(1);

    EXPECT_FALSE(ConsoleHolds("does not load"));
    EXPECT_FALSE(ConsoleHolds("not loaded"));
    ASSERT_EQ(GameSession::Instance().State(), kSessionRunning);
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(Game()->Year, 61);
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(Player()->InventoryCash, 4321);
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(kSave / "s1"))
        after.insert(entry.path().filename().string());
    EXPECT_EQ(after, files) << "nothing set aside";
    const int32_t tick = Game()->Tick;
    Frames(2);
    EXPECT_EQ(Game()->Tick, tick + 2) << "the game plays on, without leaving again";
}

}  // namespace
