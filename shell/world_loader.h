#pragma once
// WorldLoader: loads and starts a world by name through the engine. The server shell
// keeps one per world reset; loading a world by name goes through it.

#include <cstdint>

#include "foundation/symbol.h"
#include "foundation/vec4.h"
#include "platform/engine/api/engine_types.h"

// A named object of the engine bridge; its name is a Symbol of the global table.
class EngineNamedBase {
public:
    EngineNamedBase() = default;
    virtual ~EngineNamedBase() = default;
    EngineNamedBase(const EngineNamedBase&) = delete;
    EngineNamedBase& operator=(const EngineNamedBase&) = delete;

    const Symbol& Name() const { return name_; }

protected:
    Symbol name_;
};

class WorldLoader : public EngineNamedBase {
public:
    // Results of Load.
    static constexpr int kLoaded = 0;
    static constexpr int kLoadRefused = 1;
    static constexpr int kStartRefused = 2;

    // Keeps the name, asks the engine to load the world (flag value 1) and then to
    // start it: kLoaded, kLoadRefused or kStartRefused.
    virtual int Load(const char* worldName);
    // The object's rotation as the common services report it ({0, 0, 0, 1} when they
    // cannot).
    virtual Vec4 GetObjectRotation(EngineHandle object);
};
