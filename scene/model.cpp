/*
 * Reads model info and hit box text files and turns them, together with what the engine reports,
 * into the tables the placed instances share. Load opens a file, LoadModelInfo fills info_ line by
 * line (and reaches LoadHitBox through the hitbox key), and BuildEngineTables then creates the
 * prototype object and asks it for nodes, sockets and pieces. LoadFromMemory enters at that last
 * step with an info_ the caller has filled. Points are owned by the model and handed out as
 * pointers, so a rebuild changes their values in place and does not replace them. The
 * outside-object flag decides whether the prototype is the model's own to remove.
 */
#include "scene/model.h"

#include <cstdio>
#include <unordered_map>

#include "foundation/engine_file_stream.h"
#include "foundation/log.h"
#include "scene/model_mng.h"
#include "scene/scene_classes.h"
#include "shell/cache_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"

namespace {

// Engine creation flags of the prototype object and the cache type of model files.
constexpr uint32_t kPrototypeFlags = 0x10200000;
constexpr int32_t kCacheModelFile = 2;
// Buffer size of the names the engine hands out.
constexpr uint32_t kEngineNameSize = 256;

// Reads and drops the rest of a line that filled the reader's buffer, up to and with
// its line end (a carriage return takes the byte after it, as the line reader does).
void SkipRestOfLine(WFileBase& stream) {
    // Byte by byte, because the length of the rest is unknown; the end of the stream ends the loop
    // as a line end does.
    for (;;) {
        char c = 0;
        if (stream.Read(&c, 1) != 1 || c == '\n') return;
        if (c == '\r') {
            char next = 0;
            stream.Read(&next, 1);
            return;
        }
    }
}

// Reads one line of at most max characters into buffer (max + 1 bytes); the rest of
// a longer line is skipped. Answers the reader's count (-1 at the end of the file).
int32_t ReadLineCut(WFileBase& stream, char* buffer, int32_t max) {
    const int32_t count = stream.ReadLine(buffer, max);
    // A count that reaches max means the buffer is full, so the rest of the line may still be in
    // the stream and would otherwise come back as a line of its own.
    if (count >= max) SkipRestOfLine(stream);
    return count;
}

// Text of up to max characters comes back unchanged; longer text loses everything from index max
// on.
WString Cut(const WString& text, int max) {
    WString result(text);
    if (result.Length() > max) result.Delete(max);
    return result;
}

// Appends a pack entry from "slot, name" or "name" (slot: the entry's index); an
// entry for a slot outside 0 .. slotCount - 1 is dropped, as no engine slot takes it.
void AddPackEntry(TexturePack& pack, const WString& value, int slotCount) {
    scene::SymbolEntry entry;
    const int comma = value.FindChar(',');
    WString name;
    if (comma >= 0) {
        WString slot;
        slot.AssignMid(value, 0, comma);
        // "3, rock" has its comma at 1: the slot text is "3" and the name " rock" is trimmed to
        // "rock".
        entry.value = slot.ToInt();
        name.AssignMid(value, comma + 1);
        name.Trim();
    } else {
        // The index counts the entries kept so far, whatever slots they name: after "3, rock"
        // alone, a plain "moss" gets slot 1, not 4. Dropped entries do not count.
        entry.value = pack.entries.Count();
        name = value;
    }
    if (entry.value < 0 || entry.value >= slotCount) return;
    entry.name = Symbol(Cut(name, WModel::kMaxResourceName));
    // A slot named twice stays in the list twice; the instances copy entries in list order, so the
    // later one wins.
    pack.entries.Add(entry);
}

}  // namespace

void ModelInfo::Reset() {
    fileName = WString();
    pieces.Clear(true);
    sockets.Clear(true);
    texturePacks.Clear(true);
    renderStylePacks.Clear(true);
    flags = 0;
    for (float& s : scale)
        s = 1.0f;
}

// ---- WModel ----

WModel::~WModel() = default;

int WModel::Load(const char* fileName) {
    (void)fileName;
    return 0;
}

int WModel::LoadFromMemory() {
    return 0;
}

int WModel::LoadHitBox(const char* fileName) {
    (void)fileName;
    return 1;
}

