// Save slots in the demo game: the autosave at location entry, named saves and
// loads, slot names a client may not use, a load of a missing slot, the save
// folder the first save makes, the backup read only when it is needed, the
// hero file of a new game and the world objects' part of a slot.

#include <sys/inotify.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/archive.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/storage.h"
#include "foundation/memory_stream.h"
#include "foundation/text_document.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#include "shell/game/tlts_shell.h"
#include "testing/folder_log.h"
#include "testing/temp_folder.h"
#include "world/location_proxy.h"
#include "world/world_proxy.h"

namespace fs = std::filesystem;

namespace {

using platform::client::Event;
using platform::client::Received;

const char kSave[] = "Users/demo/Save";

// The names in the folder, sub-folders with a '/' after them.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    }
    return names;
}

bool HasEvent(const std::vector<Received>& received, const Event& event) {
    for (const Event& e : Events(received)) {
        if (e == event) return true;
    }
    return false;
}

bool HasNotice(const std::vector<Received>& received) {
    for (const auto& text : TextMessages(received)) {
        if (text.messageClass == "notice") return true;
    }
    return false;
}

// The live records with a placed world object, with it, in the records' order.
std::vector<std::pair<DbObject*, PlacedProxy*>> PlacedObjects() {
    std::vector<std::pair<DbObject*, PlacedProxy*>> placed;
    for (int32_t i = 0; i < DbObjectCount(); ++i) {
        DbObject* record = DbObjectAt(i);
        if (PlacedProxy* proxy = FindVisualComponent(ProxyOfRecord(record))) {
            placed.emplace_back(record, proxy);
        }
    }
    return placed;
}

class Slots : public GameTest {
protected:
    // Runs frames until the session runs again after leaving a location.
    std::vector<Received> UntilRunningAgain() {
        std::vector<Received> all;
        for (int i = 0; i < 12; ++i) {
            std::vector<Received> some = Frames(1);
            all.insert(all.end(), some.begin(), some.end());
            if (HasEvent(all, Event{0, 3, 0, 0}) &&
                GameSession::Instance().State() == kSessionRunning) {
                break;
            }
        }
        return all;
    }
};

TEST_F(Slots, TheLocationEntryAutosavesIntoTheUnnamedSlot) {
    StartRunning();
    EXPECT_EQ(Listing(kSave), (std::set<std::string>{"save.hxs", "save.sum", "visual.hxs"}));
    // The next save keeps the files of the previous one.
    ConsoleSaveSlot("");
    EXPECT_EQ(Listing(kSave),
              (std::set<std::string>{"save.hxs", "save.hxs.bkp", "save.sum", "save.sum.bkp",
                                     "visual.hxs", "visual.hxs.bkp"}));
}

// A profile without its save folder: the first save makes it, for the
// unnamed slot and for a named one.
TEST_F(Slots, TheFirstSaveMakesTheSaveFolder) {
    StartRunning();
    for (const char* slot : {"", "mygame"}) {
        SCOPED_TRACE(slot);
        fs::remove_all(kSave);
        Server().ClearConsole();
        ConsoleSaveSlot(slot);
        EXPECT_TRUE(Server().ConsoleLines().empty());
        EXPECT_EQ(Listing(fs::path(kSave) / slot),
                  (std::set<std::string>{"save.hxs", "save.sum", "visual.hxs"}));
    }
    // A file in the folder's place is named, and stays.
    fs::remove_all(kSave);
    test_support::WriteBytes(kSave, "a file");
    Server().ClearConsole();
    ConsoleSaveSlot("");
    EXPECT_TRUE(ConsolePrinted(
        "GameSession: the game is not saved into the unnamed slot: Users/demo/Save: File exists"));
    fs::remove(kSave);
}

// A start reads the backup of the slot only when the latest copy does not load.
TEST_F(Slots, TheStartReadsTheBackupOnlyWhenTheLatestCopyDoesNotLoad) {
    StartRunning();
    ConsoleSaveSlot("");
    ConsoleSaveSlot("");
    auto backupOpened = [](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            if (line.rfind("open ", 0) == 0 && line.find(".bkp") != std::string::npos) return true;
        }
        return false;
    };
    {
        test_support::FolderLog log(kSave, IN_OPEN);
        ASSERT_EQ(Restart(), 0u);
        ASSERT_TRUE(GameSession::Instance().IsJustLoaded());
        EXPECT_FALSE(backupOpened(log.Take()));
    }
    test_support::WriteBytes(fs::path(kSave) / "visual.hxs", "");
    test_support::FolderLog log(kSave, IN_OPEN);
    ASSERT_EQ(Restart(), 0u);
    EXPECT_TRUE(backupOpened(log.Take()));
}

