#pragma once
// The player profiles: one folder per profile under "Users", the template profile
// "Users\_default", "user.txt", and the profile form's logic (list, selection, add,
// duplicate, delete) with its messages.

#include "launcher/files.h"
#include "launcher/language.h"

#include <string>
#include <vector>

namespace launcher {

inline constexpr const char* kTemplateProfile = "_default";
inline constexpr const char* kFirstProfile = "Edrith";
inline constexpr size_t kMaxProfileName = 64;

// 0 when the name may become a profile's folder, else the caption line of the message
// that refuses it (caption::kNameNotAllowed). The game reads the name back from
// "user.txt" with its blanks normalised and plays only in a folder of a plain name,
// so a name it would read as another ("Zwei  Kopie", "Solo ", "a..b") is refused.
// Uniqueness is checked apart.
int CheckProfileName(const std::string& name);

// The name the game plays a profile of this name as: the name written to "user.txt"
// and read back, its blanks normalised.
std::string PlayedName(const std::string& name);
// Whether the game would take the two names for one profile: their played names are
// equal ignoring case.
bool SamePlayedName(const std::string& a, const std::string& b);
// "" when the game plays in the profile folder of that name once it is logged into;
// otherwise the text that says why it would not (it reads the name as another, or
// takes another user for it). Such a folder, made outside the launcher or by an
// older one, can still be duplicated under a name the game reads, and deleted.
std::string UnplayableProblem(const std::string& profile);

// "" when no game plays on the profile; while one does (it holds the profile's lock),
// the text that says the profile is in play. A profile in play is neither logged
// into nor deleted: the game reads and writes its files.
std::string InPlayProblem(const ProgramFolder& folder, const std::string& profile);

class ProfileStore {
public:
    explicit ProfileStore(ProgramFolder folder) : folder_(std::move(folder)) {}

    const ProgramFolder& Folder() const { return folder_; }
    // The profile folders under "Users", sorted by name ignoring case; the template,
    // ".", "..", files and symbolic links are never listed.
    std::vector<std::string> List() const;
    // True when something in "Users" has the name already, as the game reads names
    // (SamePlayedName).
    bool Taken(const std::string& name) const;
    // A new profile from the template's plain files, with an empty "Save". An empty text
    // on success, else what went wrong.
    std::string Create(const std::string& name) const;
    // A new profile with the plain files of another (never the lock of a game that
    // plays on it) and its saved games: the files of its "Save" and of each slot
    // folder there.
    std::string Duplicate(const std::string& source, const std::string& name) const;
    // Removes the profile's folder with everything in it, links not followed; a
    // profile in play is kept (InPlayProblem's text).
    std::string Remove(const std::string& name) const;
    // The first line of "user.txt" as the game reads it (PlayedName); "" when there
    // is none.
    std::string LastUser() const;

private:
    std::string UsersPath() const { return folder_.Path("Users"); }
    ProgramFolder folder_;
};

// The profile form without its window: the list, the selection and the add frame.
class ProfileForm {
public:
    ProfileForm(ProfileStore& store, MessageBox& messages, Captions captions);

    // The form's load: lists the profiles, makes "Edrith" from the template when there
    // are none, and selects the one "user.txt" names, else the first.
    void Load();
    void Refresh();
    // False when the load found no profile and could make none (no template, as
    // outside a game folder): the form has nothing to offer, and the launcher ends
    // once the reason was shown.
    bool Usable() const { return usable_; }

    const std::vector<std::string>& Profiles() const { return profiles_; }
    const Captions& CaptionLines() const { return captions_; }
    int Selection() const { return selection_; }
    void Select(int index);
    // The selected profile's name; "" when none is selected.
    std::string Selected() const;

    // The add frame.
    bool AddFrameShown() const { return frameShown_; }
    bool AddMode() const { return addMode_; }
    void AddNew();
    void DuplicateSelected();
    // The add button (or Enter in the name box): true when the profile was made.
    bool ConfirmAdd(const std::string& name);
    void CancelAdd();
    // The delete button: asks, removes, and selects the entry before.
    void DeleteSelected();
    // The settings and Login buttons: true when a profile is selected, else shows
    // the no-selection message.
    bool RequireSelection();
    // The exit button and Escape: true when the launcher should end.
    bool Exit();
    bool Escape();

private:
    void Show(int line);
    void SelectName(const std::string& name, bool ignoringCase);

    ProfileStore& store_;
    MessageBox& messages_;
    Captions captions_;
    std::vector<std::string> profiles_;
    int selection_ = -1;
    bool usable_ = true;
    bool frameShown_ = false;
    bool addMode_ = false;
};

}  // namespace launcher
