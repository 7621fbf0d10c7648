#pragma once
// DbInterface: the player's interface record (kind "interface", family
// "object"). It holds what the server keeps about what one player sees and
// does through the client: the live HUD documents and the copies last sent,
// the console's text windows and page state, the dialog, shop and target
// state, and the link to the player's client. Its reflected fields, declared by
// its base DbInterfaceBase of the record database, are state fields: "Player"
// refers back to the player character, and "Dialog", "DialogPartner" and
// "DialogAnswers" hold the dialog open, so that a save restores the dialog as it
// was (a loaded record tells its client "dialog_on" at its first HUD update, and
// nothing is spoken or fired again). Every other member is run-time state.
//
// Beside the operations of DbObject it has eight of its own (LogAction,
// Notify, SendNotice, IsInDialog, DialogOn, DialogOff, GetGoToPosition,
// GetGoToTarget).
//
// Every operation that sends does nothing while the record has no client
// link; the console lines of the notifications are written all the same.

#include <cstdint>

#include "characters/combat_brain.h"
#include "database/db_interface_base.h"
#include "database/db_root.h"
#include "database/object_handle.h"
#include "foundation/atom.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"
#include "interface/text_grid.h"
#include "interface/ui_document.h"

class ClientChannel;
enum HudSlot : int32_t;  // shell/channel/client_channel.h
class DbCharacter;
class WorldProxy;

// The three strings after the panel name of a panel request {s2, s3, s4};
// only the second (s3, the panel's parameter) is read by any panel.
struct PanelRequestArgs {
    SharedString first;
    SharedString second;
    SharedString third;
};

// The spot the player's world object last stood at.
struct LastSpot {
    Atom group;
    Atom name;
    int32_t index = 0;
};

// The console windows, in the order the record holds them; the last one is
// never laid out, printed into or drawn.
enum ConsoleWindow : int32_t {
    kWinHeader,
    kWinCharacters,
    kWinProps,
    kWinItems,
    kWinWays,
    kWinNotifications,
    kWinActionLog,
    kWinStatusBars,
    kWinFocusLine,
    kWinMenuBar,
    kWinInventory,
    kWinEquipment,
    kWinSheet,
    kWinAbilities,
    kWinJournal,
    kWinQuestLog,
    kWinItemText,
    kWinItemClass,
    kWinDatabaseList,
    kWinDatabaseRecord,
    kWinEditorHeader,
    kWinEditorList,
    kWinEditorGroups,
    kWinEditorBar,
    kWinSpare,
    kConsoleWindowCount
};

// The console windows of one interface record, laid out (placed, coloured and
// given their cells) when first used: a record that nothing shows or prints
// into, as one a save makes that no client binds to, holds none of their
// cells.
class ConsoleWindows {
public:
    TextWindow& operator[](int32_t which) {
        LayOut();
        return windows_[which];
    }
    const TextWindow& operator[](int32_t which) const {
        LayOut();
        return windows_[which];
    }
    // Drops the windows' cells; the next use lays them out afresh.
    void Reset();
    // Whether the windows are laid out (have their cells).
    bool IsLaidOut() const { return laidOut_; }

private:
    void LayOut() const {
        if (!laidOut_) LayOutNow();
    }
    // Every window at the console reset's place and colours, blank.
    void LayOutNow() const;

    // Laid out on first use, also through a const look.
    mutable TextWindow windows_[kConsoleWindowCount];
    mutable bool laidOut_ = false;
};

// Console modes (the page shown).
enum ConsoleMode : int32_t {
    kModeGame = 0,
    kModeInventory = 1,
    kModeSheet = 2,
    kModeJournal = 3,
    kModeItem = 4,
    kModeDatabase = 5,
    kModeEditor = 6,
};

class DbInterface : public DbInterfaceBase {
public:
    // Live HUD documents, in the order the record holds them.
    enum LiveDocument : int32_t {
        kLiveHealth,
        kLiveBelt,
        kLiveBeltEx,
        kLiveAction,
        kLiveDate,
        kLiveTimepass,
        kLiveEnvironment,
        kLiveFocus,
        kLiveStatus,
        kLiveDocumentCount
    };
    // Last-sent copies, in the order the record holds them.
    enum SentCopy : int32_t {
        kSentAction,
        kSentHealth,
        kSentStatus,
        kSentBelt,
        kSentBeltEx,
        kSentFocus,
        kSentCopyCount
    };

    DbInterface();
    ~DbInterface() override;

    // The record factory's entry for "interface"; null when allocation fails.
    static DbObject* Create();