TEST_F(Slots, SaveAndLoadANamedSlot) {
    StartRunning();
    Game()->Year = 7;
    ConsoleSaveSlot("mygame");
    EXPECT_EQ(Listing(fs::path(kSave) / "mygame"),
              (std::set<std::string>{"save.hxs", "save.sum", "visual.hxs"}));
    const auto unnamed = fs::last_write_time(fs::path(kSave) / "save.hxs");

    Game()->Year = 9;
    ConsoleLoadSlot("mygame");
    EXPECT_TRUE(GameSession::Instance().IsLoadPending());
    const std::vector<Received> received = UntilRunningAgain();
    EXPECT_TRUE(HasEvent(received, Event{0, 3, 0, 0})) << "the client is asked for 3";
    ASSERT_EQ(GameSession::Instance().State(), kSessionRunning);
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(Game()->Year, 7) << "the slot's records replaced the running ones";
    EXPECT_FALSE(HasNotice(received)) << "no autosave notice after a load";
    EXPECT_EQ(fs::last_write_time(fs::path(kSave) / "save.hxs"), unnamed) << "no autosave";
    EXPECT_FALSE(fs::exists(fs::path(kSave) / "save.hxs.bkp"));
    // The client was bound again when it entered the reloaded world.
    ASSERT_EQ(GameSession::Instance().Clients().Count(), 1);
    EXPECT_NE(GameSession::Instance().Clients()[0].interface, nullptr);
    Frames(2);
    EXPECT_EQ(GameSession::Instance().State(), kSessionRunning);
}

TEST_F(Slots, SlotNamesThatLeaveTheSaveFolderAreRefused) {
    StartRunning();
    const std::set<std::string> before = Listing(kSave);
    for (const char* name : {"../x", "a/b", "/tmp/x", "..", ".hidden", "a\\b", "x;y",
                             "0123456789012345678901234567890123456789012345678901234567890123X"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsValidSlotName(name));
        Server().ClearConsole();
        ConsoleSaveSlot(name);
        EXPECT_TRUE(ConsolePrinted("GameSession: the game is not saved into the slot '" +
                                   std::string(name) + "': the slot name is refused"));
        ConsoleLoadSlot(name);
        EXPECT_FALSE(GameSession::Instance().IsLoadPending());
    }
    EXPECT_EQ(Listing(kSave), before);
    EXPECT_EQ(Listing("Users/demo"),
              (std::set<std::string>{"Save/", "global.hxm", "profile.lock", "server.hxm"}));
    EXPECT_FALSE(fs::exists("/tmp/x/save.hxs"));
    for (const char* name : {"", "mygame", "Slot 2", "a_b-c",
                             "0123456789012345678901234567890123456789012345678901234567890123"}) {
        EXPECT_TRUE(IsValidSlotName(name)) << name;
    }
}

// Whether the text messages hold one of the class with the text.
bool HasText(const std::vector<Received>& received, const std::string& messageClass,
             const std::string& text) {
    for (const auto& message : TextMessages(received)) {
        if (message.messageClass == messageClass && message.text == text) return true;
    }
    return false;
}

