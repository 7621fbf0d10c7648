/*
 * Keeps profiles as folders under "Users" and drives the form that selects, adds, duplicates and
 * deletes them. ProfileStore does the disk work, and its changing methods return a problem text
 * that is empty on success; ProfileForm holds the list, the selection and the state of the name
 * frame, and shows the messages. Load fills the form; AddNew or DuplicateSelected opens the frame
 * and sets the mode that ConfirmAdd acts on. Names are compared in the form in which the game
 * reads them, so two spellings it reads alike count as one profile.
 */
#include "launcher/profiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/win/profile_lock.h"
#include "platform/win/user_name.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// Orders by letters without regard to ASCII case, then the shorter name first, then by exact
// bytes: "Ann" comes before "anna", and "Bob" before "bob". The last step gives names that differ
// only in case a settled order; equal names give false, as std::sort requires.
bool ListedBefore(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// A real folder, not a link to one.
bool IsFolder(const fs::path& path) {
    // A missing or unreadable path has another file type, so the answer is false without an
    // exception.
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// Copies the regular files of a folder (not its sub-folders, not links) into another;
// never the lock file of a game that plays on the profile.
bool CopyPlainFiles(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::directory_iterator it(from, error);
    if (error) return false;
    for (const fs::directory_entry& entry : it) {
        if (entry.symlink_status(error).type() != fs::file_type::regular) continue;
        const std::string name = entry.path().filename().string();
        if (SameIgnoringCase(name, platform::win::kProfileLockFileName)) continue;
        if (!fs::copy_file(entry.path(), to / name, fs::copy_options::overwrite_existing, error))
            return false;
    }
    return true;
}

// Copies a profile's saved games: the files of "Save" itself (the unnamed slot) and
// those of each slot folder in it (the named slots, the quick slot "quick").
bool CopySaves(const fs::path& from, const fs::path& to) {
    // Goes one level deep: the files of the folder itself, then those of each real sub-folder.
    // Folders inside a slot are not copied.
    if (!CopyPlainFiles(from, to)) return false;
    std::error_code error;
    fs::directory_iterator it(from, error);
    if (error) return false;
    for (const fs::directory_entry& entry : it) {
        if (entry.symlink_status(error).type() != fs::file_type::directory) continue;
        const fs::path slot = to / entry.path().filename();
        // create_directory also returns false for a folder that exists already, so the target must
        // not hold the slot yet; Duplicate passes a "Save" folder it has just made.
        if (!fs::create_directory(slot, error) || !CopyPlainFiles(entry.path(), slot)) return false;
    }
    return true;
}

// A folder name a profile listed under "Users" may have, whatever the game makes of
// it: one component inside "Users", never the template.
bool IsListedProfileName(const std::string& name) {
    // Remove deletes the folder of an accepted name with all its contents, so a name that leads
    // elsewhere, such as ".." or "a/b", must be refused here. The template is kept out in any
    // letter case.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos &&
           !SameIgnoringCase(name, kTemplateProfile);
}

// Whether the game plays a profile of this name in the folder of this very name.
bool PlayedAsNamed(const std::string& name) {
    // Two conditions: the game's reading leaves the name unchanged, and the name is a plain path
    // component.
    return PlayedName(name) == name && platform::win::IsPlainPathComponent(name);
}

}  // namespace

std::string PlayedName(const std::string& name) {
    return platform::win::NormalisedUserName(name);
}

bool SamePlayedName(const std::string& a, const std::string& b) {
    return SameIgnoringCase(PlayedName(a), PlayedName(b));
}

std::string UnplayableProblem(const std::string& profile) {
    if (PlayedAsNamed(profile)) return std::string();
    const std::string played = PlayedName(profile);
    std::string why;
    if (!platform::win::IsPlainPathComponent(played)) {
        why = "the game does not play in a folder of that name";
    } else {
        // Said in words: a line break in the box may fall on the very blanks.
        const bool control = std::any_of(profile.begin(), profile.end(), [](char c) {
            return c != ' ' && platform::win::IsNameBlank(c);
        });
        // The first reason that applies is the one named. The name as read is a usable folder name
        // here, so it must differ from the written one; with no control blank and no blank at
        // either end, a run of blanks is the case left.
        why = control                  ? "its name holds a tab or a line end"
              : profile.front() == ' ' ? "its name begins with a blank"
              : profile.back() == ' '  ? "its name ends with a blank"
                                       : "its name has blanks in a row";
        why += ", and the game reads it as \"" + played + "\"";
    }
    return "The profile \"" + profile + "\" cannot be played: " + why +
           ". Duplicate it under another name to play it.";
}

// PlanLogin asks this before it builds any file, and Remove before it deletes anything.
std::string InPlayProblem(const ProgramFolder& folder, const std::string& profile) {
    if (!platform::win::ProfileInPlay(folder.Path("Users\\" + profile))) return std::string();
    return "The profile \"" + profile + "\" is in play: a game runs on it.";
}

// Returns 0 for an allowed name, otherwise the number of the caption line to show, which
// ConfirmAdd hands straight to Show.
int CheckProfileName(const std::string& name) {
    // The length is counted in bytes, so a character stored in several bytes uses up more of the
    // limit.
    if (name.empty() || name.size() > kMaxProfileName) return caption::kNameNotAllowed;
    // A leading blank is refused with the others the game would read away.
    if (name[0] == '.' || !PlayedAsNamed(name)) return caption::kNameNotAllowed;
    if (SameIgnoringCase(name, kTemplateProfile)) return caption::kNameNotAllowed;
    for (char c : name) {
        // Where char is signed, a byte above 127 would be negative and fall under the "below 32"
        // test; the cast lets such letters through.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) return caption::kNameNotAllowed;
        if (std::string("'/\\\":;,*?<>|").find(c) != std::string::npos)
            return caption::kNameNotAllowed;
    }
    return 0;
}

std::vector<std::string> ProfileStore::List() const {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(UsersPath(), error);
    // A "Users" folder that cannot be opened gives an empty list, the same as one without
    // profiles.
    if (error) return names;
    for (const fs::directory_entry& entry : it) {
        if (entry.symlink_status(error).type() != fs::file_type::directory) continue;
        std::string name = entry.path().filename().string();
        if (IsListedProfileName(name)) names.push_back(std::move(name));
    }
    // Directory iteration has no defined order, so the list is sorted to look the same each time.
    std::sort(names.begin(), names.end(), ListedBefore);
    return names;
}

// Looks at files and links too, not only at the folders List returns, since an entry of any kind
// occupies the name.
bool ProfileStore::Taken(const std::string& name) const {
    std::error_code error;
    fs::directory_iterator it(UsersPath(), error);
    if (error) return false;
    for (const fs::directory_entry& entry : it) {
        if (SamePlayedName(entry.path().filename().string(), name)) return true;
    }
    return false;
}

std::string ProfileStore::Create(const std::string& name) const {
    const fs::path templateFolder = folder_.Path(std::string("Users\\") + kTemplateProfile);
    if (!IsFolder(templateFolder)) return "The template profile \"Users\\_default\" is missing.";
    // ConfirmAdd makes these checks as well; repeating them here keeps the rule for Load, which
    // calls Create directly.
    if (CheckProfileName(name) != 0 || Taken(name))
        return "The profile \"" + name + "\" cannot be made.";
    const fs::path target = fs::path(UsersPath()) / name;
    std::error_code error;
    // "Save" is made by hand because CopyPlainFiles leaves out sub-folders; saved games in the
    // template are therefore not handed on.
    if (!fs::create_directory(target, error) || !fs::create_directory(target / "Save", error) ||
        !CopyPlainFiles(templateFolder, target)) {
        // A half-made folder would be listed as a profile and keep its name taken.
        fs::remove_all(target, error);
        return "The profile \"" + name + "\" could not be made.";
    }
    return std::string();
}

std::string ProfileStore::Duplicate(const std::string& source, const std::string& name) const {
    const fs::path from = fs::path(UsersPath()) / source;
    // The source only has to be a real folder. Its name is not checked for being playable, so a
    // profile the game cannot play can be duplicated under a better name, as UnplayableProblem
    // advises.
    if (source.empty() || !IsFolder(from)) return "The profile \"" + source + "\" is missing.";
    if (CheckProfileName(name) != 0 || Taken(name))
        return "The profile \"" + name + "\" cannot be made.";
    const fs::path target = fs::path(UsersPath()) / name;
    std::error_code error;
    // The chain stops at the first failure. "Save" is made even when the source has none, so a
    // finished duplicate has that folder in any case.
    bool ok = fs::create_directory(target, error) && CopyPlainFiles(from, target) &&
              fs::create_directory(target / "Save", error);
    if (ok && IsFolder(from / "Save")) ok = CopySaves(from / "Save", target / "Save");
    if (!ok) {
        fs::remove_all(target, error);
        return "The profile \"" + name + "\" could not be made.";
    }
    return std::string();
}

std::string ProfileStore::Remove(const std::string& name) const {
    const fs::path target = fs::path(UsersPath()) / name;
    // The name is tested before anything is deleted: with an empty name the target would be
    // "Users" itself, and with ".." its parent.
    if (!IsListedProfileName(name) || !IsFolder(target))
        return "The profile \"" + name + "\" cannot be deleted.";
    if (std::string inPlay = InPlayProblem(folder_, name); !inPlay.empty()) return inPlay;
    std::error_code error;
    fs::remove_all(target, error);
    if (error) return "The profile \"" + name + "\" could not be deleted: " + error.message();
    return std::string();
}

// The name is normalised as the game would read it, so it can be compared with the folder the game
// played in. Without the file or a first line the result is empty.
std::string ProfileStore::LastUser() const {
    const std::optional<std::vector<std::string>> lines = ReadLines(folder_.Path("user.txt"), 1);
    if (!lines || lines->empty()) return std::string();
    return PlayedName((*lines)[0]);
}

ProfileForm::ProfileForm(ProfileStore& store, MessageBox& messages, Captions captions)
    : store_(store), messages_(messages), captions_(std::move(captions)) {}

// Caption lines go out in the language files' code page; problem texts from the store go to the
// box directly, with the system encoding.
void ProfileForm::Show(int line) {
    messages_.Show(captions_.Line(line), "0", Encoding::kCodePage);
}

void ProfileForm::Refresh() {
    // The selection is remembered by name, because its index may belong to another profile once
    // the list is read again. If the name is gone, nothing stays selected.
    const std::string selected = Selected();
    profiles_ = store_.List();
    selection_ = -1;
    if (!selected.empty()) SelectName(selected, false);
}

void ProfileForm::Load() {
    frameShown_ = false;
    addMode_ = false;
    profiles_ = store_.List();
    selection_ = -1;
    // With no profile listed, a first one is made from the template and the list is read again;
    // usable_ then tells whether there is any profile to work with.
    if (profiles_.empty()) {
        const std::string problem = store_.Create(kFirstProfile);
        if (!problem.empty()) messages_.Show(problem, "0", Encoding::kSystem);
        profiles_ = store_.List();
    }
    usable_ = !profiles_.empty();
    if (profiles_.empty()) return;
    // The first entry is the fallback: SelectName leaves it in place when the last user is not in
    // the list.
    selection_ = 0;
    const std::string last = store_.LastUser();
    if (!last.empty()) SelectName(last, false);
}

void ProfileForm::Select(int index) {
    // An index outside the list clears the selection instead of being clamped.
    selection_ = index >= 0 && index < static_cast<int>(profiles_.size()) ? index : -1;
}

std::string ProfileForm::Selected() const {
    return selection_ >= 0 && selection_ < static_cast<int>(profiles_.size())
               ? profiles_[static_cast<size_t>(selection_)]
               : std::string();
}

// Takes the first match and leaves the selection alone when there is none, so callers set their
// fallback beforehand.
void ProfileForm::SelectName(const std::string& name, bool ignoringCase) {
    for (size_t i = 0; i < profiles_.size(); ++i) {
        if (ignoringCase ? SameIgnoringCase(profiles_[i], name) : profiles_[i] == name) {
            selection_ = static_cast<int>(i);
            return;
        }
    }
}

void ProfileForm::AddNew() {
    frameShown_ = true;
    addMode_ = true;
}

void ProfileForm::DuplicateSelected() {
    if (!RequireSelection()) return;
    frameShown_ = true;
    // The false mode makes ConfirmAdd duplicate the selected profile instead of creating one from
    // the template.
    addMode_ = false;
}

bool ProfileForm::ConfirmAdd(const std::string& name) {
    // After a refused or taken name the frame and the mode stay as they are, so another name can
    // be confirmed.
    if (const int refused = CheckProfileName(name); refused != 0) {
        Show(refused);
        return false;
    }
    // The store answers false when "Users" cannot be read, so the names already in the list are
    // compared as well.
    bool taken = store_.Taken(name);
    for (const std::string& present : profiles_)
        taken = taken || SamePlayedName(present, name);
    if (taken) {
        Show(caption::kProfileExists);
        return false;
    }
    // Must run before the mode is cleared and before Refresh, which may change the selection that
    // names the source.
    const std::string problem = addMode_ ? store_.Create(name) : store_.Duplicate(Selected(), name);
    addMode_ = false;
    frameShown_ = false;
    Refresh();
    if (!problem.empty()) {
        messages_.Show(problem, "0", Encoding::kSystem);
        return false;
    }
    // Refresh has restored the old selection; on success the new profile takes its place.
    SelectName(name, true);
    return true;
}

void ProfileForm::CancelAdd() {
    addMode_ = false;
    frameShown_ = false;
}

void ProfileForm::DeleteSelected() {
    if (!RequireSelection()) return;
    if (messages_.Show(captions_.Line(caption::kDeleteProfile), "1", Encoding::kCodePage) !=
        kAnswerYes)
        return;
    // Kept before the list is read again, because the selection afterwards is derived from the old
    // position.
    const int position = selection_;
    const std::string problem = store_.Remove(Selected());
    if (!problem.empty()) {
        messages_.Show(problem, "0", Encoding::kSystem);
        // A failed removal may already have changed the folder, so the list is read anew.
        Refresh();
        return;
    }
    profiles_ = store_.List();
    // Selects the entry above the deleted one: deleting index 3 selects 2, deleting index 0
    // selects the new first entry, and an empty list gives -1.
    selection_ = profiles_.empty() ? -1 : std::max(0, position - 1);
    Select(selection_);
}

// Shows the message itself, so callers simply return on false.
bool ProfileForm::RequireSelection() {
    if (!Selected().empty()) return true;
    Show(caption::kNoProfileSelected);
    return false;
}

bool ProfileForm::Exit() {
    return messages_.Show(captions_.Line(caption::kLeave), "1", Encoding::kCodePage) == kAnswerYes;
}

// True means the launcher may end. An open frame takes the key first and is only closed; without
// one the user is asked.
bool ProfileForm::Escape() {
    if (frameShown_) {
        CancelAdd();
        return false;
    }
    return Exit();
}

}  // namespace launcher
