#pragma once
// The engine's services as the module reaches them through the interface database:
// the server ("ILTServer.Default", version 202), the common services
// ("ILTCommon.Server", version 2), the maker's extension interface
// ("TovelInterfaceBase.Default", version 0) and the names of the physics, model
// and client services. Results are 0 for success unless said otherwise.

#include <cstdint>

#include "platform/engine/class_def.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/interface_table.h"
#include "platform/engine/messages.h"

namespace platform {
class FileService;
}

inline constexpr uint32_t kServerInterfaceVersion = 202;
inline constexpr uint32_t kCommonInterfaceVersion = 2;

// Statements of a text split by the engine's tokenizer: statements end at ';' or a
// line end, tokens are separated by blanks and tabs, and a double-quoted token may
// hold blanks and ';'.
struct TokenStatement {
    static constexpr int kMaxTokens = 32;
    static constexpr int kTokenSize = 128;

    // The text still to split; ILTCommon::ParseStatement moves it on.
    const char* next = nullptr;
    int32_t count = 0;
    // Each token at most kTokenSize - 1 characters (longer ones are cut).
    char tokens[kMaxTokens][kTokenSize] = {};
};

class ILTServer : public InterfaceImplementation {
public:
    // Properties of the object being created (readable during its creation message).
    // 0 when found; the typed readers convert whatever the stored type is.
    virtual uint32_t GetPropGeneric(const char* name, GenericProp* out) = 0;
    // Copies at most size - 1 characters.
    virtual uint32_t GetPropString(const char* name, char* buffer, uint32_t size) = 0;
    virtual uint32_t GetPropVector(const char* name, EngineVector* out) = 0;
    virtual uint32_t GetPropColor(const char* name, EngineVector* out) = 0;
    virtual uint32_t GetPropRotation(const char* name, EngineRotation* out) = 0;
    virtual uint32_t GetPropReal(const char* name, float* out) = 0;
    virtual uint32_t GetPropLong(const char* name, int32_t* out) = 0;
    virtual uint32_t GetPropBool(const char* name, bool* out) = 0;

    // Classes and objects.
    virtual EngineClass GetClass(const char* name) = 0;
    // Creates an object from the record (its properties: none); answers the object,
    // null when the engine refuses.
    virtual EngineObject* CreateObject(EngineClass engineClass, EngineCreateRecord* record) = 0;
    // Removes the object at the end of the current frame.
    virtual uint32_t RemoveObject(EngineHandle object) = 0;
    virtual EngineObject* HandleToObject(EngineHandle object) = 0;
    // Live objects named so, in creation order; answers how many there are and writes
    // at most maxCount of them.
    virtual uint32_t FindNamedObjects(const char* name, EngineHandle* objects,
                                      uint32_t maxCount) = 0;
    virtual uint32_t GetObjectName(EngineHandle object, char* buffer, uint32_t size) = 0;
    virtual uint32_t GetObjectPos(EngineHandle object, EngineVector* out) = 0;
    virtual uint32_t SetObjectPos(EngineHandle object, const EngineVector& position) = 0;
    virtual uint32_t GetObjectRotation(EngineHandle object, EngineRotation* out) = 0;
    virtual uint32_t SetObjectRotation(EngineHandle object, const EngineRotation& rotation) = 0;
    virtual uint32_t GetObjectScale(EngineHandle object, EngineVector* out) = 0;
    virtual uint32_t SetObjectScale(EngineHandle object, const EngineVector& scale) = 0;
    // Seconds until the object's next update message (0: no further updates).
    virtual uint32_t SetNextUpdate(EngineHandle object, float seconds) = 0;
    virtual uint32_t SetObjectColor(EngineHandle object, float r, float g, float b, float a) = 0;
    virtual uint32_t GetObjectColor(EngineHandle object, float* r, float* g, float* b,
                                    float* a) = 0;
    virtual uint32_t SetLightRadius(EngineHandle object, float radius) = 0;

