#pragma once
// The engine's services as the module reaches them through the interface database:
// the server ("ILTServer.Default", version 202), the common services
// ("ILTCommon.Server", version 2), the maker's extension interface
// ("TovelInterfaceBase.Default", version 0), the physics ("ILTPhysics.Server", 0)
// and model ("ILTModel.Server", 0) services and the name of the client service.
// Results are 0 for success unless said otherwise.

#include <cstdint>

#include "platform/engine/api/class_def.h"
#include "platform/engine/api/engine_types.h"
#include "platform/engine/api/interface_table.h"
#include "platform/engine/api/messages.h"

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

    // The colour (0 to 1 per component) of a light object.
    virtual uint32_t SetLightColor(EngineHandle object, float r, float g, float b) = 0;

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

    // Hands the texture and render-style names of the record (its skinNames and
    // renderStyleNames slots) to an existing object; its other fields are not read.
    virtual uint32_t SetObjectFilenames(EngineHandle object, const EngineCreateRecord* record) = 0;
    // The surface value of a polygon that a segment query answered (0 when found).
    virtual uint32_t GetPolygonSurface(uint32_t polygon, uint32_t* surface) = 0;

protected:
    ~ILTCommon() = default;
};

// The maker's extension interface.
class TovelInterfaceBase : public InterfaceImplementation {
public:
    // The name of the world being played, as it was loaded ("" before the first).
    virtual const char* GetCurrentWorldName() = 0;

    // Sockets and pieces of a model object by index (0 to count - 1). The names are
    // copied with at most size - 1 characters.
    virtual uint32_t GetSocketCount(EngineHandle object, uint32_t* count) = 0;
    virtual uint32_t GetSocketName(EngineHandle object, uint32_t index, char* buffer,
                                   uint32_t size) = 0;
    virtual uint32_t GetPieceCount(EngineHandle object, uint32_t* count) = 0;
    virtual uint32_t GetPieceName(EngineHandle object, uint32_t index, char* buffer,
                                  uint32_t size) = 0;

    // The collision filter stack that moves consult (ILTPhysics::MoveObject asks the
    // filter on top). ResetCollisionFilters empties it; PushCollisionFilter puts a
    // filter on top (the engine keeps the pointer until it is popped), and with null
    // takes the top one off (an error when the stack is empty).
    virtual void ResetCollisionFilters() = 0;
    virtual uint32_t PushCollisionFilter(const CollisionFilter* filter) = 0;

protected:
    ~TovelInterfaceBase() = default;
};

// Physics: object dimensions and moves ("ILTPhysics.Server", version 0).
class ILTPhysics : public InterfaceImplementation {
public:
    // The object's half extents: its box is centred at its position, dims on each side
    // (flags: 0). Negative or non-finite dimensions are refused.
    virtual uint32_t SetObjectDims(EngineHandle object, const EngineVector& dims,
                                   uint32_t flags) = 0;
    // Moves the object in a straight line towards the position (flags: 0). It stops
    // where its box first touches an object box or static world box that the top
    // collision filter accepts; the reached position is then the object's position.
    virtual uint32_t MoveObject(EngineHandle object, const EngineVector& position,
                                uint32_t flags) = 0;
    // The height of steps that moving objects may climb, for every object.
    virtual uint32_t SetStairHeight(float height) = 0;
    // The object's friction (0: none).
    virtual uint32_t SetFrictionCoefficient(EngineHandle object, float friction) = 0;

protected:
    ~ILTPhysics() = default;
};