// A small state machine: block says whether lines belong to the top level or to the pack opened
// last. The former info is dropped first, so a key missing from the file leaves its default, not
// the value of an earlier load.
int WModel::LoadModelInfo(WFileBase& stream) {
    if (!stream.IsOpen()) return 1;
    info_.Reset();
    enum class Block { kTop, kTextures, kRenderStyles };
    Block block = Block::kTop;
    // The current packs by index: appending a pack may move the others.
    int texturePack = -1;
    int renderStylePack = -1;

    char line[kInfoLineLength + 1];
    int32_t count;
    while ((count = ReadLineCut(stream, line, kInfoLineLength)) != -1) {
        // Empty lines are passed over here, while in a hit box file the first one ends the
        // reading.
        if (count < 1) continue;
        WString text(line);
        text.ReplaceChar('\t', ' ');
        WString key;
        WString value;
        // Only the first "=" splits the line, so a value may contain further ones.
        const int equals = text.FindChar('=');
        if (equals >= 0) {
            key.AssignMid(text, 0, equals);
            value.AssignMid(text, equals + 1);
        } else {
            key = text;
        }
        key.Trim();
        value.Trim();

        // Tested ahead of the blocks so that it closes either kind; at the top level it changes
        // nothing.
        if (key == "end") {
            block = Block::kTop;
            continue;
        }
        // The index is valid here, since the block is entered only after its pack was appended. A
        // "pack" or "hitbox" line inside the block is ignored too, so a forgotten "end" swallows
        // the lines up to the next one.
        if (block == Block::kTextures) {
            if (key == "texture")
                AddPackEntry(info_.texturePacks[texturePack], value,
                             EngineCreateRecord::kSkinCount);
            continue;
        }
        if (block == Block::kRenderStyles) {
            if (key == "rstyle")
                AddPackEntry(info_.renderStylePacks[renderStylePack], value,
                             EngineCreateRecord::kRenderStyleCount);
            continue;
        }
        if (key == "pack") {
            TexturePack pack;
            pack.name = Symbol(value);
            info_.texturePacks.Add(pack);
            texturePack = info_.texturePacks.Count() - 1;
            block = Block::kTextures;
        } else if (key == "rspack") {
            RenderStylePack pack;
            pack.name = Symbol(value);
            info_.renderStylePacks.Add(pack);
            renderStylePack = info_.renderStylePacks.Count() - 1;
            block = Block::kRenderStyles;
        } else if (key == "scale") {
            // Reading stops at the first field that is no number, and the components after it keep
            // what they had: "2" alone after a reset gives 2, 1, 1. The fourth component is not
            // read from the file.
            std::sscanf(value.Text(), "%f %f %f", &info_.scale[0], &info_.scale[1],
                        &info_.scale[2]);
        } else if (key == "model") {
            info_.fileName = Cut(value, kMaxResourceName);
        } else if (key == "piece") {
            info_.pieces.Add(scene::SymbolEntry{Symbol(value), 0});
        } else if (key == "socket") {
            // These names last only until BuildEngineTables gets to the sockets; it empties the
            // list and fills it from the engine.
            info_.sockets.Add(scene::SymbolEntry{Symbol(value), 0});
        } else if (key == "hitbox") {
            // The call is virtual, so an AModel reads the boxes at this point. Its result is not
            // looked at: a hit box file that does not open does not fail the model.
            LoadHitBox(value.IsEmpty() ? nullptr : value.Text());
        }
    }
    return 0;
}

// ---- AModel ----

AModel::~AModel() {
    // An outside object belongs to the instance that handed it over, so it must not be removed
    // with the model.
    if ((info_.flags & ModelInfo::kFlagOutsideObject) == 0) RemovePrototype();
    for (ModelPoint* point : points_)
        delete point;
    points_.Release();
    if (TheModelMng != nullptr) TheModelMng->RemoveModel(this, false);
}

// The handle is zeroed even when there is no server to remove the object, so a second call finds
// nothing to remove.
void AModel::RemovePrototype() {
    if (prototype_ != 0 && FrameworkServer != nullptr) FrameworkServer->RemoveObject(prototype_);
    prototype_ = 0;
}

int AModel::Load(const char* fileName) {
    MainLog.Printf("AModel::Load(%s)\n", fileName != nullptr ? fileName : "");
    EngineFileStream stream;
    if (fileName == nullptr || stream.Open(fileName, WFileBase::kModeRead) != 0) return 1;
    LoadModelInfo(stream);
    stream.Close();
    name_ = Symbol(fileName);
    return BuildEngineTables();
}

