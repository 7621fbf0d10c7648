#pragma once
// Plain types that pass between the game module and the engine host: result codes,
// vectors and rotations, object, class and client handles, the creation record, the
// generic property record and the small records of the sky, sound and ray-cast calls.
//
// Both sides are built by the same compiler, so these are shared by layout.

#include <cstdint>
#include <cstring>

// Results of engine operations: 0 is success, anything else a failure.
inline constexpr uint32_t kEngineOk = 0;
inline constexpr uint32_t kEngineError = 1;
inline constexpr uint32_t kEngineNotFound = 2;
inline constexpr uint32_t kEngineInvalidParams = 3;
// The answer to a request the callee does not support (editor hooks, among others).
inline constexpr uint32_t kEngineUnsupported = 83;

struct EngineVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A rotation as a unit quaternion; (0, 0, 0, 1) is no rotation.
struct EngineRotation {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// An engine object, named by a 32-bit number that the engine never reuses while it
// runs; 0 is no object. Messages carry it as 32 bits and replicated fields keep it
// in a 32-bit slot.
using EngineHandle = uint32_t;

// A client of the server; 0 addresses every client when sending.
using EngineClient = uint32_t;

struct ClassDef;
// An engine class: its definition as the module handed it over.
using EngineClass = ClassDef*;

// The record from which the engine creates an object. The creator clears it, fills
// what it needs and hands it to the engine; the object's creation message may change
// it further before the engine applies it. Names are zero-terminated in slots of
// kNameSize bytes (at most 127 characters).
struct EngineCreateRecord {
    static constexpr int kNameSize = 128;
    static constexpr int kSkinCount = 32;
    static constexpr int kRenderStyleCount = 8;
    static constexpr int kExtraNameCount = 31;

    uint16_t objectType = 0;
    uint32_t flags = 0;
    uint32_t flags2 = 0;
    EngineVector position;
    EngineVector scale{1.0f, 1.0f, 1.0f};
    EngineRotation rotation;
    uint16_t containerCode = 0;
    uint8_t renderGroup = 0;
    char name[kNameSize] = {};
    char filename[kNameSize] = {};
    char skinNames[kSkinCount][kNameSize] = {};
    char renderStyleNames[kRenderStyleCount][kNameSize] = {};
    char extraNames[kExtraNameCount][kNameSize] = {};

    // Type, flags and names zero, position (0, 0, 0), scale (1, 1, 1), no rotation.
    void Clear() { *this = EngineCreateRecord(); }
    // The name slots are part of the record, so there is nothing to give back; kept so
    // that creators release a record the same way whatever it holds.
    void ReleaseBuffers() {}
};

// The object type of a creation record that makes a model object: its filename names
// the model file.
inline constexpr uint16_t kObjectTypeModel = 1;

// Engine property types of the property tables and the world files.
inline constexpr uint16_t kPropString = 0;
inline constexpr uint16_t kPropVector = 1;
inline constexpr uint16_t kPropColor = 2;
inline constexpr uint16_t kPropReal = 3;
inline constexpr uint16_t kPropBool = 5;
inline constexpr uint16_t kPropLong = 6;
inline constexpr uint16_t kPropRotation = 7;

// A property read generically: the engine fills every form from the stored value
// (a real also gives its truncated long, its truth and its text, and so on).
struct GenericProp {
    static constexpr int kStringSize = 256;

    EngineVector vector;
    EngineVector color;
    EngineRotation rotation;
    int32_t longValue = 0;
    float realValue = 0.0f;
    bool boolValue = false;
    // At most kStringSize - 1 characters, zero-terminated.
    char string[kStringSize] = {};
};

// The two flag words of an object (ILTCommon::GetObjectFlags and SetObjectFlags).
inline constexpr uint32_t kFlagSetMain = 0;
inline constexpr uint32_t kFlagSetSecond = 1;

// The sky box: outer and inner corners.
struct SkyDef {
    EngineVector outerMin;
    EngineVector outerMax;
    EngineVector innerMin;
    EngineVector innerMax;
};

// A request to play a sound.
struct SoundPlayRequest {
    static constexpr int kFilenameSize = 256;

