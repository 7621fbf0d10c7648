#pragma once
// Brushes and brush triggers.
//
// A brush (ABrush) ties a piece of world geometry, an engine object that the world
// already owns, to its scene node: the brush proxy makes it through the class
// registry as ("ABrush", "BrushPlugin") and hands it the engine object's handle as
// the property "proxyhandle". It shows and hides the engine object, makes it solid or
// not, colours it and keeps it where its node is. A brush without a handle skips
// every engine call.
//
// A brush trigger (ABrushTrigger, "ABrushTrigger"/"BrushPlugin") posts its message
// to its target nodes when something enters it (OnEnter) and runs a compiled script
// command: "onenterscript" holds "file:command", the command optionally followed by
// '~' (unique) and further text.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "foundation/wstring.h"
#include "platform/engine/api/engine_types.h"
#include "scene/trigger.h"
#include "shell/wnode_object.h"

class WNode;

class ABrush : public WNodeObject {
public:
    // Engine flags (set 0).
    static constexpr uint32_t kFlagVisible = 0x1;
    static constexpr uint32_t kFlagsOnRead = 0x210100;
    static constexpr uint32_t kFlagSolid = 0x2000;
    static constexpr uint32_t kFlagRayHit = 0x1000;
    // The field index of the handle, the same for every brush (-1 until one is made).
    static int HandleFieldIndex;

    // Registers the handle (kind 9).
    ABrush();
    // Leaves the collider manager's brush map, then removes the engine object through
    // the engine.
    ~ABrush() override;

    int Save(WFileBase& file) override;
    int Load(WFileBase& file) override;
    // On the server: the handle from "proxyhandle", the engine flags 0x210100 set, the
    // node moved to the engine object's position; registers for replication and
    // becomes valid; joins the collider manager's brush map. 0.
    int Initialize() override;
    // Joins the collider manager's brush map (held once however often it joins).
    void Start() override;
    int GetTypeCode() const override;
    // With the game running: the engine object takes the node's world matrix.
    void OnNodeMoved(int kind) override;
    // Engine flag 0x1 set or cleared.
    void OnShow() override;
    void OnHide() override;

    virtual EngineHandle GetEngineObject() const { return handle_; }
    virtual void SetColor(float r, float g, float b, float a);
    // (0, 0, 0, 1) without a handle.
    virtual void GetColor(float* r, float* g, float* b, float* a) const;
    // Bit 0 of the node object's state word (its second id).
    virtual bool IsSolid() const;
    // Sets or clears state bit 0, then engine flag 0x2000 and, in a second
    // read-modify-write, 0x1000.
    virtual void SetSolid(bool on);

protected:
    // Reads flag set 0, sets or clears the bits, writes it back (mask 0xFFFFFFFF).
    void ChangeEngineFlags(uint32_t bits, bool on);

private:
    // Lists the brush's engine object with the collider manager, so that a segment
    // that hits it names the brush's node.
    void JoinColliders();

    EngineHandle handle_ = 0;
};

class ABrushTrigger : public ABrush {
public:
    // Registers msgname, msgtype, target, triggerid and onenterscript.
    ABrushTrigger();
    ~ABrushTrigger() override = default;

    // The brush's reading, then on the server "msgname", "msgtype", "target",
    // "triggerid" and "onenterscript", each when present.
    int Initialize() override;
    // Resolves ids and targets and splits onenterscript into file, command and unique.
    void Start() override;

    virtual void SetTriggerIds(const char* text);
    virtual void SetTargets(const char* text);
    // Posts the message to every target (delivered by the target's name and sent to
    // the client as a node message), then runs the script command: by file when the
    // file part starts with an ASCII character, else among the loaded programs. 1.
    virtual int OnEnter(WNodeObject* object);

    const Symbol& MsgName() const { return msgName_; }
    const Symbol& MsgType() const { return msgType_; }
    const WString& TargetText() const { return target_; }
    const DynArray<WNode*>& Targets() const { return targets_; }
    const SortedSet<int32_t>& TriggerIds() const { return ids_; }
    const WString& TriggerIdText() const { return triggerIdText_; }
    // The file part once started.
    const WString& ScriptFile() const { return onEnterScript_; }
    const WString& ScriptCommand() const { return command_; }
    int32_t Unique() const { return unique_; }

private:
    Symbol msgName_{"onenter"};
    Symbol msgType_{"trigger"};
    WString target_;
    DynArray<WNode*> targets_;
    SortedSet<int32_t> ids_;
    WString triggerIdText_;
    WString onEnterScript_;
    WString command_;
    int32_t unique_ = 0;
};
