/*
 * Binds an existing engine object to a scene node through its handle and builds a trigger on top
 * of that. Initialize takes the handle and lines the node up with the engine object; afterwards
 * OnNodeMoved carries the transform the other way, from node to engine object. Visibility,
 * solidity and the first flags all pass through ChangeEngineFlags. The trigger gathers its texts
 * in Initialize, turns them into ids, targets and a script command in Start, and uses the results
 * in OnEnter, which without Start has no command to run.
 */
#include "scene/brush.h"

#include "scene/scene_classes.h"
#include "scene/script_mng.h"
#include "shell/distribution_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/field_watch.h"
#include "shell/game_info.h"
#include "shell/message_plugins.h"
#include "shell/wmessage.h"
#include "shell/wnode.h"
#include "shell/wnode_mng.h"

namespace {

bool GameMode() {
    return GlobalGameInfo().IsServer();
}

// Replaces the text with the property's string when the property is there.
void ReadString(const WObject& object, const char* name, WString* out) {
    if (const PropertyValue* value = object.FindProperty(name)) *out = value->GetString("");
}

// An absent property leaves the symbol alone, so msgName_ and msgType_ keep their defaults
// "onenter" and "trigger".
void ReadSymbol(const WObject& object, const char* name, Symbol* out) {
    if (const PropertyValue* value = object.FindProperty(name)) *out = Symbol(value->GetString(""));
}

}  // namespace

// ---- ABrush ----

int ABrush::HandleFieldIndex = -1;

ABrush::ABrush() {
    HandleFieldIndex = RegisterField(kFieldHandle, &handle_, kDefaultRate);
}

ABrush::~ABrush() {
    // Both removals are keyed by handle_, so it is cleared last, and the collider map lets go of
    // the handle before the engine object behind it is removed.
    if (TheColliderMng != nullptr && handle_ != 0) TheColliderMng->RemoveBrush(handle_);
    if (handle_ != 0 && FrameworkServer != nullptr) FrameworkServer->RemoveObject(handle_);
    handle_ = 0;
}

int ABrush::Save(WFileBase& file) {
    (void)file;
    return 0;
}

int ABrush::Load(WFileBase& file) {
    (void)file;
    return 0;
}

int ABrush::Initialize() {
    if (!GameMode()) return 0;
    if (const PropertyValue* handle = FindProperty("proxyhandle"))
        handle_ = static_cast<EngineHandle>(handle->GetInt(0));
    if (handle_ != 0) {
        ChangeEngineFlags(kFlagsOnRead, true);
        EngineVector position;
        // The node takes over the position alone, and only when the engine answers it; after a
        // failed call the node stays where it was.
        if (FrameworkServer != nullptr && Node() != nullptr &&
            FrameworkServer->GetObjectPos(handle_, &position) == kEngineOk) {
            Node()->SetPosition(Vec4(position.x, position.y, position.z, 1.0f), nullptr);
        }
    }
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    JoinColliders();
    SetValid(true);
    return 0;
}

void ABrush::Start() {
    WNodeObject::Start();
    // Joins again because Initialize returns before its own join when this side is not the server;
    // a handle that has arrived through the registered field by now is listed here.
    JoinColliders();
}

void ABrush::JoinColliders() {
    if (TheColliderMng != nullptr && handle_ != 0) TheColliderMng->AddBrush(this, handle_);
}

int ABrush::GetTypeCode() const {
    return kTypeBrush;
}

void ABrush::OnNodeMoved(int kind) {
    (void)kind;
    if (!GameMode() || handle_ == 0) return;
    if (const WNode* node = dynamic_cast<const WNode*>(Node()))
        SetEngineObjectTransform(handle_, node->WorldMatrix());
}

void ABrush::OnShow() {
    ChangeEngineFlags(kFlagVisible, true);
}

void ABrush::OnHide() {
    ChangeEngineFlags(kFlagVisible, false);
}

void ABrush::SetColor(float r, float g, float b, float a) {
    if (handle_ == 0 || FrameworkServer == nullptr) return;
    FrameworkServer->SetObjectColor(handle_, r, g, b, a);
}

void ABrush::GetColor(float* r, float* g, float* b, float* a) const {
    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // A failed call may have written some of the components, so all four go back to opaque black
    // before they are handed out.
    if (handle_ != 0 && FrameworkServer != nullptr &&
        FrameworkServer->GetObjectColor(handle_, &color[0], &color[1], &color[2], &color[3]) !=
            kEngineOk) {
        color[0] = color[1] = color[2] = 0.0f;
        color[3] = 1.0f;
    }
    if (r != nullptr) *r = color[0];
    if (g != nullptr) *g = color[1];
    if (b != nullptr) *b = color[2];
    if (a != nullptr) *a = color[3];
}