int AModel::LoadFromMemory() {
    MainLog.Printf("AModel::LoadFromMemory(%s)\n", info_.fileName.Text());
    return BuildEngineTables();
}

int AModel::LoadHitBox(const char* fileName) {
    const char* path = fileName != nullptr ? fileName : kDefaultHitBoxFile;
    EngineFileStream stream;
    if (stream.Open(path, WFileBase::kModeRead) != 0) {
        MainLog.Printf("AModel::LoadHitBox cannot load hitbox file '%s'!\n", path);
        return 1;
    }
    char line[kHitBoxLineLength + 1];
    // A count of 0 (empty line) and -1 (end of file) both end the loop.
    while (ReadLineCut(stream, line, kHitBoxLineLength) >= 1) {
        // Checked after the line is read, so a file of exactly kMaxHitBoxes lines passes without
        // the log entry.
        if (hitBoxes_.Count() >= kMaxHitBoxes) {
            MainLog.Printf(
                "AModel::LoadHitBox(%s) keeps the first %d boxes; the rest is not read\n", path,
                kMaxHitBoxes);
            break;
        }
        // The node name's width is bounded by its buffer (kMaxHitBoxNodeName).
        char node[kMaxHitBoxNodeName + 1] = {};
        HitBox box;
        int consumed = 0;
        // %n stores how many characters were used and does not count in the result, hence the
        // comparison with 1. For "Head -1 -1 -1 1 1 1" consumed is 4 and rest starts at the blank
        // before the first number.
        if (std::sscanf(line, " %255s%n", node, &consumed) == 1) {
            // The rest of a longer name is not part of the numbers.
            const char* rest = line + consumed;
            while (*rest != '\0' && *rest != ' ' && *rest != '\t')
                ++rest;
            // Numbers missing from the line leave the box's zeros in place.
            std::sscanf(rest, "%f %f %f %f %f %f", &box.min.x, &box.min.y, &box.min.z, &box.max.x,
                        &box.max.y, &box.max.z);
        }
        box.nodeName = Symbol(node);
        hitBoxes_.Add(box);
    }
    stream.Close();
    return 0;
}

// Names need not be unique: a node and a socket may share one, and the point listed first is
// found.
ModelPoint* AModel::FindPoint(const Symbol& name) const {
    for (ModelPoint* point : points_) {
        if (point->name == name) return point;
    }
    return nullptr;
}

// Looks the text up without adding it to the symbol table; a text that is no symbol yet cannot be
// the name of a point.
ModelPoint* AModel::FindPoint(const char* name) const {
    const Symbol* symbol = GlobalSymbolTable().Find(name != nullptr ? name : "");
    return symbol != nullptr ? FindPoint(*symbol) : nullptr;
}

// Nodes are 0 or more and sockets negative, so one number identifies a point without its kind.
ModelPoint* AModel::FindPointByValue(int32_t value) const {
    for (ModelPoint* point : points_) {
        if (point->value == value) return point;
    }
    return nullptr;
}

// Does not look for an existing point of that name; callers that want one point a name search
// first. The list holds pointers, so growing it does not move the points.
ModelPoint* AModel::AddPoint(const Symbol& name, int32_t value) {
    auto* point = new ModelPoint{name, value};
    points_.Add(point);
    return point;
}

// The flag is tested before it is set: on a second hand-over the former object is an outside one
// and is only replaced, not removed.
void AModel::SetOutsideObject(EngineHandle object) {
    if ((info_.flags & ModelInfo::kFlagOutsideObject) == 0) RemovePrototype();
    info_.flags |= ModelInfo::kFlagOutsideObject;
    prototype_ = object;
}

