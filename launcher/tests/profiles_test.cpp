/*
 * Works the profile form and its store on real folders and checks both the form's state and the
 * disk after each action. Load lists the folders under "Users", makes a first profile when there
 * is none and picks the selection; adding, duplicating and deleting then act on that selection and
 * refresh the list. Questions and errors go through the recording message box, whose preset answer
 * decides what a deletion does. Profile names get most of the attention, because the game reads a
 * name back in a normalised form and would otherwise open another folder. A lock held by the test
 * plays the part of a running game.
 */
#include "launcher/profiles.h"

#include "launcher/tests/launcher_fixture.h"
#include "platform/win/profile_lock.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using launcher_test::GameFolder;
using launcher_test::ReadBytes;
using launcher_test::RecordingMessageBox;

// The constructor does not call Load, so a test can still change the disk or the answer first and
// then load when it is ready.
struct Form {
    explicit Form(const GameFolder& game)
        : store(game.Folder()), form(store, messages, launcher::Captions::Load(game.Folder())) {}
    // Members are built in the order they are declared. The form takes the message box and the
    // store, so it has to stay last.
    RecordingMessageBox messages;
    launcher::ProfileStore store;
    launcher::ProfileForm form;
};

TEST(ProfileForm, AnEmptyStoreMakesEdrithFromTheTemplate) {
    GameFolder game;
    // A saved game in the template would turn up in each new profile if "Save" were copied; the
    // new profile gets an empty one instead.
    game.Write("Users/_default/Save/slot1", "not copied");
    fs::create_directories(game.File("Users/_default/Work"));
    Form f(game);
    f.form.Load();
    ASSERT_EQ(f.form.Profiles(), std::vector<std::string>{"Edrith"});
    EXPECT_EQ(f.form.Selected(), "Edrith");
    // The two configuration files are taken over byte for byte; "Work" is not.
    EXPECT_EQ(ReadBytes(game.File("Users/Edrith/Settings.cfg")),
              ReadBytes(game.File("Users/_default/Settings.cfg")));
    EXPECT_EQ(ReadBytes(game.File("Users/Edrith/keyboard.cfg")),
              ReadBytes(game.File("Users/_default/keyboard.cfg")));
    EXPECT_TRUE(fs::is_directory(game.File("Users/Edrith/Save")));
    EXPECT_TRUE(fs::is_empty(game.File("Users/Edrith/Save")));
    EXPECT_FALSE(game.Exists("Users/Edrith/Work"));
    EXPECT_TRUE(f.messages.shown.empty());
}

// With no profile and no template there is nothing to make "Edrith" from. The form stays usable
// but empty, with -1 as its selection.
TEST(ProfileForm, AMissingTemplateIsReportedAndLeavesNoSelection) {
    GameFolder game;
    fs::remove_all(game.File("Users/_default"));
    Form f(game);
    f.form.Load();
    EXPECT_TRUE(f.form.Profiles().empty());
    EXPECT_EQ(f.form.Selection(), -1);
    EXPECT_EQ(f.messages.shown.size(), 1u);
}

TEST(ProfileForm, UserTxtPreselectsItsTrimmedName) {
    struct Case {
        const char* userTxt;  // nullptr: no file
        const char* selected;
    };
    // The name is trimmed but compared with its case: " Bob " selects "Bob", while "bob" matches
    // nothing. A name without a folder, an empty file and no file all select the first entry.
    const Case cases[] = {
        {" Bob \r\n", "Bob"}, {"Bob", "Bob"},   {"bob\r\n", "Alf"},
        {"Zed\r\n", "Alf"},   {nullptr, "Alf"}, {"", "Alf"},
    };
    for (const Case& c : cases) {
        // The null pointer stands for a missing file and must not reach the trace as a string.
        SCOPED_TRACE(c.userTxt ? c.userTxt : "(none)");
        GameFolder game;
        // The folders are made out of order, so the list below also shows that the store sorts.
        for (const char* name : {"Bob", "Alf", "cid"})
            fs::create_directories(game.File(std::string("Users/") + name));
        if (c.userTxt) game.Write("user.txt", c.userTxt);
        Form f(game);
        f.form.Load();
        EXPECT_EQ(f.form.Profiles(), (std::vector<std::string>{"Alf", "Bob", "cid"}));
        EXPECT_EQ(f.form.Selected(), c.selected);
    }
}

