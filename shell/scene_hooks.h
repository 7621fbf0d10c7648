#pragma once
// What the shell asks of the scene library above it: the scene's managers, which the
// framework systems make, replace, drop and step at fixed points among the shell's
// own managers (systems.h), and the light group component that the node proxies
// hand their group's settings to. The scene library fills these entries when the
// server starts (InstallSceneSystems); tests that link the scene call it themselves.
// With an entry left empty the scene's managers do not exist and nothing of them is
// stepped; the first use of each empty entry is noted on the standard error (foundation/seam.h).

#include <cstdint>

#include "foundation/seam.h"

class WNodeObject;

struct SceneHooks {
    // ---- CreateSystems (and ResetSystems for the world-scoped ones)
    // New, empty world-scoped managers: the camera, model, controller and collider
    // managers, the trigger manager, the sky object list, the effect manager, the
    // object, visibility and decal lists and the area manager. After the frame list.
    SeamEntry<void()> makeWorldScoped{"SceneHooks::makeWorldScoped"};
    // The managers that live from CreateSystems to DestroySystems: the sequence and
    // the movie manager. After the spare array.
    SeamEntry<void()> makeLasting{"SceneHooks::makeLasting"};

    // ---- ResetSystems: the world-scoped managers go, around the frame list
    // The effect manager (before the frame list).
    SeamEntry<void()> dropEffects{"SceneHooks::dropEffects"};
    // The rest of them (after the frame list, before the node manager's reset).
    SeamEntry<void()> dropWorldScoped{"SceneHooks::dropWorldScoped"};

    // ---- DestroySystems, interleaved with the shell's managers
    // The controller manager, first of all.
    SeamEntry<void()> dropControllers{"SceneHooks::dropControllers"};
    // After the node manager: the decal and visibility lists, the trigger, collider,
    // model and camera managers.
    SeamEntry<void()> dropAfterNodes{"SceneHooks::dropAfterNodes"};
    // After the frame list: the sky object list.
    SeamEntry<void()> dropSkyObjects{"SceneHooks::dropSkyObjects"};
    // After the message manager and the game timer: the effect and sequence managers
    // and the object list.
    SeamEntry<void()> dropAfterTimer{"SceneHooks::dropAfterTimer"};
    // After the player shells, the distribution manager and the spare array: the
    // movie and the area manager.
    SeamEntry<void()> dropLast{"SceneHooks::dropLast"};

    // ---- the server shell's frame step (AServerShellBase::Update)
    // The controllers, first of the frame.
    SeamEntry<void(float frameTime)> updateControllers{"SceneHooks::updateControllers"};
    // The model instances bring their engine transforms up to date (after the frame
    // list).
    SeamEntry<void()> syncModels{"SceneHooks::syncModels"};
    // The trigger manager (after the player shells).
    SeamEntry<void()> updateTriggers{"SceneHooks::updateTriggers"};

    // ---- placed objects
    // A node object is being destroyed (its own parts are gone, the node object part
    // is next): the scene drops what it keeps of it, such as trigger memberships.
    SeamEntry<void(WNodeObject* object)> nodeObjectDestroyed{"SceneHooks::nodeObjectDestroyed"};

    // ---- the node proxies
    // Hands a light group proxy's group id, start-on flag and colour to its
    // component before the component starts; nothing for a component that is no
    // light group.
    SeamEntry<void(WNodeObject* component, int32_t id, int32_t startOn, const float color[4])>
        setLightGroup{"SceneHooks::setLightGroup"};
};

// The one set of hooks; every entry empty until the scene library fills it.
SceneHooks& GetSceneHooks();
