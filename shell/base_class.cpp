/*
 * Fills the engine's create record of an object from the properties placed in the world.
 * OnEngineMessage catches the create message, supplies a default object type and, for two of the
 * message's values, has ReadPlacedProperties ask the server for each property by name, the skins
 * last. A property the server does not answer leaves its part of the record as it was.
 */
#include <cstdio>

#include "shell/engine_classes.h"
#include "shell/engine_interfaces.h"

namespace {

// Boolean properties that set or clear one flag bit, read in this order.
struct FlagProperty {
    const char* name;
    uint32_t bit;
};

// Order matters for the two spellings that share bit 0x8: when both are present, RotatableSprite
// is read later and decides.
constexpr FlagProperty kFlagProperties[] = {
    {"Visible", 0x1},  {"Shadow", 0x2},      {"RotateableSprite", 0x8}, {"RotatableSprite", 0x8},
    {"Solid", 0x2000}, {"Gravity", 0x20000}, {"TouchNotify", 0x10000},  {"Rayhit", 0x1000},
};

void ReadSkins(ILTServer* server, EngineCreateRecord* record) {
    GenericProp prop;
    if (EngineCommon != nullptr && server->GetPropGeneric("Skin", &prop) == kEngineOk) {
        // One skin name per statement: the statement's first token.
        TokenStatement statement;
        statement.next = prop.string;
        int filled = 0;
        // Only statements with a token take a slot, so empty ones leave no gap between the names.
        while (filled < EngineCreateRecord::kSkinCount &&
               EngineCommon->ParseStatement(&statement) == kEngineOk) {
            if (statement.count > 0) {
                CopyBounded(record->skinNames[filled], EngineCreateRecord::kNameSize,
                            statement.tokens[0]);
                ++filled;
            }
        }
    }
    // Numbered properties come after the list and override it: if Skin gives two names and Skin1
    // is present too, Skin1 replaces the second.
    for (int i = 0; i < EngineCreateRecord::kSkinCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "Skin%d", i);
        if (server->GetPropGeneric(name, &prop) == kEngineOk) {
            CopyBounded(record->skinNames[i], EngineCreateRecord::kNameSize, prop.string);
        }
    }
}

}  // namespace

void BaseClass::ReadPlacedProperties(EngineCreateRecord* record) {
    ILTServer* server = EngineServer;
    if (server == nullptr) return;
    GenericProp prop;
    if (server->GetPropGeneric("Name", &prop) == kEngineOk) {
        CopyBounded(record->name, EngineCreateRecord::kNameSize, prop.string);
    }
    if (server->GetPropGeneric("Pos", &prop) == kEngineOk) record->position = prop.vector;
    if (server->GetPropGeneric("Rotation", &prop) == kEngineOk) record->rotation = prop.rotation;
    if (server->GetPropGeneric("Flags", &prop) == kEngineOk) {
        record->flags = static_cast<uint32_t>(prop.longValue);
    }
    // Applied on top of the whole Flags value, so a boolean that is present wins over its bit
    // there: Flags 0x3 with Visible false leaves 0x2.
    for (const FlagProperty& flag : kFlagProperties) {
        if (server->GetPropGeneric(flag.name, &prop) != kEngineOk) continue;
        if (prop.boolValue) {
            record->flags |= flag.bit;
        } else {
            record->flags &= ~flag.bit;
        }
    }
    if (server->GetPropGeneric("Filename", &prop) == kEngineOk) {
        CopyBounded(record->filename, EngineCreateRecord::kNameSize, prop.string);
    }
    if (server->GetPropGeneric("RenderGroup", &prop) == kEngineOk) {
        record->renderGroup = static_cast<uint8_t>(prop.longValue & 0xff);
    }
    ReadSkins(server, record);
}

uint32_t BaseClass::OnEngineMessage(uint32_t id, void* data, float value) {
    if (id == kEngineMsgCreate && data != nullptr) {
        auto* record = static_cast<EngineCreateRecord*>(data);
        // A type already chosen in the record is kept; only 0 is filled in.
        if (record->objectType == 0) record->objectType = objectType_;
        if (value == 1.0f || value == 2.0f) ReadPlacedProperties(record);
    }
    EngineClassRoot::OnEngineMessage(id, data, value);
    return 1;
}