// A name the settings would keep as another (they keep words, one blank
// between two, and a number as its value) is refused at a save and at a load, from the console and
// from the client, and so is a client's name with a NUL in it (the settings would never see what
// follows the NUL). Each refusal is told: the console line, and the event the client counts. No
// save file changes, no load waits, and the settings' entries stay as they were.
TEST_F(Slots, NamesTheSettingsWouldChangeAreRefused) {
    StartRunning();
    for (const char* slot : {"s1", "s1", "a b", "", ""})
        ConsoleSaveSlot(slot);
    const auto before = FolderContents(kSave);
    ASSERT_TRUE(before.count(std::string(kSave) + "/a b/save.hxs"));
    const std::string why = " (one blank between words, none before or after them)";
    struct Case {
        std::string name;
        std::string shown;
        std::string reason;
    };
    const Case cases[] = {
        {"   ", "   ", "the settings would keep it as the unnamed slot" + why},
        {" s1", " s1", "the settings would keep it as 's1'" + why},
        {"s1 ", "s1 ", "the settings would keep it as 's1'" + why},
        {"a  b", "a  b", "the settings would keep it as 'a b'" + why},
        // A word that is a number is kept as its value: "007" would be the slot "7".
        {"007", "007", "the settings would keep it as '7' (a number as its value)"},
        {" 1-2", " 1-2",
         "the settings would keep it as '1' (one blank between words, none before or after "
         "them; a number as its value)"},
        {std::string("s1\0x", 4), "s1\\0x", "the text 's1\\0x' holds a NUL"},
    };
    for (const Case& c : cases) {
        for (const bool load : {false, true}) {
            for (const bool fromClient : {false, true}) {
                const bool nul = c.name.size() != std::strlen(c.name.c_str());
                if (nul && !fromClient) continue;
                SCOPED_TRACE("'" + c.shown + (load ? "' loaded" : "' saved") +
                             (fromClient ? " by the client" : " from the console"));
                Server().ClearConsole();
                Poll();
                if (fromClient) {
                    gameClient_->SendCommand(load ? "loadgame" : "savegame", c.name, "");
                } else if (load) {
                    ConsoleLoadSlot(c.name.c_str());
                } else {
                    ConsoleSaveSlot(c.name.c_str());
                }
                EXPECT_TRUE(ConsolePrinted(std::string("GameSession: the game is not ") +
                                           (load ? "loaded from" : "saved into") + " the slot '" +
                                           c.shown + "': the slot name is refused: " + c.reason +
                                           (load ? "; nothing is loaded" : "")));
                EXPECT_TRUE(HasText(Poll(), load ? "loadFailed" : "saveFailed", c.shown));
                EXPECT_FALSE(GameSession::Instance().IsLoadPending());
            }
        }
    }
    Frames(12);
    EXPECT_EQ(FolderContents(kSave), before);
    TextDocument& settings = UserSettings();
    for (const char* entry : {"SaveSlot", "LoadSlot"}) {
        EXPECT_STREQ(settings.GetText(settings.FindEntry(AtomTable::Intern(entry)), "").CStr(), "")
            << entry;
    }
}

TEST_F(Slots, TheClientsSaveCommandsGoThroughTheSameChecks) {
    StartRunning();
    gameClient_->SendCommand("savegame", "from client", "");
    gameClient_->SendCommand("savegame", "../escape", "");
    EXPECT_EQ(Listing(kSave),
              (std::set<std::string>{"from client/", "save.hxs", "save.sum", "visual.hxs"}));
    EXPECT_FALSE(fs::exists("Users/demo/escape"));
    gameClient_->SendCommand("loadgame", "from client", "");
    EXPECT_TRUE(GameSession::Instance().IsLoadPending());
}

TEST_F(Slots, LoadingAMissingSlotLeavesAPlayableGame) {
    StartRunning();
    DbGame* game = Game();
    game->Year = 5;
    ConsoleLoadSlot("nosuch");
    const std::vector<Received> received = UntilRunningAgain();
    EXPECT_TRUE(HasEvent(received, Event{0, 3, 0, 0}));
    EXPECT_TRUE(ConsolePrinted(
        "GameSession: the game is not loaded from the slot 'nosuch': the slot holds no save; "
        "the game goes on"));
    // The client learns it as it learns of a failed save: a notice, then the event.
    EXPECT_TRUE(HasText(received, "notice",
                        "The game could not be loaded: the slot holds no save; the game goes on"));
    EXPECT_TRUE(HasText(received, "loadFailed", "nosuch"));
    ASSERT_EQ(GameSession::Instance().State(), kSessionRunning);
    EXPECT_EQ(Game(), game) << "the game record is the one that was running";
    EXPECT_EQ(Game()->Year, 5);
    const int32_t tick = Game()->Tick;
    Frames(2);
    EXPECT_EQ(Game()->Tick, tick + 2);
}

TEST_F(Slots, ANewGameWithANamedSlotWritesTheHeroFile) {
    ASSERT_EQ(RestartWithSettings(
                  "BEGIN  settings  server\n  ATOM  Episode = EPI_TRAINING\n  ATOM  SaveSlot = "
                  "mygame\nEND\n"),
              0u);
    EXPECT_TRUE(fs::exists(fs::path(kSave) / "mygame" / "EPI_TRAINING.hxs"));
}

TEST_F(Slots, ANewGameWithoutASlotWritesNoHeroFile) {
    EXPECT_TRUE(Listing(kSave).empty());
}