TEST(ProfileForm, ListsOnlyRealFoldersOtherThanTheTemplate) {
    GameFolder game;
    fs::create_directories(game.File("Users/Alf"));
    fs::create_directories(game.File("Outside"));
    game.Write("Users/notes.txt", "a file");
    // A link is left out even though it leads to a folder. Listing it would let the form treat a
    // folder outside "Users" as a profile.
    fs::create_directory_symlink(game.File("Outside"), game.File("Users/Linked"));
    // The template's name is recognised in any case, so this second folder, distinct where the
    // file system tells case apart, is no profile either.
    fs::create_directories(game.File("Users/_DEFAULT"));
    launcher::ProfileStore store(game.Folder());
    EXPECT_EQ(store.List(), std::vector<std::string>{"Alf"});
}

// The result is the number of the caption that explains the refusal, or 0 for an accepted name.
TEST(ProfileNames, RefusedAndAcceptedNames) {
    struct Case {
        std::string name;
        int line;
    };
    // The edges are in the table: 64 characters pass and 65 do not; one dot inside a name passes,
    // but a dot in front or two in a row do not; "_default" is refused in any case while
    // "_defaults" is free. Bytes above the ASCII range, as in "Jörg", are accepted.
    const Case cases[] = {
        {"", 33},
        {"*x", 33},
        {" x", 33},
        {".x", 33},
        {"a/b", 33},
        {"a\\b", 33},
        {"a:b", 33},
        {"a;b", 33},
        {"a,b", 33},
        {"a'b", 33},
        {"a\"b", 33},
        {"_default", 33},
        {"_Default", 33},
        {"a?b", 33},
        {"a<b", 33},
        {"a>b", 33},
        {"a|b", 33},
        {"a\tb", 33},
        {"a\nb", 33},
        {std::string(65, 'x'), 33},
        // The game reads the name back with its blanks normalised and plays only in
        // a folder of a plain name: names it would read as another are refused.
        {"x ", 33},
        {"J\xc3\xb6rg ", 33},
        {"a  b", 33},
        {"Zwei  Kopie", 33},
        {"a..b", 33},
        {"x..", 33},
        {"a\rb", 33},
        {"a b", 0},
        {"a.b", 0},
        {"J\xc3\xb6rg", 0},
        {"a b.c d", 0},
        {std::string(64, 'x'), 0},
        {"_defaults", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(launcher::CheckProfileName(c.name), c.line);
    }
}

// New and Duplicate alike. A name is taken when the game would read it as the name of
// something in "Users", ignoring case: a folder made outside the launcher ("Zwei  Kopie"
// with two blanks) takes the name the game reads it as.
TEST(ProfileForm, AddRefusesNamesWithTheirMessageLine) {
    struct Case {
        const char* name;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {"", "Line 33"},
        {"*x", "Line 33"},
        {" x", "Line 33"},
        {".x", "Line 33"},
        {"a/b", "Line 33"},
        {"_default", "Line 33"},
        {"J\xc3\xb6rg ", "Line 33"},
        {"a  b", "Line 33"},
        {"a..b", "Line 33"},
        {"A", "Line 2"},
        {"LINK", "Line 2"},
        {"J\xc3\xb6rg", "Line 2"},
        {"zwei kopie", "Line 2"},
        {"Zwei Kopie", "Line 2"},
        {"a b", nullptr},
        {"a.b", nullptr},
        {"Zwei Kopien", nullptr},
    };
    for (const bool duplicate : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(duplicate ? "duplicate " : "new ") + c.name);
            // A new folder for each row, as an accepted name would be taken in the rows after it.
            GameFolder game;
            fs::create_directories(game.File("Users/a"));
            fs::create_directories(game.File("Users/J\xc3\xb6rg"));
            fs::create_directories(game.File("Users/Zwei  Kopie"));
            game.Write("Users/link", "a file with a profile's name");
            // "a" comes before "Jörg", so the order ignores case; by bytes the capital letters
            // would come first.
            const std::vector<std::string> listed = {"a", "J\xc3\xb6rg", "Zwei  Kopie"};
            Form f(game);
            f.form.Load();
            ASSERT_EQ(f.form.Profiles(), listed);
            // Either call opens the add frame and sets what ConfirmAdd will do; ConfirmAdd itself
            // gets nothing but the name.
            if (duplicate) {
                f.form.DuplicateSelected();
            } else {
                f.form.AddNew();
            }
            const bool made = f.form.ConfirmAdd(c.name);
            if (c.message) {
                EXPECT_FALSE(made);
                ASSERT_EQ(f.messages.shown.size(), 1u);
                EXPECT_EQ(f.messages.shown[0].text, c.message);
                // After a refusal the frame stays open for another try, and neither the list nor
                // the selection has moved.
                EXPECT_TRUE(f.form.AddFrameShown());
                EXPECT_EQ(f.form.Profiles(), listed);
                EXPECT_EQ(f.form.Selected(), "a");
            } else {
                EXPECT_TRUE(made);
                EXPECT_TRUE(f.messages.shown.empty());
                EXPECT_FALSE(f.form.AddFrameShown());
                EXPECT_EQ(f.form.Selected(), c.name);
                // The source "a" is an empty folder, so "Save" is created even when there is none
                // to copy.
                EXPECT_TRUE(fs::is_directory(game.File(std::string("Users/") + c.name + "/Save")));
            }
        }
    }
}