    // Sky and sound.
    virtual uint32_t SetSkyDef(const SkyDef& sky) = 0;
    virtual uint32_t AddObjectToSky(EngineHandle object, uint32_t index) = 0;
    virtual uint32_t PlaySound(const SoundPlayRequest& request) = 0;

    // Worlds: LoadWorld reads the world (flags 1: the usual load), RunWorld creates its
    // objects and starts it.
    virtual uint32_t LoadWorld(const char* name, uint32_t flags) = 0;
    virtual uint32_t RunWorld() = 0;
    // The current world's name as LoadWorld was given it ("" before the first).
    virtual uint32_t GetWorldName(char* buffer, uint32_t size) = 0;

    // Files and resources.
    virtual platform::FileService* GetFileService() = 0;
    // Asks the engine to cache a file of an engine file type (0 model, 1 sprite,
    // 2 texture, 3 sound) in advance.
    virtual uint32_t CacheFile(uint32_t fileType, const char* name) = 0;

    // The console: one printed line.
    virtual void CPrint(const char* text) = 0;
    // True with *hit filled when the segment hits something.
    virtual bool IntersectSegment(const SegmentQuery& query, SegmentHit* hit) = 0;

    // Time in seconds since the server started, and the current frame's time.
    virtual float GetTime() = 0;
    virtual float GetFrameTime() = 0;
    virtual uint32_t GetGameInfo(void** info) = 0;

    // Clients.
    virtual uint32_t SendToClient(ILTMessageRead* message, EngineClient client, uint32_t flags) = 0;
    virtual uint32_t GetClientID(EngineClient client) = 0;
    virtual void SetClientUserData(EngineClient client, void* data) = 0;
    virtual void* GetClientUserData(EngineClient client) = 0;
    virtual uint32_t GetClientPing(EngineClient client, float* ping) = 0;
    // The object the client's view follows.
    virtual uint32_t SetClientViewObject(EngineClient client, EngineHandle object) = 0;

protected:
    ~ILTServer() = default;
};

class ILTCommon : public InterfaceImplementation {
public:
    // A new, empty write message (one reference for the caller).
    virtual uint32_t CreateMessage(ILTMessageWrite** message) = 0;
    virtual uint32_t GetObjectFlags(EngineHandle object, uint32_t flagSet, uint32_t* flags) = 0;
    // The bits of mask in the flag word take those of flags.
    virtual uint32_t SetObjectFlags(EngineHandle object, uint32_t flagSet, uint32_t flags,
                                    uint32_t mask) = 0;
    virtual uint32_t GetObjectRotation(EngineHandle object, EngineRotation* out) = 0;
    virtual uint32_t GetObjectDims(EngineHandle object, EngineVector* out) = 0;
    // Splits the next statement of statement->next into tokens: 0 while a statement
    // was read (it may hold no token), non-zero at the end of the text.
    virtual uint32_t ParseStatement(TokenStatement* statement) = 0;

protected:
    ~ILTCommon() = default;
};

// The maker's extension interface.
class TovelInterfaceBase : public InterfaceImplementation {
public:
    // The name of the world being played, as it was loaded ("" before the first).
    virtual const char* GetCurrentWorldName() = 0;

protected:
    ~TovelInterfaceBase() = default;
};

// Services that the module asks for by name; their operations come with their users.
class ILTPhysics : public InterfaceImplementation {
protected:
    ~ILTPhysics() = default;
};
class ILTModel : public InterfaceImplementation {
protected:
    ~ILTModel() = default;
};
class ILTClient : public InterfaceImplementation {
protected:
    ~ILTClient() = default;
};
// Opaque interfaces the module holds but never reads.
class IErrorPrint : public InterfaceImplementation {
protected:
    ~IErrorPrint() = default;
};
class IErrorFilter : public InterfaceImplementation {
protected:
    ~IErrorFilter() = default;
};
class ICallStack : public InterfaceImplementation {
protected:
    ~ICallStack() = default;
};