TEST_F(Slots, TheGameStartResumesTheUnnamedSlot) {
    StartRunning();
    Game()->Year = 3;
    ConsoleSaveSlot("");
    engine_.DisconnectClient(client_);
    client_ = 0;
    engine_.TerminateServer();
    ASSERT_EQ(engine_.InitializeServer(), 0u);
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(Game()->Year, 3);
    EXPECT_TRUE(GameSession::Instance().IsJustLoaded());
    const std::vector<Received> received = StartRunning();
    EXPECT_FALSE(HasNotice(received)) << "a resumed game does not announce an autosave";
    EXPECT_FALSE(fs::exists(fs::path(kSave) / "save.hxs.bkp") &&
                 fs::last_write_time(fs::path(kSave) / "save.hxs.bkp") >
                     fs::last_write_time(fs::path(kSave) / "save.hxs"));
}

TEST_F(Slots, WorldObjectsComeBackFromTheirPartOfTheSlot) {
    StartRunning();
    PlacedProxy* location =
        FindVisualComponent(FindLocationProxy(GameSession::Instance().GetCurrentLocation()));
    ASSERT_NE(location, nullptr);
    location->position = Vec3(1.0f, 2.0f, 3.0f);

    MemoryStream stream;
    Archive writer;
    ASSERT_TRUE(writer.BeginWrite(stream));
    ASSERT_TRUE(GameSession::SaveVisualRecords(writer));
    ASSERT_TRUE(writer.FinishWrite());

    location->position = Vec3(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(stream.Seek(0));
    Archive reader;
    ASSERT_TRUE(reader.OpenRead(stream));
    EXPECT_TRUE(GameSession::LoadVisualRecords(reader));
    EXPECT_FLOAT_EQ(location->position.x, 1.0f);
    EXPECT_FLOAT_EQ(location->position.z, 3.0f);
}

// The world objects' part as a plain loop over the records writes it: each
// world object's record header and its own save, in the records' order.
TEST_F(Slots, TheWorldObjectsPartHoldsEachObjectsSaveInTheRecordsOrder) {
    StartRunning();
    const auto bytesOf = [](const std::function<bool(Archive&)>& write) {
        MemoryStream stream;
        Archive writer;
        EXPECT_TRUE(writer.BeginWrite(stream));
        EXPECT_TRUE(write(writer));
        EXPECT_TRUE(writer.FinishWrite());
        return std::vector<uint8_t>(stream.Bytes().Data(),
                                    stream.Bytes().Data() + stream.Bytes().Count());
    };
    int objects = 0;
    const std::vector<uint8_t> plain = bytesOf([&objects](Archive& archive) {
        for (int32_t i = 0; i < DbObjectCount(); ++i) {
            DbObject* record = DbObjectAt(i);
            WorldProxy* proxy = ProxyOfRecord(record);
            if (proxy == nullptr) continue;
            ++objects;
            ArchiveRecord header;
            header.id = record->Id();
            header.number = record->Number();
            if (!archive.BeginRecord(header) || !proxy->Save(archive) ||
                !archive.EndRecord(header)) {
                return false;
            }
        }
        return true;
    });
    // More world objects than the save fetches ahead of the one it writes.
    ASSERT_GT(objects, 12);
    EXPECT_TRUE(bytesOf(GameSession::SaveVisualRecords) == plain);
}

TEST_F(Slots, EachWorldObjectGetsItsOwnPartInWhateverOrderThePartsCome) {
    StartRunning();
    // The placed world objects in the order of the records.
    const std::vector<std::pair<DbObject*, PlacedProxy*>> placed = PlacedObjects();
    ASSERT_GE(placed.size(), 3u);
    const int count = static_cast<int>(placed.size());
    // The records' order; the reverse; and from the second on, after a part
    // of a record that does not exist.
    for (const int order : {0, 1, 2}) {
        SCOPED_TRACE(order);
        MemoryStream stream;
        Archive writer;
        ASSERT_TRUE(writer.BeginWrite(stream));
        if (order == 2) {
            ArchiveRecord missing;
            missing.id = placed[0].first->Id();
            missing.number = 99999;
            ASSERT_TRUE(writer.BeginRecord(missing));
            ASSERT_TRUE(placed[1].second->Save(writer));
            ASSERT_TRUE(writer.EndRecord(missing));
        }
        for (int k = order == 2 ? 1 : 0; k < count; ++k) {
            const int i = order == 1 ? count - 1 - k : k;
            placed[i].second->position = Vec3(static_cast<float>(i + 1), 0.0f, 0.0f);
            ArchiveRecord header;
            header.id = placed[i].first->Id();
            header.number = placed[i].first->Number();
            ASSERT_TRUE(writer.BeginRecord(header));
            ASSERT_TRUE(placed[i].second->Save(writer));
            ASSERT_TRUE(writer.EndRecord(header));
        }
        ASSERT_TRUE(writer.FinishWrite());
        for (const auto& [record, proxy] : placed)
            proxy->position = Vec3(-1.0f, 0.0f, 0.0f);

        ASSERT_TRUE(stream.Seek(0));
        Archive reader;
        ASSERT_TRUE(reader.OpenRead(stream));
        EXPECT_TRUE(GameSession::LoadVisualRecords(reader));
        for (int i = 0; i < count; ++i) {
            const float expected = order == 2 && i == 0 ? -1.0f : static_cast<float>(i + 1);
            EXPECT_FLOAT_EQ(placed[i].second->position.x, expected) << i;
        }
    }
}

}  // namespace