// A folder whose name the game reads as another's, made before the names were
// refused, is listed as it stands: it can be duplicated under a name the game reads
// and deleted, even while a game plays on the profile the game takes it for.
TEST(ProfileForm, AFolderTheGameReadsAsAnotherCanBeCopiedAndDeleted) {
    GameFolder game;
    // Two folders that differ by one blank, with different saves, so a mix-up between them would
    // show in the bytes.
    game.Write("Users/Zwei  Kopie/Settings.cfg", " 2\r\n");
    game.Write("Users/Zwei  Kopie/Save/save.hxs", "the copy's");
    game.Write("Users/Zwei Kopie/Save/save.hxs", "the original's");
    platform::win::ProfileLock running;
    ASSERT_TRUE(game.PlayOn(running, "Zwei Kopie"));
    Form f(game);
    f.form.Load();
    ASSERT_EQ(f.form.Profiles(), (std::vector<std::string>{"Zwei  Kopie", "Zwei Kopie"}));
    // The name with two blanks sorts first, since a blank comes before "K".
    f.form.Select(0);
    f.form.DuplicateSelected();
    ASSERT_TRUE(f.form.ConfirmAdd("Drei"));
    EXPECT_EQ(ReadBytes(game.File("Users/Drei/Settings.cfg")), " 2\r\n");
    EXPECT_EQ(ReadBytes(game.File("Users/Drei/Save/save.hxs")), "the copy's");

    // "Drei" now heads the list and has moved the folder from index 0 to 1. The name is asserted
    // before the deletion, which would otherwise hit the wrong profile.
    f.form.Select(1);
    ASSERT_EQ(f.form.Selected(), "Zwei  Kopie");
    f.messages.answer = launcher::kAnswerYes;
    f.form.DeleteSelected();
    EXPECT_FALSE(game.Exists("Users/Zwei  Kopie"));
    EXPECT_EQ(ReadBytes(game.File("Users/Zwei Kopie/Save/save.hxs")), "the original's");
    EXPECT_EQ(f.form.Profiles(), (std::vector<std::string>{"Drei", "Zwei Kopie"}));
    // No message about a game in play: the lock is looked for in the folder itself, not under the
    // name the game would read.
    EXPECT_EQ(f.messages.shown.size(), 1u);  // the question alone
}