    uint32_t flags = 0;
    char filename[kFilenameSize] = {};
    uint8_t priority = 0;
    float outerRadius = 0.0f;
    float innerRadius = 0.0f;
    EngineVector position;
    uint8_t volume = 100;
};
// Sound request flags.
inline constexpr uint32_t kSoundAmbient = 0x1;
inline constexpr uint32_t kSoundLocal = 0x2;
inline constexpr uint32_t kSoundOnce = 0x4;
inline constexpr uint32_t kSoundVolume = 0x40;

// A segment to intersect with the world. The filter, when given, is asked about each
// object the segment touches and answers true to accept it.
struct SegmentQuery {
    EngineVector from;
    EngineVector to;
    uint32_t flags = 0;
    bool (*filter)(EngineHandle object, void* userData) = nullptr;
    void* userData = nullptr;
};

struct SegmentHit {
    // 0 for the world's static geometry.
    EngineHandle object = 0;
    EngineVector point;
    EngineVector planeNormal;
    float planeDistance = 0.0f;
    uint32_t polygon = 0;
};

// A position and a rotation: the transform of a model node or socket.
struct EngineTransform {
    EngineVector position;
    EngineRotation rotation;
};

// Parts of a model object: nodes, sockets, pieces, animations and weight sets are
// numbered from 0 in the order of the model file. kModelNone is none of them; the
// node walk (ILTModel::GetNextNode) starts from it.
using ModelNode = uint32_t;
using ModelSocket = uint32_t;
using ModelPiece = uint32_t;
using ModelAnim = uint32_t;
using ModelWeightSet = uint32_t;
inline constexpr uint32_t kModelNone = 0xFFFFFFFFu;

// An animation tracker of a model object, by its id; 255 is the main tracker, which
// every model object has and which is never removed.
using ModelTracker = uint8_t;
inline constexpr ModelTracker kMainTracker = 255;
// Bit 0 of a tracker's playback state: the animation has reached its end and the
// tracker does not loop.
inline constexpr uint32_t kPlaybackFinished = 0x1;

// What a move (ILTPhysics::MoveObject) ran into: the object (0 for the world's static
// geometry), the point of contact and the plane of the face touched.
struct CollisionInfo {
    EngineHandle object = 0;
    EngineVector point;
    EngineVector planeNormal;
    float planeDistance = 0.0f;
};

// A collision filter for moves, pushed onto the engine's filter stack
// (TovelInterfaceBase::PushCollisionFilter). The engine asks the filter on top of the
// stack about each object a move would run into: accept answers true when the object
// blocks the move (object 0 is the world's static geometry; objectType is the type of
// the object's creation record). report, when given, is told about the collision that
// stopped the move. A null accept blocks on everything.
struct CollisionFilter {
    bool (*accept)(EngineHandle object, uint16_t objectType, void* userData) = nullptr;
    void (*report)(EngineHandle mover, const CollisionInfo& collision, void* userData) = nullptr;
    void* userData = nullptr;
};

// The engine's game info: the mode is the second word (2 = the game server runs
// the game, 1 = single player).
struct EngineGameInfo {
    int32_t reserved = 0;
    int32_t mode = 2;
};

// Copies at most size - 1 characters of text into a buffer of size bytes and
// terminates it; a null text copies as empty. Longer texts are cut, never overflow.
inline void CopyBounded(char* buffer, std::size_t size, const char* text) {
    if (buffer == nullptr || size == 0) return;
    std::size_t n = 0;
    if (text != nullptr) {
        while (n + 1 < size && text[n] != '\0')
            ++n;
        std::memcpy(buffer, text, n);
    }
    buffer[n] = '\0';
}
