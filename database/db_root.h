#pragma once
// The record root classes. Every object of the game database derives from
// DbRoot: it is named by its id (the atom of its definition) and its instance
// number, and it describes itself through virtual operations: its kind and
// family names and its fields, enumerated by index (field reflection, declared
// per class through the schema tables of database/db_schema.h). Classes are
// told apart only through these operations; nothing asks for run-time type
// information.
//
// DbObject is the root of every record that takes part in the game: it adds
// the record's own variables, its link to the running world (its proxy) and
// the operations shared by every record. The generation templates derive from
// DbRoot directly.

#include <cstdint>
#include <memory>

#include "database/object_handle.h"
#include "database/record_services.h"
#include "database/record_set.h"
#include "database/typed_value.h"
#include "database/var_block.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"

class Archive;
class DbObject;
class RecordSchema;
class ScriptRoutineThread;
struct RoutineEntry;

class DbRoot {
public:
    // Records come from the array pool: a world makes and drops them by the ten
    // thousand.
    POOL_ALLOCATED_OBJECT()

    DbRoot() = default;
    DbRoot(const DbRoot&) = delete;
    DbRoot& operator=(const DbRoot&) = delete;

    // The virtual operations shared by every database object, in their order.
    virtual ~DbRoot();
    // Kind and family names; -1 at the root.
    virtual Atom GetKind() const;
    virtual Atom GetFamily() const;
    // Saving skips transient records; no class is.
    virtual bool IsTransient() const;
    // Flag A (generated), flag B and the dead flag. No class answers the dead
    // flag otherwise: final and inline, since every find of a record asks it.
    virtual bool IsGenerated() const;
    virtual bool GetFlagB() const;
    virtual bool IsDead() const final { return dead_ != 0; }
    // Marks the record for re-evaluation; false and nothing at the root.
    virtual bool Invalidate();
    // Called after the record is created, generated or loaded.
    virtual void OnCreated();
    // The going record is removed from the dependents and from every REFERENCE
    // and REFERENCES field of this record.
    virtual void ForgetRecord(DbObject* record);
    // ForgetRecord of every record of the set, in one walk over the fields
    // (the destroy queue's flush tells every live record about all the
    // records going together). A class that forgets more than its fields
    // overrides both.
    virtual void ForgetRecords(const RecordSet& going);
    // The size in bytes of the object.
    virtual int32_t BaseSize() const;
    // The record body in an archive record: int32 flags (bit 0 flag A, bit 1
    // flag B), then one nested record per saved field {name, 0, kind} holding
    // the value. Saved are state fields, and definition fields too when `full`
    // or flag A is set. Loading matches fields by name and kind; it answers
    // false (fields read so far stay, OnCreated is not run) at a value that
    // does not read, a field record that does not close, or a damaged field
    // record that leaves part of the body unread.
    virtual bool Load(Archive& archive, bool full);
    // Load without its reset (DbResetForLoad) first: for a caller that has
    // just reset the record itself (DbLoadObjects), whose second reset would
    // find nothing left to clear.
    bool LoadAfterReset(Archive& archive, bool full);
    virtual bool Save(Archive& archive, bool full);
    // Copies the selected fields of a record of the same class, by index.
    virtual void CopyFields(DbRoot& other, bool definitionFields, bool stateFields);
    // Copies the selected fields by name, where the other has a field of that
    // name and the same kind.
    virtual void CopyFieldsByName(DbRoot& other, bool definitionFields, bool stateFields);
    // Clears run-time state; nothing at the root.
    virtual void Reset();
    // Queues the record itself for destruction.
    virtual void Destroy();
    // Field reflection: the count (base classes included), field i as a view
    // into this record, its name and whether it is a definition field. Any
    // index outside 0..count-1 answers {INVALID, null}, -1 and false.
    virtual int32_t GetFieldCount() const;
    virtual TypedValue GetField(int32_t index);
    virtual Atom GetFieldName(int32_t index) const;
    virtual bool IsDefinitionField(int32_t index) const;
    // The class's field schema, which the four operations above answer from
    // (the root's empty one at the root): saving walks it directly.
    virtual const RecordSchema& FieldSchema() const;

    // The root's empty field schema, which every class's schema continues
    // (database/db_schema.h).
    static const RecordSchema& Schema();