    // Resets the console (after creation and after a load).
    void OnCreated() override;
    // Beside the fields, the record's own pointers to the going record (open
    // shop, dialog, partner, dialog answers, the console's database focus and
    // list) are dropped, so none is left pointing at a deleted record.
    void ForgetRecord(DbObject* record) override;
    void ForgetRecords(const RecordSet& going) override;

    // ---- own operations ----
    // An action log line of a record (console, and to the client for the kind
    // "interface").
    virtual void LogAction(DbObject* record, Atom kind, Atom text, Atom value);
    // A notification or interface event: sent to the client as a text message
    // and written into the console's notifications window.
    virtual void Notify(Atom target, Atom event, Atom value);
    // A one-line notice built from three atoms and a number (the int32 is
    // ignored), sent to the client with the key "notice".
    virtual void SendNotice(Atom first, Atom second, Atom third, int32_t ignored, float number);
    virtual bool IsInDialog();
    virtual void DialogOn(DbObject* dialog, DbObject* partner);
    virtual void DialogOff();
    virtual void GetGoToPosition(float position[3]);
    virtual ObjectHandle GetGoToTarget();

    // ---- what the game shell and session call ----
    // Binds the nine live documents to their schemas, resets them and makes
    // each last-sent copy equal to its live document.
    void BindHudPanels();
    // One game tick's HUD refresh: panels that changed are sent.
    void UpdateHud();
    // The action bar (UAction) recomputed for the current target.
    void UpdateActionBar();
    // Action keys (input type 2): code and key state (1 down, 0 up).
    void OnActionKey(int32_t code, int32_t keyState);
    // A turning key (input type 6): the new yaw in degrees.
    void OnTurnKey(float yaw);
    // Per engine frame: held stance keys become movement.
    void UpdateMovement();
    // An interface command (panel request with an empty panel name).
    void HandleCommand(SharedString command, SharedString argument, SharedString second);
    // Fills a panel reply; true when the document is to be sent back.
    bool FillPanel(UiDocument& document, PanelRequestArgs args);
    // The console refresh: build the page, draw it onto the grid and encode
    // it, send it (data kind 1). Each does nothing while the console is off.
    void BuildConsolePage();
    void DrawConsole();
    void SendConsoleScreen();
    // A click on a console cell; a cell outside the grid (checked as the
    // unsigned values the client sent) does nothing.
    void OnConsoleClick(uint32_t x, uint32_t y);
    // Runs a console command with its object and number.
    void RunConsoleCommand(Atom command, Atom object, int32_t number);
    // The game entered a location: no stance.
    void ResetStance();
    // Before the game is quit: a dead player is resurrected at home, then the
    // game is saved.
    void SaveBeforeQuit();
    // The client's order to move the player to a clicked point: "Run", or
    // "Escape" while in combat with the stance "retreat". A point that is not
    // finite is ignored.
    void MoveToPoint(float x, float y, float z);
    // A click pick on a world object (null: nothing hit): the first pick
    // focuses, a second one on the focus acts or locks the attack. A pick of
    // anything else ends the brain's request aimed at the focus and the run
    // to a clicked point.
    void PickTarget(WorldProxy* object);
    // The pointer is over open ground: answers the atom "GoTo" (a point that
    // is not finite changes nothing).
    int32_t OnGoTo(float x, float y, float z);
    // The pointer is over a world object (null: none): answers the word
    // telling the client what a click would do, -1 for nothing.
    int32_t Touch(WorldProxy* object);

    // ---- state the shell reads and sets ----
    DbObject* GetPlayer() const { return Player; }
    void SetPlayer(DbObject* player) { Player = player; }
    // The client's channel (the game shell's client link).
    ClientChannel* GetClientLink() const { return clientLink_; }
    void SetClientLink(ClientChannel* link) { clientLink_ = link; }
    bool IsGameInputActive() const { return gameInputActive_ != 0; }
    void SetGameInputActive(bool on) { gameInputActive_ = on ? 1 : 0; }
    bool IsConsoleDirty() const { return consoleDirty_ != 0; }
    void SetConsoleDirty(bool on) { consoleDirty_ = on ? 1 : 0; }
    bool IsConsoleOn() const { return consoleOn_ != 0; }
    void SetConsoleOn(bool on) { consoleOn_ = on ? 1 : 0; }
    // The live UTimepass document that the clock publishing fills and sends.
    UiDocument& TimepassDocument() { return live_[kLiveTimepass]; }
    UiDocument& Live(LiveDocument which) { return live_[which]; }
    UiDocument& LastSent(SentCopy which) { return sent_[which]; }
    // A world change: every last-sent copy is Reset, so that each compared
    // panel is sent again at its next update.
    void ResetLastSentHud();