// Models: the nodes, sockets, pieces, animations, weight sets and animation trackers
// of a model object (an object created with a model file), "ILTModel.Server",
// version 0. Every call answers 0 on success; an object without a model, a name or
// number the model lacks and an unknown tracker answer an error.
class ILTModel : public InterfaceImplementation {
public:
    // The node after `node` (the first for kModelNone); an error after the last.
    virtual uint32_t GetNextNode(EngineHandle object, ModelNode node, ModelNode* next) = 0;
    virtual uint32_t GetNodeName(EngineHandle object, ModelNode node, char* buffer,
                                 uint32_t size) = 0;
    // Look-ups by name (without regard to case).
    virtual uint32_t GetNode(EngineHandle object, const char* name, ModelNode* node) = 0;
    virtual uint32_t GetSocket(EngineHandle object, const char* name, ModelSocket* socket) = 0;
    virtual uint32_t GetPiece(EngineHandle object, const char* name, ModelPiece* piece) = 0;
    // A node's or socket's transform: in world space (the object's position, rotation
    // and scale applied to the model's) when world is true, else in the model's space.
    virtual uint32_t GetNodeTransform(EngineHandle object, ModelNode node,
                                      EngineTransform* transform, bool world) = 0;
    virtual uint32_t GetSocketTransform(EngineHandle object, ModelSocket socket,
                                        EngineTransform* transform, bool world) = 0;
    virtual uint32_t GetPieceHideStatus(EngineHandle object, ModelPiece piece, bool* hidden) = 0;
    virtual uint32_t SetPieceHideStatus(EngineHandle object, ModelPiece piece, bool hidden) = 0;

    // Trackers: the main tracker (255) is always there; other ids are added and
    // removed. A new tracker plays animation 0 from time 0, looping, at rate 1.
    virtual uint32_t AddTracker(EngineHandle object, ModelTracker tracker) = 0;
    virtual uint32_t RemoveTracker(EngineHandle object, ModelTracker tracker) = 0;
    virtual uint32_t GetAnimIndex(EngineHandle object, const char* name, ModelAnim* anim) = 0;
    // Setting a tracker's animation starts it from time 0.
    virtual uint32_t SetCurAnim(EngineHandle object, ModelTracker tracker, ModelAnim anim) = 0;
    virtual uint32_t GetCurAnim(EngineHandle object, ModelTracker tracker, ModelAnim* anim) = 0;
    virtual uint32_t SetLooping(EngineHandle object, ModelTracker tracker, bool looping) = 0;
    virtual uint32_t GetLooping(EngineHandle object, ModelTracker tracker, bool* looping) = 0;
    virtual uint32_t SetPlaying(EngineHandle object, ModelTracker tracker, bool playing) = 0;
    virtual uint32_t GetPlaying(EngineHandle object, ModelTracker tracker, bool* playing) = 0;
    // Bit 0 (kPlaybackFinished): the time has reached the length and the tracker does
    // not loop.
    virtual uint32_t GetPlaybackState(EngineHandle object, ModelTracker tracker,
                                      uint32_t* state) = 0;
    // The current animation's length and the tracker's time, in milliseconds.
    virtual uint32_t GetCurAnimLength(EngineHandle object, ModelTracker tracker,
                                      uint32_t* length) = 0;
    virtual uint32_t GetCurAnimTime(EngineHandle object, ModelTracker tracker, uint32_t* time) = 0;
    // Times beyond the length are taken as the length.
    virtual uint32_t SetCurAnimTime(EngineHandle object, ModelTracker tracker, uint32_t time) = 0;
    // The playback rate (1: normal speed).
    virtual uint32_t GetAnimRate(EngineHandle object, ModelTracker tracker, float* rate) = 0;
    virtual uint32_t SetAnimRate(EngineHandle object, ModelTracker tracker, float rate) = 0;
    // The dimensions the model gives for an animation.
    virtual uint32_t GetAnimDims(EngineHandle object, ModelAnim anim, EngineVector* dims) = 0;

    // Weight sets: which nodes a tracker moves. A tracker starts without one
    // (kModelNone: every node).
    virtual uint32_t FindWeightSet(EngineHandle object, const char* name,
                                   ModelWeightSet* weightSet) = 0;
    virtual uint32_t SetWeightSet(EngineHandle object, ModelTracker tracker,
                                  ModelWeightSet weightSet) = 0;
    virtual uint32_t GetWeightSet(EngineHandle object, ModelTracker tracker,
                                  ModelWeightSet* weightSet) = 0;
    // Whether the tracker blends from its previous animation into a new one (off for
    // a new tracker).
    virtual uint32_t SetTrackerBlending(EngineHandle object, ModelTracker tracker, bool on) = 0;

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