int AModel::BuildEngineTables() {
    if ((info_.flags & ModelInfo::kFlagOutsideObject) == 0) {
        RemovePrototype();
        EngineCreateRecord record;
        record.Clear();
        record.objectType = kObjectTypeModel;
        record.flags = kPrototypeFlags;
        record.position = EngineVector{0.0f, 0.0f, 0.0f};
        record.scale = EngineVector{1.0f, 1.0f, 1.0f};
        record.rotation = EngineRotation{0.0f, 0.0f, 0.0f, 1.0f};
        CopyBounded(record.filename, sizeof record.filename, info_.fileName.Text());
        prototype_ = CreateEngineObject(&record);
        // Registered before the result is tested, so the file is listed even when the engine
        // refuses the object.
        if (CacheMng != nullptr) CacheMng->AddFile(record.filename, kCacheModelFile);
        if (prototype_ == 0) {
            record.ReleaseBuffers();
            return 1;
        }
    }
    // Without the engine interfaces the tables stay as they are and the build still counts as a
    // success.
    if (prototype_ == 0 || EngineModel == nullptr || EngineTovel == nullptr) return 0;

    // A second build (the receiving side's object) updates the points it finds by
    // name and kind instead of listing them again: instances hold them by address.
    std::unordered_map<int64_t, ModelPoint*> known;
    known.reserve(static_cast<size_t>(points_.Count()));
    // Doubling the id leaves the lowest bit for the kind: id 7 gives 14 as a node and 15 as a
    // socket, so the two never meet. The 64-bit key keeps the doubling from overflowing.
    const auto keyOf = [](const Symbol& name, bool socket) {
        return static_cast<int64_t>(name.Id()) * 2 + (socket ? 1 : 0);
    };
    for (ModelPoint* point : points_)
        known.emplace(keyOf(point->name, point->IsSocket()), point);
    // New points enter the map as well, so two nodes of one name within a build share a point,
    // which ends with the later value.
    const auto put = [&](const char* text, int32_t value, bool socket) {
        const Symbol name(text);
        auto found = known.find(keyOf(name, socket));
        if (found != known.end()) {
            found->second->value = value;
        } else {
            known.emplace(keyOf(name, socket), AddPoint(name, value));
        }
    };

    char name[kEngineNameSize];
    ModelNode node = kModelNone;
    ModelNode next = kModelNone;
    while (EngineModel->GetNextNode(prototype_, node, &next) == kEngineOk) {
        // The cursor moves on before handle 0 is skipped; skipping first would ask for the same
        // node again without end.
        node = next;
        if (node == 0) continue;
        // Emptied before each query, so that a query that writes nothing does not leave the
        // previous name in the buffer.
        name[0] = '\0';
        EngineModel->GetNodeName(prototype_, node, name, sizeof name);
        put(name, static_cast<int32_t>(node), false);
    }

    info_.sockets.Clear();
    uint32_t socketCount = 0;
    if (EngineTovel->GetSocketCount(prototype_, &socketCount) != kEngineOk) socketCount = 0;
    for (uint32_t i = 0; i < socketCount; ++i) {
        name[0] = '\0';
        if (EngineTovel->GetSocketName(prototype_, i, name, sizeof name) != kEngineOk) continue;
        ModelSocket socket = 0;
        if (EngineModel->GetSocket(prototype_, name, &socket) != kEngineOk) continue;
        info_.sockets.Add(scene::SymbolEntry{Symbol(name), static_cast<int32_t>(socket)});
        // Socket 0 becomes -1 and socket 3 becomes -4; SocketHandle turns -4 back into 3. The
        // shift by one keeps socket 0 apart from node 0.
        put(name, -1 - static_cast<int32_t>(socket), true);
    }

    // The pieces of the model info stay in front (value 0); those of a former build
    // are replaced. A piece the engine does not resolve gets -1.
    if (enginePieces_ > 0 && enginePieces_ <= info_.pieces.Count())
        info_.pieces.Resize(info_.pieces.Count() - enginePieces_);
    // Counted anew below. With 2 pieces from the info and 5 from the engine the list holds 7; the
    // next build cuts it to 2 before appending again.
    enginePieces_ = 0;
    uint32_t pieceCount = 0;
    if (EngineTovel->GetPieceCount(prototype_, &pieceCount) != kEngineOk) pieceCount = 0;
    for (uint32_t i = 0; i < pieceCount; ++i) {
        name[0] = '\0';
        if (EngineTovel->GetPieceName(prototype_, i, name, sizeof name) != kEngineOk) continue;
        ModelPiece piece = 0;
        const int32_t value = EngineModel->GetPiece(prototype_, name, &piece) == kEngineOk
                                  ? static_cast<int32_t>(piece)
                                  : -1;
        info_.pieces.Add(scene::SymbolEntry{Symbol(name), value});
        ++enginePieces_;
    }
    return 0;
}