    // ---- panels, dialogs, resurrection and the belt ----
    // The running dialog and its partner; the follow-up dialog of each answer
    // the dialog panel last showed (what "dlgans" picks by index) is the field
    // DialogAnswers.
    DbObject* GetDialog() const { return Dialog; }
    DbObject* GetDialogPartner() const { return DialogPartner; }
    // The answer command moves the running dialog on to the answer's follow-up.
    void SetDialog(DbObject* dialog) { Dialog = dialog; }
    // The player back to life, each only while he is dead: at the location his
    // scripts named (else the episode's first home location), at the spot he
    // last stood on, or there after the hostile characters around were
    // weakened. Each tells the client to hide the tome ("tomeHide").
    void ResurrectAtHome();
    void ResurrectAtLastSpot();
    void ResurrectWithLevelDown();
    // A belt slot's item used; false when the item is not on the player's belt.
    bool UseBeltItem(DbObject* item, bool click);
    // A gem of the player's scythe clicked (click) or used.
    void UseScytheGem(DbObject* gem, bool click);
    void SetAttackLock(bool on) { attackLock_ = on ? 1 : 0; }
    void SetLastSpot(const LastSpot& spot) { lastSpot_ = spot; }

    // ---- state read by the interface's own parts and by tests ----
    Atom GetStance() const { return stance_; }
    bool GetAttackLock() const { return attackLock_ != 0; }
    uint8_t GetActionKeyFlag() const { return actionKeyFlag_; }
    DbObject* GetOpenShop() const { return openShop_; }
    void SetOpenShop(DbObject* shop) { openShop_ = shop; }
    int32_t GetConsoleMode() const { return consoleMode_; }
    int32_t GetMessageWindow() const { return messageWindow_; }
    int32_t GetJournalScroll() const { return journalScroll_; }
    Atom GetSelectedQuest() const { return selectedQuest_; }
    DbObject* GetDatabaseFocus() const { return databaseFocus_; }
    int32_t GetListScroll() const { return listScroll_; }
    void SetListScroll(int32_t scroll) { listScroll_ = scroll; }
    int32_t GetViewScroll() const { return viewScroll_; }
    Atom GetFamilyFilter() const { return familyFilter_; }
    Atom GetKindFilter() const { return kindFilter_; }
    Atom GetIdFilter() const { return idFilter_; }
    bool IsEditorReady() const { return editorReady_; }
    // Whether the console windows hold their cells (they are made on first use).
    bool HasConsoleWindows() const { return windows_.IsLaidOut(); }
    const TextWindow& Window(ConsoleWindow which) const { return windows_[which]; }
    TextWindow& Window(ConsoleWindow which) { return windows_[which]; }
    const LastSpot& GetLastSpot() const { return lastSpot_; }
    int32_t GetHudStateBits() const { return hudStateBits_; }

    // ---- the action bar, casting and queueing (interface_action_bar.cpp,
    // interface_input.cpp)
    // Fills UAction from the list: up to four placed requests in slots 0-3,
    // the selected aggressive school in 4-7, the passive one in 8-11.
    void FillActionBar(ActionRequestArray list);
    // Casts the selected school of the passive (true) or aggressive list.
    void CastSelectedSchool(bool passive, Atom sphere);
    // Casts the spell of the school and sphere, chained to a running strike
    // when the character can chain it.
    void CastSchoolSpell(bool passive, Atom school, Atom sphere);
    // Gives the player one request to perform: keep running cancels what the
    // brain may drop, otherwise the queue and the brain are cleared.
    void QueueRequest(ActionRequest request, bool keepRunning);
    // The Trade slot of the action bar: closes the open shop ("shop_off"),
    // or opens the current episode's shop at the player's location
    // ("shop_on", then the player's "ON" "ShopEnter" with the shop as "$");
    // nothing when there is none.
    void UseTradeSlot();
    // The requests of the filled slots 0-3, in slot order.
    const ActionRequestArray& GetActionBarRequests() const { return actionBar_; }
    // Indices of the selected passive (second list) and aggressive (third
    // list) spell schools.
    int32_t GetSecondSelection() const { return secondSelection_; }
    int32_t GetThirdSelection() const { return thirdSelection_; }
    void SetSecondSelection(int32_t index) { secondSelection_ = index; }
    void SetThirdSelection(int32_t index) { thirdSelection_ = index; }

