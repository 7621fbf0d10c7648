/*
 * Sets up and resets the state one player's interface record keeps, and opens and closes its
 * dialogs. At load a static object registers the record's creator with the factory, and a created
 * record resets its console, which drops the window cells until a page or print first asks for a
 * window. The HUD's live documents are bound and reset before the last-sent copies are taken from
 * them, since later updates compare the two. When records are deleted, the pointers held here are
 * cleared, singly or for a whole set. A dialog sets its fields before it fires events and clears
 * them after its end events.
 */
#include "interface/db_interface.h"

#include <new>

#include "characters/dialogs.h"
#include "database/db_character.h"
#include "database/db_world.h"
#include "database/record_factory.h"
#include "interface/location_editor.h"

namespace {

// One console window's place and colours as the console reset sets them.
struct WindowLayout {
    ConsoleWindow window;
    int32_t x, y, width, height;
    int32_t colour;
    int32_t defaultAttribute;
};

// Each row gives window, x, y, width, height, window colour and default attribute. The journal's
// {0, 4, 60, 44, 3, 5} covers columns 0 to 59 and rows 4 to 47 in colour 3 with default attribute
// 5. Rectangles may overlap, as those of the notifications and the action log do. Rows are found
// by their window value, so their order here is free.
const WindowLayout kWindowLayout[] = {
    {kWinHeader, 0, 1, 120, 3, 1, 1},       {kWinCharacters, 0, 4, 40, 30, 0, 1},
    {kWinProps, 40, 4, 40, 30, 0, 1},       {kWinItems, 80, 4, 40, 30, 0, 1},
    {kWinWays, 0, 34, 60, 14, 3, 1},        {kWinNotifications, 60, 34, 60, 14, 1, 1},
    {kWinActionLog, 60, 34, 60, 14, 6, 1},  {kWinStatusBars, 0, 48, 60, 1, 0, 1},
    {kWinFocusLine, 0, 49, 120, 1, 1, 1},   {kWinMenuBar, 0, 51, 120, 1, 1, 1},
    {kWinInventory, 0, 4, 60, 44, 0, 1},    {kWinEquipment, 60, 4, 60, 44, 2, 1},
    {kWinSheet, 0, 4, 60, 44, 0, 1},        {kWinAbilities, 60, 4, 60, 44, 2, 1},
    {kWinJournal, 0, 4, 60, 44, 3, 5},      {kWinQuestLog, 60, 4, 60, 44, 0, 0},
    {kWinItemText, 0, 4, 60, 44, 2, 1},     {kWinItemClass, 60, 4, 60, 44, 1, 1},
    {kWinDatabaseList, 0, 0, 40, 51, 1, 1}, {kWinDatabaseRecord, 40, 0, 80, 51, 0, 1},
    {kWinEditorHeader, 0, 0, 120, 1, 1, 1}, {kWinEditorList, 20, 1, 100, 50, 0, 1},
    {kWinEditorGroups, 0, 1, 20, 50, 9, 0}, {kWinEditorBar, 0, 51, 120, 1, 2, 1},
};

// The live documents by schema, in the order BindHudPanels binds them.
struct LiveBinding {
    DbInterface::LiveDocument live;
    const char* schema;
};

// The order differs from the LiveDocument enum, so each row names its index and the loops use
// that, not the row number. A document without a row would be neither bound nor reset.
const LiveBinding kLiveBindings[] = {
    {DbInterface::kLiveHealth, "UHealth"},
    {DbInterface::kLiveStatus, "UStatus"},
    {DbInterface::kLiveAction, "UAction"},
    {DbInterface::kLiveBelt, "UBelt"},
    {DbInterface::kLiveBeltEx, "UBeltEx"},
    {DbInterface::kLiveDate, "UDate"},
    {DbInterface::kLiveFocus, "UFocus"},
    {DbInterface::kLiveTimepass, "UTimepass"},
    {DbInterface::kLiveEnvironment, "EEnvironment"},
};

// Each last-sent copy and the live document it copies, in copy order.
const DbInterface::LiveDocument kCopyOf[DbInterface::kSentCopyCount] = {
    DbInterface::kLiveAction, DbInterface::kLiveHealth, DbInterface::kLiveStatus,
    DbInterface::kLiveBelt,   DbInterface::kLiveBeltEx, DbInterface::kLiveFocus,
};

// Removes every occurrence of the record from the list.
void RemoveAll(RecordArray& list, DbObject* record) {
    // Runs from the end because a removal shifts the later entries down: going forward over A, B,
    // B, removing index 1 would move the second B to index 1 and the loop would step past it.
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (list[i] == record) list.RemoveRange(i, 1);
    }
}

// The constructor of this static object does the registration, so no caller has to do it before
// the first interface record is made.
struct RegisterAtLoad {
    RegisterAtLoad() { RegisterInterfaceRecordFactory(); }
} registerAtLoad;

}  // namespace

void RegisterInterfaceRecordFactory() {
    GetRecordFactoryHooks().createInterface = &DbInterface::Create;
}

DbInterface::DbInterface() = default;

DbInterface::~DbInterface() = default;

DbObject* DbInterface::Create() {
    return new (std::nothrow) DbInterface();
}

void DbInterface::OnCreated() {
    DbObject::OnCreated();
    ResetConsole();
}

void DbInterface::ForgetRecord(DbObject* record) {
    DbObject::ForgetRecord(record);
    if (!record) return;
    ForgetActionBarRecord(record);
    if (openShop_ == record) openShop_ = nullptr;
    if (databaseFocus_ == record) databaseFocus_ = nullptr;
    RemoveAll(databaseList_, record);
}

