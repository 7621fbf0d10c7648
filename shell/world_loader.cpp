/*
 * Takes the engine through its two steps, load and then run, stopping at the first refusal, and
 * reads object rotations.
 */
#include "shell/world_loader.h"

#include "shell/engine_interfaces.h"

int WorldLoader::Load(const char* worldName) {
    // Set before the engine is asked, so a refused load still leaves the new name.
    name_ = worldName;
    ILTServer* server = FrameworkServer;
    if (server == nullptr || server->LoadWorld(worldName, 1) != kEngineOk) return kLoadRefused;
    if (server->RunWorld() != kEngineOk) return kStartRefused;
    return kLoaded;
}

Vec4 WorldLoader::GetObjectRotation(EngineHandle object) {
    EngineRotation rotation;
    if (EngineCommon != nullptr) EngineCommon->GetObjectRotation(object, &rotation);
    return Vec4(rotation.x, rotation.y, rotation.z, rotation.w);
}