    // The player character, null when Player is not of the character family.
    DbCharacter* Character() const;

private:
    bool IsPlayerDead() const;
    // The last spot taken again, the player resurrected, the tome hidden.
    void ReturnToLastSpot();
    // The console reset: layout (the windows laid out again when next used),
    // page state and the location editor.
    void ResetConsole();
    // Compares a live panel with its last-sent copy and sends it when changed.
    void SendIfChanged(LiveDocument live, SentCopy copy, HudSlot slot);
    void UpdateHealthPanel();
    void FillFocusPanel();
    void UpdateBeltExPanel();
    void BuildStatusBars();
    void BuildMenuBar();
    void BuildFocusLine();
    // The database list's filters (the others -1), the list released.
    void SetDatabaseFilters(Atom family, Atom kind, Atom id);
    // The console pages' own windows (console_*.cpp; the editor's page is
    // the location editor's).
    void BuildGamePage();
    void BuildInventoryPage();
    void BuildSheetPage();
    void BuildJournalPage();
    void BuildItemPage();
    void BuildDatabasePage();
    // The records the database list shows: the referrers when built, else by
    // the id, family or kind filter, else every record (dead ones too).
    RecordArray DatabaseListRecords() const;
    // "focus", "click" and "goto": the record becomes the player's focus; a
    // click on the focus acts on it (PickTarget).
    static void FocusRecord(DbInterface& self, Atom object, int32_t number);

    // ---- the HUD's and the input's own steps
    // The player's combat brain; null without a player character.
    CombatBrain* Brain() const;
    // The state word of the brain's player commands and the first queued
    // request.
    int32_t ComputeHudStateBits();
    void UpdateDatePanel();
    void UpdateBeltPanel();
    void UpdateStatusPanel();
    // Whether movement and turning by keys are blocked now (no enemy, not
    // busy, no dialog or shop, LockInteraction bit 0 clear).
    bool IsKeyMovementBlocked(DbCharacter& player);
    // The action-bar slot's request is performed (slot key 10 to 13).
    void UseActionBarSlot(int32_t slot);
    // Records going: the action bar drops every request naming one.
    void ForgetActionBarRecord(DbObject* record);
    void ForgetActionBarRecords(const RecordSet& going);
    template <typename Goes>
    void ForgetActionBarWhere(Goes goes);

    int32_t lastDate_ = -1;
    ClientChannel* clientLink_ = nullptr;
    uint8_t consoleOn_ = 0;
    uint8_t attackLock_ = 0;
    ActionRequestArray actionBar_;
    int32_t secondSelection_ = 0;
    int32_t thirdSelection_ = 0;
    ObjectHandle goToTarget_{Atom(), 0};
    float goToPosition_[3] = {0.0f, 0.0f, 0.0f};
    UiDocument live_[kLiveDocumentCount];
    UiDocument sent_[kSentCopyCount];
    DbObject* openShop_ = nullptr;
    uint8_t dialogOpened_ = 0;
    // Whether the client has heard "dialog_on" of the dialog open: a record
    // loaded with a dialog open has not, and tells it at its first HUD update.
    uint8_t dialogTold_ = 0;
    LastSpot lastSpot_;
    Atom stance_;
    uint8_t actionKeyFlag_ = 0;
    int32_t hudStateBits_ = 0;
    uint8_t gameInputActive_ = 1;
    uint8_t consoleDirty_ = 0;

    // Console state.
    ConsoleWindows windows_;
    int32_t consoleMode_ = kModeGame;
    int32_t messageWindow_ = 0;
    int32_t journalScroll_ = 0;
    Atom selectedQuest_;
    DbObject* databaseFocus_ = nullptr;
    Atom familyFilter_;
    Atom kindFilter_;
    Atom idFilter_;
    RecordArray databaseList_;
    int32_t listScroll_ = 0;
    int32_t viewScroll_ = 0;
    bool editorReady_ = true;
};

// Registers DbInterface::Create as the record factory's creator of the kind
// "interface". Done when the library loads; calling it again is harmless.
void RegisterInterfaceRecordFactory();

// ---- the HUD panels' and the script host's services of the interface
// The go-to position of the player's interface when the world object is a
// player's with an interface record; (0, 0, 0) otherwise. The script value
// "FOCUS" reads it.
Vec3 GetPlayerFocusPosition(WorldProxy* object);
// Installs GetPlayerFocusPosition as the script host's focus query, and the
// interface record's own functions as what the player record and the dialogs
// ask of it (PlayerInterfaceLinks).
void InstallInterfaceServices();