void DbInterface::ForgetRecords(const RecordSet& going) {
    DbObject::ForgetRecords(going);
    ForgetActionBarRecords(going);
    // The loop goes over the addresses of the two members, so that the fields themselves are set
    // to null and not copies of them.
    for (DbObject** held : {&openShop_, &databaseFocus_}) {
        if (*held && going.count(*held) != 0) *held = nullptr;
    }
    RemoveRecordsIn(databaseList_, going);
}

DbCharacter* DbInterface::Character() const {
    if (!Player || ObjectPtr(Player).Family() != AtomOf<"character">()) return nullptr;
    return static_cast<DbCharacter*>(Player);
}

void DbInterface::ResetConsole() {
    // A reset returns to the game page; an editor left holding the game (a
    // load while its page was shown) would keep the ticks stopped with no page
    // that can end it in sight, so it lets the game go.
    if (LocationEditor::IsActive()) LocationEditor::SetActive(false, nullptr);
    consoleMode_ = kModeGame;
    consoleDirty_ = 0;
    // The windows are laid out when first used (ConsoleWindows::LayOutNow).
    windows_.Reset();
    messageWindow_ = 0;
    journalScroll_ = 0;
    selectedQuest_ = Atom();
    databaseFocus_ = nullptr;
    familyFilter_ = Atom();
    kindFilter_ = Atom();
    idFilter_ = Atom();
    databaseList_.Release();
    listScroll_ = 0;
    viewScroll_ = 0;
    editorReady_ = LocationEditor::Reset();
}

void ConsoleWindows::Reset() {
    // Only the cells go here; place and colours stay until the next layout overwrites them.
    // Clearing the flag is what makes the next access lay the windows out again.
    for (TextWindow& window : windows_)
        window.cells.Release();
    laidOut_ = false;
}

void ConsoleWindows::LayOutNow() const {
    // The body indexes the array directly and not through this class's own operator, which would
    // check the flag again. It can write from a const method because both members are mutable.
    laidOut_ = true;
    for (const WindowLayout& layout : kWindowLayout) {
        TextWindow& window = windows_[layout.window];
        window.windowColour = layout.colour;
        window.defaultAttribute = layout.defaultAttribute;
        window.SetRect(layout.x, layout.y, layout.width, layout.height);
    }
    windows_[kWinNotifications].Clear();
    windows_[kWinActionLog].Clear();
}

void DbInterface::BindHudPanels() {
    for (const LiveBinding& binding : kLiveBindings)
        live_[binding.live].SetSchema(AtomTable::Intern(binding.schema));
    // The order of the three passes matters: the schema is set before the reset, and the copies
    // are taken last, so that they match the documents as the reset left them.
    for (const LiveBinding& binding : kLiveBindings)
        live_[binding.live].Reset();
    for (int copy = 0; copy < kSentCopyCount; ++copy)
        sent_[copy].Assign(live_[kCopyOf[copy]]);
}

void DbInterface::ResetLastSentHud() {
    for (UiDocument& copy : sent_)
        copy.Reset();
}

bool DbInterface::IsInDialog() {
    return Dialog != nullptr;
}

void DbInterface::GetGoToPosition(float position[3]) {
    position[0] = goToPosition_[0];
    position[1] = goToPosition_[1];
    position[2] = goToPosition_[2];
}

ObjectHandle DbInterface::GetGoToTarget() {
    return goToTarget_;
}

void DbInterface::DialogOn(DbObject* dialog, DbObject* partner) {
    // Both fields are set before any event fires, so that handlers already find the dialog open.
    Dialog = dialog;
    DialogPartner = partner;
    const ObjectPtr d(dialog);
    const ObjectPtr p(partner);
    // The event and the triggers need a real dialog and a partner of the character family. With
    // another partner, or none, the dialog still opens below, but nothing is spoken and
    // dialogOpened_ is left as it was.
    if (d.IsKind(AtomOf<"dialog">()) && p.IsFamily(AtomOf<"character">())) {
        partner->FireEvent(AtomOf<"DIALOG">(), dialog->Id());
        // The dialog is spoken: the partner's attitude moves, its triggers fire.
        DbCharacter* player = Character();
        DialogRecord::Trigger(*static_cast<DbDialog*>(dialog), player,
                              static_cast<DbCharacter*>(partner));
        dialogOpened_ = 1;
    }
    // The field is tested, not the argument, because the event or the triggers above could have
    // ended or replaced the dialog. A null dialog passed in also ends in DialogOff.
    if (Dialog) {
        openShop_ = nullptr;
        Notify(AtomOf<"interface">(), AtomOf<"dialog_on">(), Atom());
        // Without a client link the notification reached no client, so the flag stays 0 and the
        // client can still be told later.
        dialogTold_ = clientLink_ != nullptr ? 1 : 0;
    } else {
        DialogOff();
    }
}

void DbInterface::DialogOff() {
    Notify(AtomOf<"interface">(), AtomOf<"dialog_off">(), Atom());
    const Atom dialogWord = AtomOf<"DIALOG">();
    const Atom endWord = AtomOf<"END">();
    // The end events fire while Dialog and DialogPartner are still set, so handlers can read which
    // dialog is ending; clearing them first would also lose the partner to notify. Either record
    // may be null and is then passed over.
    if (Player) Player->FireEvent(dialogWord, endWord);
    if (DialogPartner) DialogPartner->FireEvent(dialogWord, endWord);
    Dialog = nullptr;
    DialogPartner = nullptr;
}

void DbInterface::ResetStance() {
    stance_ = Atom();
}