// The copy holds the source's saved games: the unnamed slot in "Save" itself, a named
// slot and the quick slot in their folders, each with its backup. The lock of the
// game that plays on the source stays with the source.
TEST(ProfileForm, DuplicateCopiesTheProfileAndEverySaveSlot) {
    GameFolder game;
    game.Write("Users/Alf/Settings.cfg", " 0\r\n");
    const std::vector<std::string> saves = {"Save/save.hxs",         "Save/visual.hxs",
                                            "Save/save.sum",         "Save/save.hxs.bkp",
                                            "Save/s1/save.hxs",      "Save/s1/visual.hxs",
                                            "Save/s1/save.sum",      "Save/quick/save.hxs",
                                            "Save/quick/visual.hxs", "Save/quick/save.sum.bkp"};
    // Each file holds its own path, so a save copied into the wrong slot or under the wrong name
    // would not match.
    for (const std::string& file : saves)
        game.Write("Users/Alf/" + file, "the bytes of " + file);
    game.Write("Users/Alf/Work/spots.hxm", "work");
    game.Write("Outside/save.hxs", "not Alf's");
    // A link inside "Save" leads out of the profile. The copy must not follow it and take in files
    // that are not part of the profile.
    fs::create_directory_symlink(game.File("Outside"), game.File("Users/Alf/Save/linked"));
    platform::win::ProfileLock running;
    // Held during the copy, so there is a lock to leave out. A profile in play can be duplicated,
    // though it cannot be deleted.
    ASSERT_TRUE(game.PlayOn(running, "Alf"));

    Form f(game);
    f.form.Load();
    f.form.DuplicateSelected();
    EXPECT_TRUE(f.form.AddFrameShown());
    // False stands for duplicating, as opposed to adding a new profile.
    EXPECT_FALSE(f.form.AddMode());
    ASSERT_TRUE(f.form.ConfirmAdd("Bea"));
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_EQ(f.form.Selected(), "Bea");
    EXPECT_EQ(ReadBytes(game.File("Users/Bea/Settings.cfg")), " 0\r\n");
    for (const std::string& file : saves)
        EXPECT_EQ(ReadBytes(game.File("Users/Bea/" + file)), "the bytes of " + file);
    EXPECT_FALSE(game.Exists("Users/Bea/profile.lock"));
    EXPECT_FALSE(game.Exists("Users/Bea/Save/linked"));
    // Alf has no "keyboard.cfg", and the copy does not get the template's in its place: a
    // duplicate lacks what its source lacks.
    EXPECT_FALSE(game.Exists("Users/Bea/keyboard.cfg"));
    EXPECT_FALSE(game.Exists("Users/Bea/Work"));
    EXPECT_EQ(launcher::InPlayProblem(game.Folder(), "Bea"), "");
}

TEST(ProfileForm, OperationsWithoutASelectionShowLineOne) {
    GameFolder game;
    fs::remove_all(game.File("Users/_default"));
    Form f(game);
    f.form.Load();
    // Drops the message Load gave about the missing template, so that the three counted below
    // belong to the three calls, one each.
    f.messages.shown.clear();
    f.form.DuplicateSelected();
    f.form.DeleteSelected();
    EXPECT_FALSE(f.form.RequireSelection());
    ASSERT_EQ(f.messages.shown.size(), 3u);
    for (const auto& shown : f.messages.shown)
        EXPECT_EQ(shown.text, "Line 1");
    // Duplicating without a source must not open the frame, or a name could be confirmed with
    // nothing to copy.
    EXPECT_FALSE(f.form.AddFrameShown());
}

TEST(ProfileForm, DeleteRemovesTheWholeFolderAndSelectsTheEntryBefore) {
    GameFolder game;
    for (const char* name : {"Alf", "Bob", "Cid"})
        game.Write(std::string("Users/") + name + "/Settings.cfg", " 1\r\n");
    game.Write("Users/Bob/Save/slot1", "saved");
    game.Write("Users/Bob/Work/deep/spots.hxm", "work");
    game.Write("Outside/keep.txt", "kept");
    // Deleting has to remove the link and not go through it; the file it leads to is checked
    // below.
    fs::create_directory_symlink(game.File("Outside"), game.File("Users/Bob/Work/link"));
    Form f(game);
    f.form.Load();
    f.form.Select(1);

    // Any answer but Yes must leave the folder alone. The button set "1" asks for Yes and No.
    f.messages.answer = launcher::kAnswerNoOrOk;
    f.form.DeleteSelected();
    EXPECT_TRUE(game.Exists("Users/Bob"));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "Line 3");
    EXPECT_EQ(f.messages.shown[0].buttons, "1");

    f.messages.answer = launcher::kAnswerYes;
    f.form.DeleteSelected();
    EXPECT_FALSE(game.Exists("Users/Bob"));
    EXPECT_EQ(ReadBytes(game.File("Outside/keep.txt")), "kept");
    EXPECT_EQ(f.form.Profiles(), (std::vector<std::string>{"Alf", "Cid"}));
    // Bob was at index 1, so the selection moves to index 0.
    EXPECT_EQ(f.form.Selected(), "Alf");

    // The first entry has none before it, so the one that takes its place is selected. Deleting
    // the last profile gives -1, and "Edrith" is not made again, as that happens on Load.
    f.form.Select(0);
    f.form.DeleteSelected();
    EXPECT_EQ(f.form.Selected(), "Cid");
    f.form.DeleteSelected();
    EXPECT_TRUE(f.form.Profiles().empty());
    EXPECT_EQ(f.form.Selection(), -1);
}