    // Identity and flags.
    Atom Id() const { return id_; }
    void SetId(Atom id) { id_ = id; }
    int32_t Number() const { return number_; }
    void SetNumber(int32_t number) { number_ = number; }
    void SetGenerated(bool on) { generated_ = on ? 1 : 0; }
    void SetFlagB(bool on) { flagB_ = on ? 1 : 0; }
    void SetDead(bool on) { dead_ = on ? 1 : 0; }
    // Set while a running load has put off building the record's world object
    // (DbDeferProxy) and has not built it yet.
    bool IsProxyDeferred() const { return proxyDeferred_ != 0; }
    void SetProxyDeferred(bool on) { proxyDeferred_ = on ? 1 : 0; }
    // Set once a load has read the record's body: the resets of the records
    // that load reads after this one leave it alone (DbLoadObjects).
    bool IsBodyLoaded() const { return bodyLoaded_ != 0; }
    void SetBodyLoaded(bool on) { bodyLoaded_ = on ? 1 : 0; }
    // Set once a reference to the record has been read from an archive: a
    // saved body names it, so a load keeps it even when the save holds no
    // body of its own (DbLoadObjects).
    bool IsNamedInArchive() const { return namedInArchive_ != 0; }
    void SetNamedInArchive(bool on) { namedInArchive_ = on ? 1 : 0; }

    // Records invalidated together with this one.
    RecordArray& Dependents() { return dependents_; }
    const RecordArray& Dependents() const { return dependents_; }
    // Removes the first occurrence of the record from the dependents.
    void RemoveDependent(DbObject* record);

    // Sets every INTEGER field to 0 and every FLOAT field to 0.0 through the
    // reflection (what every creator does right after construction).
    void ZeroNumberFields();

private:
    Atom id_ = Atom::kNone;
    int32_t number_ = 0;
    RecordArray dependents_;
    uint8_t generated_ = 0;
    uint8_t flagB_ = 0;
    uint8_t dead_ = 0;
    uint8_t proxyDeferred_ = 0;
    uint8_t bodyLoaded_ = 0;
    uint8_t namedInArchive_ = 0;
};

// A script method of a record: (calling routine thread, record, argument views)
// -> false to end the calling thread.
using ScriptMethod = bool (*)(ScriptRoutineThread* thread, DbObject* record,
                              const TypedValueArray& arguments);

class DbObject : public DbRoot {
public:
    // Defined where the routine entry is complete.
    DbObject();
    ~DbObject() override;

    // "object".
    Atom GetFamily() const override;
    // Calls OnInstantiated.
    void OnCreated() override;
    // Memory estimate: the size of a DbObject + the routine table's storage +
    // the variables' estimate (the same base for every record class).
    int32_t BaseSize() const override;

    // Operations added by every record, in their order.
    // "run", "end", "wait"; a do-nothing method answering false for "destroy",
    // "isType", "isName", "isInterface", "is"; null for any other name.
    virtual ScriptMethod FindScriptMethod(Atom name);
    // The proxy's routine lists; none without a proxy.
    virtual int32_t GetRoutineListCount();
    virtual RoutineCallList* GetRoutineList(int32_t index);
    virtual Atom GetRoutineListName(int32_t index);
    // Calendar and frame hooks; nothing at the root.
    virtual void OnClockTick();
    virtual void OnPartOfDay();
    virtual void OnNewDay();
    virtual void OnFrame();
    virtual void Use(DbObject* target);
    // A record pointer that no class answers with anything but null.
    virtual DbObject* GetReservedRecord();
    // Text-table keys: a description key (-1 at the root) and the name key
    // (the record's id at the root).
    virtual Atom GetDescriptionKey(int32_t index);
    virtual Atom GetNameKey();
    // The name key's text from the text table; "" when it has none.
    virtual SharedString GetDisplayName();
    // Called by OnCreated; nothing at the root.
    virtual void OnInstantiated();
    // Gives the record a new world object in place of the one it has, built
    // from its fields as they are (the after-creation step of the classes
    // that have one, which runs it through DbDeferProxy); nothing at the root.
    virtual void RebuildProxy();
    // Script query: "ICON" answers the ATOM -1, or with a proxy its "icon"
    // value; anything else {INVALID, null}. The answer points at a shared cell
    // that the next query overwrites.
    virtual TypedValue ScriptQuery(Atom name, TypedValueArray arguments, DbObject* context);
    // True when the kind, else the id, else the family is in the list.
    virtual bool MatchesAnyKind(const AtomArray& kinds);

    // The record's own variables ("vars_this").
    VarBlock& Variables() { return variables_; }