// The load matches the parts to the records as it goes along them; whatever
// order the parts come in, it must read each into the object a plain lookup
// of each part's record gives, and fail on the same damaged part.
TEST_F(Slots, TheWorldObjectsPartLoadsAsAPlainLookupOfEachPartsRecord) {
    StartRunning();
    const std::vector<std::pair<DbObject*, PlacedProxy*>> placed = PlacedObjects();
    const int count = static_cast<int>(placed.size());
    // Enough world objects for runs of them in and out of the records' order.
    ASSERT_GT(count, 12);
    std::vector<int> forward, reverse, swapped, repeated, unknown, damaged;
    for (int i = 0; i < count; ++i) {
        forward.push_back(i);
        reverse.push_back(count - 1 - i);
        swapped.push_back((i ^ 1) < count ? i ^ 1 : i);
        repeated.push_back(i);
        if (i % 5 == 0) repeated.push_back(i);  // a second part for the same record
        damaged.push_back(i);
    }
    // Every other object, and between the first two a part for a record
    // that does not exist: an id of a skipped object with another number.
    for (int i = 0; i < count; i += 2) {
        unknown.push_back(i);
        if (i == 0) unknown.push_back(-1);
    }
    // A part of an object with a script host, in its place, whose host part
    // is damaged (a list longer than the bytes left).
    int hosted = count / 2;
    while (hosted < count && FindScriptHost(placed[hosted].second) == nullptr)
        ++hosted;
    ASSERT_LT(hosted, count);
    damaged.insert(damaged.begin() + hosted, -2);
    const std::vector<std::pair<const char*, std::vector<int>>> cases = {
        {"records' order", forward},  {"reverse", reverse},        {"pairs swapped", swapped},
        {"repeated parts", repeated}, {"unknown record", unknown}, {"damaged part", damaged},
    };
    for (const auto& [name, parts] : cases) {
        SCOPED_TRACE(name);
        MemoryStream stream;
        Archive writer;
        ASSERT_TRUE(writer.BeginWrite(stream));
        int serial = 0;
        for (const int i : parts) {
            ArchiveRecord header;
            const int of = i == -1 ? 1 : i == -2 ? hosted : i;
            header.id = placed[of].first->Id();
            header.number = i == -1 ? 99999 : placed[of].first->Number();
            ASSERT_TRUE(writer.BeginRecord(header));
            if (i == -2) {
                const int32_t words[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7fffffff};
                ASSERT_TRUE(writer.WriteInt32s(words, 10));
            } else {
                placed[of].second->position = Vec3(static_cast<float>(++serial), 0.0f, 0.0f);
                ASSERT_TRUE(placed[of].second->Save(writer));
            }
            ASSERT_TRUE(writer.EndRecord(header));
        }
        ASSERT_TRUE(writer.FinishWrite());

        const auto load = [&](const std::function<bool(Archive&)>& read) {
            for (const auto& [record, proxy] : placed)
                proxy->position = Vec3(-1.0f, 0.0f, 0.0f);
            EXPECT_TRUE(stream.Seek(0));
            Archive reader;
            EXPECT_TRUE(reader.OpenRead(stream));
            std::vector<float> positions{read(reader) ? 1.0f : 0.0f};
            for (const auto& [record, proxy] : placed)
                positions.push_back(proxy->position.x);
            return positions;
        };
        const std::vector<float> plain = load([](Archive& archive) {
            ArchiveRecord header;
            while (archive.BeginReadRecord(header)) {
                WorldProxy* proxy = ProxyOfRecord(DbFindObject(header.id, header.number));
                if (proxy != nullptr && !proxy->Load(archive)) return false;
                if (!archive.EndReadRecord(header)) return false;
            }
            return true;
        });
        EXPECT_EQ(plain[0], std::string(name) == "damaged part" ? 0.0f : 1.0f);
        EXPECT_EQ(load(GameSession::LoadVisualRecords), plain);
    }
}
