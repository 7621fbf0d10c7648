#pragma once
// Model resources: one AModel per engine model file, shared by every placed instance
// of that model (model_instance.h). A resource holds the model info (the engine model
// file, texture and render-style packs, piece and socket names, scale, hit boxes), a
// prototype engine object through which it learns the model's nodes, sockets and
// pieces, the table of named model points and the model's hit boxes.
//
// Model info file (AModel::Load), one entry a line, "key = value" (a line without
// "=" is all key), keys exact, blanks and tabs trimmed around key and value:
//
//   model = Models/Hero/hero.ltb     the engine model file
//   scale = 1.5 1.5 1.5              up to three floats (x, y, z)
//   piece = body                     a piece name
//   socket = weapon                  a socket name
//   hitbox = Models/Hero/hero.hitbox the model's hit boxes ("models/default.hitbox"
//                                    when the value is empty)
//   pack = normal                    a texture pack block: "texture = [slot,] name"
//     texture = 3, rock              lines until "end"; without a slot the entry's
//   end                              own index in the pack is its slot
//   rspack = normal                  a render-style pack block: "rstyle = [slot,] name"
//     rstyle = shiny
//   end
//
// Inside a block only its own entry key counts ("end" closes it); every other key is
// ignored there. At the top level unknown keys are ignored (so are lines such as
// comments that are no key of the format). Lines are at most
// kInfoLineLength characters (the rest of a longer line is skipped); resource names
// are cut to kMaxResourceName characters, the size of the engine's name slots.
//
// Hit box file: one box a line, "NODE MINX MINY MINZ MAXX MAXY MAXZ", read up to the
// end of the file or the first empty line. Lines are at most kHitBoxLineLength
// characters (the rest of a longer line is skipped), node names at most
// kMaxHitBoxNodeName (longer ones are cut). A model holds at most kMaxHitBoxes boxes,
// more than any model has points to bind them to; a file that gives more is read no
// further (logged).

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/matrix4.h"
#include "foundation/symbol.h"
#include "foundation/vec4.h"
#include "foundation/wstring.h"
#include "platform/engine/api/engine_types.h"

class WFileBase;

namespace scene {

// A name with a number: a resource name and the engine slot it fills (texture and
// render-style packs), or a piece or socket name and its engine handle. In a
// namespace of its own because the symbol table's entries carry the same name.
struct SymbolEntry {
    Symbol name;
    int32_t value = 0;
};

}  // namespace scene

// A named set of texture slot assignments; a render-style pack has the same layout.
struct TexturePack {
    TexturePack() = default;
    TexturePack(const TexturePack& other) : name(other.name) { entries.CopyFrom(other.entries); }
    TexturePack& operator=(const TexturePack& other) {
        if (this != &other) {
            name = other.name;
            entries.CopyFrom(other.entries);
        }
        return *this;
    }

    Symbol name;
    DynArray<scene::SymbolEntry> entries;
};

struct RenderStylePack : TexturePack {};

struct ModelInfo {
    // The model info flag: the prototype engine object is supplied from outside (the
    // receiving side hands its instance's object to the model).
    static constexpr uint32_t kFlagOutsideObject = 0x400;

    // Back to the defaults: no file, no names, no packs, flags 0, scale (1, 1, 1, 1).
    void Reset();

    WString fileName;
    DynArray<scene::SymbolEntry> pieces;
    DynArray<scene::SymbolEntry> sockets;
    DynArray<TexturePack> texturePacks;
    DynArray<RenderStylePack> renderStylePacks;
    uint32_t flags = 0;
    float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// A named node or socket of the model: a value of 0 or more is an engine node
// handle, a negative value marks a socket whose engine handle is -1 - value.
struct ModelPoint {
    Symbol name;
    int32_t value = 0;

    bool IsSocket() const { return value < 0; }
    uint32_t SocketHandle() const { return static_cast<uint32_t>(-1 - value); }
};

// A box around a model point, in the point's frame (transform: the point's world
// transform while bound to an instance; the identity until then).
struct HitBox {
    HitBox() { transform.SetScaledIdentity(1.0f); }