// A game that plays on the profile holds its lock: Delete, even when Yes was
// answered, keeps the folder and every save and says that the profile is in play,
// its name as the file system has it. Once the game has ended Delete goes on.
TEST(ProfileForm, DeleteKeepsAProfileInPlay) {
    GameFolder game;
    const std::string name = "J\xc3\xb6rg";  // "Jörg" in the system's encoding
    game.Write("Users/" + name + "/Save/save.hxs", "saved");
    game.Write("Users/" + name + "/Save/quick/save.hxs", "quick");
    platform::win::ProfileLock running;
    ASSERT_TRUE(game.PlayOn(running, name));
    Form f(game);
    f.form.Load();
    ASSERT_EQ(f.form.Selected(), name);
    f.messages.answer = launcher::kAnswerYes;
    f.form.DeleteSelected();
    // The question comes first and the refusal second, so the lock does not suppress the question.
    ASSERT_EQ(f.messages.shown.size(), 2u);
    EXPECT_EQ(f.messages.shown[0].text, "Line 3");
    // The question is a caption from the language file and uses its code page. The second message
    // holds the folder's name in the file system's bytes, so it needs the system's encoding; with
    // one encoding for both, one of them would be garbled.
    EXPECT_EQ(f.messages.shown[0].encoding, launcher::Encoding::kCodePage);
    EXPECT_EQ(f.messages.shown[1].text,
              "The profile \"" + name + "\" is in play: a game runs on it.");
    EXPECT_EQ(f.messages.shown[1].encoding, launcher::Encoding::kSystem);
    EXPECT_EQ(f.messages.shown[1].buttons, "0");
    EXPECT_EQ(ReadBytes(game.File("Users/" + name + "/Save/save.hxs")), "saved");
    EXPECT_EQ(ReadBytes(game.File("Users/" + name + "/Save/quick/save.hxs")), "quick");
    EXPECT_EQ(f.form.Profiles(), std::vector<std::string>{name});
    EXPECT_EQ(f.form.Selected(), name);

    running.Release();
    // The answer is still Yes from before, so this call differs from the refused one in the lock
    // alone.
    f.form.DeleteSelected();
    EXPECT_FALSE(game.Exists("Users/" + name));
    EXPECT_TRUE(f.form.Profiles().empty());
}

TEST(ProfileForm, AFailedDeleteShowsAMessageAndRefreshes) {
    GameFolder game;
    fs::create_directories(game.File("Users/Alf"));
    Form f(game);
    f.form.Load();
    // Removes the folder after the form has listed it, so the form acts on an entry that is no
    // longer true.
    fs::remove_all(game.File("Users/Alf"));
    f.messages.answer = launcher::kAnswerYes;
    f.form.DeleteSelected();
    // The question and then the failure. The list is read again even though nothing was deleted,
    // or the dead entry would stay selectable.
    EXPECT_EQ(f.messages.shown.size(), 2u);
    EXPECT_TRUE(f.form.Profiles().empty());
    EXPECT_EQ(f.form.Selection(), -1);
}

TEST(ProfileForm, EscapeClosesTheAddFrameElseAsksToLeave) {
    GameFolder game;
    Form f(game);
    f.form.Load();
    f.form.AddNew();
    // False means that the launcher stays open. The first Escape just closes the frame and asks
    // nothing.
    EXPECT_FALSE(f.form.Escape());
    EXPECT_FALSE(f.form.AddFrameShown());
    EXPECT_TRUE(f.messages.shown.empty());
    f.messages.answer = launcher::kAnswerYes;
    // With the frame closed, the same key asks whether to leave, and Yes makes it return true.
    EXPECT_TRUE(f.form.Escape());
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "Line 32");
    EXPECT_EQ(f.messages.shown[0].buttons, "1");
    // Exit follows the answer in the same way: without a Yes the launcher stays.
    f.messages.answer = launcher::kAnswerNoOrOk;
    EXPECT_FALSE(f.form.Exit());
}

}  // namespace