    // The magic effects the game rules keep for the record while it lives (an
    // item's, a spell's or a location's effect list, a character's delivery
    // and active lists): built from the record's fields or by play, never
    // saved. Their type belongs to the rules; the record only owns them, so
    // they go with it.
    std::shared_ptr<void> runTimeMagic;

    // The record's world proxy; null while the record is not in the world.
    RecordProxy* GetProxy() const { return proxy_; }
    // Gives the record its proxy (owned); an old proxy is released first.
    void SetProxy(RecordProxy* proxy);
    ObjectPtr GetPtr() { return ObjectPtr(this); }
    // A shared copy of the dependents list.
    RecordArray GetDependents() const { return Dependents(); }

    // Forwarders to the proxy; without one each does nothing and answers
    // false, -1 or 0.
    void ReleaseProxy();
    void UnlinkRecord(DbObject* record);
    void UpdateProxy(int32_t phase);
    void ShowProxy(bool shown);
    bool IsProxyHidden();
    bool FireEvent(Atom event, Atom param);
    bool FireEventWith(Atom event, Atom param, DbObject* record);
    bool RunProxyCommand(Atom word, Atom subWord, TypedValueArray arguments);
    bool RunProxyCommandAtom(Atom word, Atom subWord, Atom value);
    void LeaveSpot();
    void TakeFreeSpot(Atom group, Atom name);
    void TakeSpot(Atom group, Atom name, int32_t index);
    bool GetVarFloat(Atom name, float& out);
    bool GetVarInt(Atom name, int32_t& out);
    bool GetVarAtom(Atom name, Atom& out);
    void SetVarAtom(Atom name, Atom value);
    void SetVarRecordName(Atom name, DbObject* record);
    Atom GetVarAtomOrIcon(Atom name);

    // A routine thread for the record's routine of this key; null when none.
    ScriptRoutineThread* MakeRoutineThread(Atom key);

    // The record script methods that FindScriptMethod hands out.
    static bool ScriptRun(ScriptRoutineThread* thread, DbObject* record,
                          const TypedValueArray& arguments);
    static bool ScriptEnd(ScriptRoutineThread* thread, DbObject* record,
                          const TypedValueArray& arguments);
    static bool ScriptWait(ScriptRoutineThread* thread, DbObject* record,
                           const TypedValueArray& arguments);
    static bool ScriptNothing(ScriptRoutineThread* thread, DbObject* record,
                              const TypedValueArray& arguments);

    // The record's routines (database/routine_entry.h); the empty handle when it has none.
    SharedArray<RoutineEntry, 8>& Routines() { return routines_; }
    const SharedArray<RoutineEntry, 8>& Routines() const { return routines_; }

private:
    SharedArray<RoutineEntry, 8> routines_;
    VarBlock variables_;
    RecordProxy* proxy_ = nullptr;
};

// The process-wide answer cells of script queries: an answered view points at
// the cell of its kind until the next query overwrites it.
struct ScriptAnswerCells {
    int32_t integer = 0;
    float real = 0.0f;
    Atom atom;
};
ScriptAnswerCells& GetScriptAnswerCells();

// Takes every element that is in the set out of the list (in the list's own
// block, as RemoveRange does), keeping the order of the others.
void RemoveRecordsIn(RecordArray& list, const RecordSet& going);

// Kind tests on a record pointer: each compares the record's family or kind
// with a fixed text; a null record answers false (null for the As forms, which
// answer the record itself on a match).

bool IsCharacter(ObjectPtr record);
bool IsItem(ObjectPtr record);
bool IsTrigger(ObjectPtr record);
bool IsDialog(ObjectPtr record);
bool IsQuest(ObjectPtr record);
bool IsSkill(ObjectPtr record);
bool IsSpell(ObjectPtr record);
DbObject* AsStrike(ObjectPtr record);
bool IsInteraction(ObjectPtr record);
bool IsWeapon(ObjectPtr record);
bool IsGem(ObjectPtr record);
bool IsFocus(ObjectPtr record);
bool IsPotion(ObjectPtr record);
bool IsClothing(ObjectPtr record);
bool IsReagent(ObjectPtr record);
bool IsArrow(ObjectPtr record);
bool IsNote(ObjectPtr record);
bool IsUtility(ObjectPtr record);
bool IsTrinket(ObjectPtr record);
bool IsQuestLog(ObjectPtr record);
DbObject* AsShop(ObjectPtr record);
