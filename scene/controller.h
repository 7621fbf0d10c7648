#pragma once
// Motion controllers: small objects that drive something over time (an animation
// with root motion, a pause, or a group of controllers run one after the other or
// all at once). Controllers form trees: a group owns its children. The controller
// manager (WControllerMng, the global TheControllerMng of scene_classes.h) makes
// them, keeps every controller (children included) in one list and advances the
// root controllers once per frame.
//
// Ownership: a controller belongs to its parent when it has one; otherwise it lives
// only while a holder keeps it (a model instance holds one controller). The manager
// destroys, at the end of its step, a root controller that no holder keeps.
//
// Holders: a holder keeps its controller in a pointer slot and hands that slot to
// the controller with SetHolder(&slot), which marks the controller attached; it lets
// go with SetHolder(nullptr). A controller destroyed while held (by its group, or by
// a sequence that finishes it) clears the holder's slot first, so no holder keeps a
// dangling pointer. A holder that goes away must let go of its controller first.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"

class WControllerMng;
class WModelInstance;

// Controller kinds (GetKind).
inline constexpr int32_t kControllerAniMov = 1;
inline constexpr int32_t kControllerSequence = 2;
inline constexpr int32_t kControllerParallel = 3;
inline constexpr int32_t kControllerTimer = 4;

class WController {
public:
    WController() = default;
    WController(const WController&) = delete;
    WController& operator=(const WController&) = delete;

    // Takes the child from its present group first (keeping that group's order),
    // then appends it to this one's children. Nothing for null, for this controller
    // or for one of its ancestors.
    virtual void AddChild(WController* child);
    // Takes the child off the children, keeping the order of the others; nothing when
    // it is not a child of this one.
    virtual void RemoveChild(WController* child);
    // Clears the holder's slot, leaves the parent, destroys every child (in order),
    // and leaves the manager's list (nothing of that once the manager is gone).
    virtual ~WController();
    virtual int32_t GetKind() const = 0;
    // Ends the looping of what the controller plays; nothing here.
    virtual void ClearLoop();
    // A further operation that does nothing for every kind built here.
    virtual void ExtraOperation();
    // The four commands a holder forwards; nothing here.
    virtual void Start();
    virtual void Pause();
    virtual void Resume();
    virtual void Reset(int32_t value);
    // The controller's name ("" when it has none).
    virtual const char* GetName() const;
    // 1 while the controller runs; 0 here.
    virtual int32_t IsRunning() const;
    // Advances the controller by the frame time in seconds; nothing here.
    virtual void Update(float frameTime);
    // The animation tracker id (255 for the animated-movement kind, which sets it;
    // 0 for the others, which do not use it).
    virtual int32_t GetTracker() const { return tracker_; }

    // A null name leaves the name as it is.
    void SetName(const char* name);
    const Symbol& Name() const { return name_; }
    WController* Parent() const { return parent_; }
    int GetChildCount() const { return children_.Count(); }
    WController* GetChild(int index) const;

    // Attaches the controller to the holder's slot (slot null: detaches it). The
    // controller does not write the slot here; its destruction nulls it when the
    // slot still points at the controller.
    void SetHolder(WController** slot);
    WController** Holder() const { return holder_; }
    // 1 while a holder keeps the controller.
    int32_t IsAttached() const { return attached_; }

protected:
    void SetTracker(int32_t tracker) { tracker_ = tracker; }

private:
    friend class WControllerMng;

    int32_t attached_ = 0;
    int32_t tracker_ = 0;
    Symbol name_;
    WController* parent_ = nullptr;
    DynArray<WController*> children_;
    WController** holder_ = nullptr;
    // The manager whose list holds the controller and its position there; null and -1
    // while unlisted or once the manager is gone.
    WControllerMng* manager_ = nullptr;
    int listIndex_ = -1;
};

// Runs its children one after the other: the first child runs until it stops, is
// then destroyed and the next one starts.
class WSequenceController : public WController {
public:
    int32_t GetKind() const override { return kControllerSequence; }
    // Forwarded to the first child.
    void ClearLoop() override;
    // Starts the first child; running = whether it runs (0 without children).
    void Start() override;
    void Pause() override;
    void Resume() override;
    void Reset(int32_t value) override;
    // The first child's name; its own without children.
    const char* GetName() const override;
    int32_t IsRunning() const override { return running_; }
    // Updates the first child; a child that no longer runs is destroyed and the
    // sequence starts again (with the next child, or stops without one).
    void Update(float frameTime) override;

private:
    int32_t running_ = 0;
};

// Runs its children all at once; it runs while any of them runs.
class WParallelController : public WController {
public:
    int32_t GetKind() const override { return kControllerParallel; }
    // Forwarded to every child in order.
    void ClearLoop() override;
    void Start() override;
    void Pause() override;
    void Resume() override;
    void Reset(int32_t value) override;
    int32_t IsRunning() const override { return running_; }
    // Updates every child in order; running = whether any of them runs.
    void Update(float frameTime) override;

private:
    // The logical or of the children's IsRunning (0 without children).
    int32_t AnyChildRunning() const;

    int32_t running_ = 0;
};

// A pause: runs while time remains; the time counts down only while active.
class WTimerController : public WController {
public:
    int32_t GetKind() const override { return kControllerTimer; }
    void Start() override { active_ = 1; }
    void Pause() override { active_ = 0; }
    void Resume() override { active_ = 1; }
    int32_t IsRunning() const override { return remaining_ > 0.0f ? 1 : 0; }
    // While active and time remains, remaining -= frame time (it may end below 0).
    void Update(float frameTime) override;
    virtual void SetDuration(float seconds) { remaining_ = seconds; }

    float Remaining() const { return remaining_; }
    int32_t IsActive() const { return active_; }

private:
    float remaining_ = 0.0f;
    int32_t active_ = 0;
};

// The manager: the list of every controller it made (last-into-slot removal).
// Its destruction frees the list but destroys no controller; the survivors stay
// with their holders, are no longer updated, and their destruction later skips the
// list removal.
class WControllerMng {
public:
    // Makes the animated-movement controller bound to the model instance; filled by
    // the code that builds that kind (null until then: CreateAnimov answers null).
    using AniMovMaker = WController* (*)(WModelInstance* instance);
    static void SetAniMovMaker(AniMovMaker maker);
    static AniMovMaker GetAniMovMaker();

    WControllerMng() = default;
    virtual ~WControllerMng();
    WControllerMng(const WControllerMng&) = delete;
    WControllerMng& operator=(const WControllerMng&) = delete;

    // One pass over the list: each root is updated, then destroyed when no holder
    // keeps it. A controller that leaves the list is replaced at its position by the
    // last entry; an entry moved to the visited part waits for the next pass.
    virtual void UpdateAll(float frameTime);
    // Kinds 0 and 1: the animated-movement controller of the model instance; other
    // kinds (or no maker yet) null. The name (may be null) is set and the controller
    // listed.
    virtual WController* CreateAnimov(int32_t kind, WModelInstance* instance, const char* name);
    // Kinds 2 sequence, 3 parallel, 4 timer; other kinds null and nothing listed.
    virtual WController* Create(int32_t kind, const char* name);

    int GetCount() const { return list_.Count(); }
    WController* GetAt(int index) const;
    // The controller's position in the list; -1 when this manager does not list it.
    int IndexOf(const WController* controller) const;

private:
    friend class WController;

    void Append(WController* controller);
    // Takes the controller off the list: the last entry moves into its place.
    void Remove(WController* controller);

    DynArray<WController*> list_;
};