bool ABrush::IsSolid() const {
    return (SecondId() & 1) != 0;
}

// Without a handle the state bit is left alone too, so IsSolid keeps its earlier answer. Only bit
// 0 changes: a second id of 6 becomes 7 when switched on and 6 again when switched off.
void ABrush::SetSolid(bool on) {
    if (handle_ == 0) return;
    SetSecondId(on ? (SecondId() | 1) : (SecondId() & ~1));
    ChangeEngineFlags(kFlagSolid, on);
    ChangeEngineFlags(kFlagRayHit, on);
}

void ABrush::ChangeEngineFlags(uint32_t bits, bool on) {
    if (handle_ == 0 || EngineCommon == nullptr) return;
    uint32_t flags = 0;
    // Gives up when the flags cannot be read: the write below covers all 32 bits, so going on from
    // 0 would wipe every other flag. For example, 0x210101 with bit 0x1 switched off is written
    // back as 0x210100.
    if (EngineCommon->GetObjectFlags(handle_, 0, &flags) != kEngineOk) return;
    flags = on ? (flags | bits) : (flags & ~bits);
    EngineCommon->SetObjectFlags(handle_, 0, flags, 0xFFFFFFFFu);
}

// ---- ABrushTrigger ----

ABrushTrigger::ABrushTrigger() {
    RegisterField(kFieldSymbol, &msgName_, kDefaultRate);
    RegisterField(kFieldSymbol, &msgType_, kDefaultRate);
    RegisterField(kFieldString, &target_, kDefaultRate);
    RegisterField(kFieldString, &triggerIdText_, kDefaultRate);
    RegisterField(kFieldString, &onEnterScript_, kDefaultRate);
}

int ABrushTrigger::Initialize() {
    ABrush::Initialize();
    // The base answers 0 on the server and elsewhere alike, so its result cannot stand in for this
    // check.
    if (!GameMode()) return 0;
    ReadSymbol(*this, "msgname", &msgName_);
    ReadSymbol(*this, "msgtype", &msgType_);
    ReadString(*this, "target", &target_);
    ReadString(*this, "triggerid", &triggerIdText_);
    ReadString(*this, "onenterscript", &onEnterScript_);
    return 0;
}

void ABrushTrigger::Start() {
    ABrush::Start();
    SetTriggerIds(triggerIdText_.Text());
    SetTargets(target_.Text());
    // Splits the text at the colon: "doors:open~x" gives the file "doors", the command "open" and
    // unique_ 1. Without a colon no command is set, so OnEnter runs no script.
    if (onEnterScript_.IsEmpty()) return;
    const int colon = onEnterScript_.FindChar(':');
    if (colon < 0) return;
    // The command is copied out before the next line cuts it off the file part.
    command_.AssignMid(onEnterScript_, colon + 1);
    onEnterScript_.Delete(colon);
    const int tilde = command_.FindChar('~');
    if (tilde >= 0) {
        command_.Delete(tilde);
        unique_ = 1;
    }
}

void ABrushTrigger::SetTriggerIds(const char* text) {
    ParseTriggerIds(text, ids_);
}

void ABrushTrigger::SetTargets(const char* text) {
    ResolveTargetNodes(text, targets_);
}

int ABrushTrigger::OnEnter(WNodeObject* object) {
    (void)object;
    for (int i = 0; i < targets_.Count() && TheMessageMng != nullptr; ++i) {
        const Symbol name = targets_[i]->Name();
        // Each target gets a message of its own; when none can be made, that target is skipped and
        // the loop goes on.
        WMessage* message =
            TheMessageMng->Post(msgName_.Text(), msgType_.Text(), "WTriggerMessage", 0);
        if (message == nullptr) continue;
        if (TheNodeMng != nullptr) TheNodeMng->DeliverMessageByName(name, message);
        if (TheNetMessageSim != nullptr) TheNetMessageSim->SendNodeMessage(name, *message, 0);
    }
    // Either part is enough: "doors:~" leaves an empty command but sets unique_, and still runs.
    if (!command_.IsEmpty() || unique_ != 0) {
        const unsigned char first = static_cast<unsigned char>(onEnterScript_.Text()[0]);
        // An empty file part reads as 0 and, like a first byte above 127, goes to the loaded
        // programs; unique_ is passed on only there.
        if (first >= 1 && first <= 127) {
            SScriptMng::Instance().Run(onEnterScript_.Text(), command_.Text());
        } else {
            SScriptMng::Instance().RunLoaded(command_.Text(), unique_);
        }
    }
    return 1;
}
