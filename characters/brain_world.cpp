#include "characters/brain_world.h"

#include <new>

#include "database/db_character.h"
#include "world/character_proxy.h"
#include "world/pipe_player.h"

namespace {

// The character's world object as a body; null without one.
world::CharacterLevel* BodyOf(DbCharacter& character) {
    return CharacterBodyOf(character.GetProxy());
}

}  // namespace

// Never destroyed: the database's tables, made before it, are destroyed after
// it at exit, and the brains of the records they still hold let go of their
// nodes through it.
BrainWorld& BrainWorld::Game() {
    static BrainWorld* const game = new BrainWorld();
    return *game;
}

bool BrainWorld::HasActionQueue(DbCharacter& character) {
    return BodyOf(character) != nullptr;
}

PipeAction* BrainWorld::MakeAction(const PipeActionSettings& settings) {
    auto* node = new (std::nothrow) PipeAction();
    if (!node) return nullptr;
    node->action = settings.action;
    node->branch = settings.branch;
    node->speed = settings.speed;
    node->clipStartChoice = settings.clipStart;
    node->clipEndChoice = settings.clipEnd;
    node->interruptible = settings.interruptible != 0;
    node->background = settings.nonBlocking != 0;
    node->force = settings.displace != 0;
    node->resultOnStop = settings.resultOnStop != 0;
    return node;
}

// Drops the reference a node may hold; a node that holds none goes.
void BrainWorld::DestroyAction(PipeAction* node) {
    if (!node) return;
    node->AddRef();
    node->Release();
}

void BrainWorld::AddReference(PipeAction* node) {
    if (node) node->AddRef();
}

void BrainWorld::DropReference(PipeAction* node) {
    if (node) node->Release();
}

bool BrainWorld::Enqueue(DbCharacter& character, PipeAction* node, int32_t flags) {
    if (!node) return false;
    world::CharacterLevel* body = BodyOf(character);
    if (!body) {
        // Refused as the queue refuses: released.
        DestroyAction(node);
        return false;
    }
    return body->Enqueue(node, flags);
}

int32_t BrainWorld::QueuedCount(DbCharacter& character) {
    world::CharacterLevel* body = BodyOf(character);
    return body ? body->Count() : 0;
}

bool BrainWorld::StopAll(DbCharacter& character, bool forced) {
    world::CharacterLevel* body = BodyOf(character);
    return body && body->CancelAll(forced);
}

// Queued or playing: its sequence has a step still to play.
bool BrainWorld::IsQueued(DbCharacter& character, PipeAction* node) {
    world::CharacterLevel* body = BodyOf(character);
    return body && node && body->CurrentOf(node) != nullptr;
}

void BrainWorld::Detach(DbCharacter& character, PipeAction* node, int32_t) {
    if (world::CharacterLevel* body = BodyOf(character); body && node) body->Cancel(node, true);
}

bool BrainWorld::IsCompleted(PipeAction* node) {
    return node && node->done && node->succeeded;
}

PipeAction* BrainWorld::NextSibling(PipeAction* node) {
    return node ? node->Next() : nullptr;
}

Vec3 BrainWorld::TurnVector(DbCharacter& character) {
    world::CharacterLevel* body = BodyOf(character);
    return body ? body->TurnOffset() : Vec3();
}

// A character's world object offers the sockets of its model; every other
// world object refuses, with a zero placement.
bool BrainWorld::SelectPlace(PlacedProxy* object, Atom kind, Atom name, int32_t extra,
                             Vec3& position, Vec3& orientation) {
    position = Vec3();
    orientation = Vec3();
    auto* body = dynamic_cast<CharacterProxy*>(object);
    if (!body || kind != AtomOf<"socket">() || !body->FindSpot(kind, name, extra)) return false;
    position = body->GetSpotPosition();
    orientation = body->GetSpotOrientation();
    return true;
}