    Vec4 min{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 max{0.0f, 0.0f, 0.0f, 1.0f};
    Symbol nodeName;
    // -1 until the box is bound to a model point; then that point's value.
    int32_t pointValue = -1;
    Matrix4 transform;
};

// The root of model resources: its loads do nothing; the model info reader is its own.
class WModel {
public:
    // Line sizes of the two text formats (the reading buffers hold one more byte).
    static constexpr int kInfoLineLength = 255;
    static constexpr int kHitBoxLineLength = 511;
    // Longest resource name and hit box node name kept.
    static constexpr int kMaxResourceName = EngineCreateRecord::kNameSize - 1;
    static constexpr int kMaxHitBoxNodeName = 255;
    static constexpr int kMaxHitBoxes = 4096;

    WModel() = default;
    WModel(const WModel&) = delete;
    WModel& operator=(const WModel&) = delete;
    virtual ~WModel();

    // 0 and nothing done here.
    virtual int Load(const char* fileName);
    // Reads a model info file from an open line stream into the model info: 1 when
    // the stream is not open, else 0.
    virtual int LoadModelInfo(WFileBase& stream);
    // 0 and nothing done here.
    virtual int LoadFromMemory();
    // Appends the boxes of a hit box file; here: 1, nothing done.
    virtual int LoadHitBox(const char* fileName);

    ModelInfo& Info() { return info_; }
    const ModelInfo& Info() const { return info_; }
    int GetHitBoxCount() const { return hitBoxes_.Count(); }
    const HitBox& GetHitBox(int index) const { return hitBoxes_[index]; }

protected:
    DynArray<HitBox> hitBoxes_;
    ModelInfo info_;
};

class AModel : public WModel {
public:
    static constexpr const char* kDefaultHitBoxFile = "models/default.hitbox";

    AModel() = default;
    explicit AModel(const Symbol& name) : name_(name) {}
    // Removes an own prototype object, deletes the model points and leaves the model
    // manager.
    ~AModel() override;

    // Reads the model info file, names the model after the file and builds the engine
    // tables: 0 on success, 1 when the file does not open or the engine refuses.
    int Load(const char* fileName) override;
    // Builds the engine tables from the model info filled by the caller.
    int LoadFromMemory() override;
    // Appends the boxes of the file (null: kDefaultHitBoxFile): 0, or 1 (logged) when
    // it does not open; the boxes read so far stay.
    int LoadHitBox(const char* fileName) override;
    // Makes the prototype object (unless it is supplied from outside) and reads its
    // nodes, sockets and pieces: 0, or 1 when the engine refuses the object. Running
    // it again updates the tables in place: model points keep their addresses.
    virtual int BuildEngineTables();

    // The receiving side hands over its instance's engine object: an own prototype is
    // removed, the object becomes the prototype and the outside flag is set.
    void SetOutsideObject(EngineHandle object);

    const Symbol& Name() const { return name_; }
    void SetName(const Symbol& name) { name_ = name; }
    EngineHandle PrototypeObject() const { return prototype_; }
    int GetPointCount() const { return points_.Count(); }
    ModelPoint* GetPoint(int index) const { return points_[index]; }
    // The first point of that name (or value), null when none.
    ModelPoint* FindPoint(const Symbol& name) const;
    ModelPoint* FindPoint(const char* name) const;
    ModelPoint* FindPointByValue(int32_t value) const;
    // Appends a point (owned from then on).
    ModelPoint* AddPoint(const Symbol& name, int32_t value);

private:
    // Adds the point, or gives an existing point of that name the value.
    void PutPoint(const Symbol& name, int32_t value);
    void RemovePrototype();

    Symbol name_;
    DynArray<ModelPoint*> points_;
    EngineHandle prototype_ = 0;
    // Pieces the last BuildEngineTables appended after those of the model info.
    int enginePieces_ = 0;
};
