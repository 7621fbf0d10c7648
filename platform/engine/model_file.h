#pragma once
// Model files of the stand-in engine ("Models/....ltb" under a resource root): a
// small line-based text format of our own, described in platform/engine/README.md.
// A model holds named nodes with parents and local transforms, sockets on nodes,
// pieces with their initial hidden flag, animations with their length and
// dimensions, and weight sets. Nodes, sockets, pieces, animations and weight sets are
// numbered from 0 in file order; those numbers are the handles ILTModel answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/api/engine_types.h"

namespace platform::engine {

// The limits of a model file: longer lines and names and further entries of a kind
// are errors.
inline constexpr std::size_t kModelMaxLine = 512;
inline constexpr std::size_t kModelMaxName = 127;
inline constexpr std::size_t kModelMaxEntries = 4096;
inline constexpr std::size_t kModelMaxFileSize = 4 * 1024 * 1024;
// The errors of a text kept in full; the further ones are only counted.
inline constexpr std::size_t kModelMaxErrors = 20;

struct ModelData {
    struct Node {
        std::string name;
        ModelNode parent = kModelNone;
        EngineTransform local;
        // The local transforms of the node's ancestors and its own, composed.
        EngineTransform model;
    };
    struct Socket {
        std::string name;
        ModelNode node = 0;
        EngineTransform local;
        EngineTransform model;
    };
    struct Piece {
        std::string name;
        bool hidden = false;
    };
    struct Anim {
        std::string name;
        uint32_t length = 0;
        EngineVector dims;
    };

    std::vector<Node> nodes;
    std::vector<Socket> sockets;
    std::vector<Piece> pieces;
    std::vector<Anim> anims;
    std::vector<std::string> weightSets;

    // The numbers of the entries of each kind by name, without regard to case
    // (kModelNone when there is none).
    uint32_t FindNode(const char* name) const { return Find(nodeNames, name); }
    uint32_t FindSocket(const char* name) const { return Find(socketNames, name); }
    uint32_t FindPiece(const char* name) const { return Find(pieceNames, name); }
    uint32_t FindAnim(const char* name) const { return Find(animNames, name); }
    uint32_t FindWeightSet(const char* name) const { return Find(weightSetNames, name); }

    using NameIndex = std::unordered_map<std::string, uint32_t>;
    NameIndex nodeNames;
    NameIndex socketNames;
    NameIndex pieceNames;
    NameIndex animNames;
    NameIndex weightSetNames;

private:
    static uint32_t Find(const NameIndex& index, const char* name);
};

struct ModelParse {
    // Set when the text had no error.
    std::optional<ModelData> model;
    // One line per error: "<source>:<line>: <what is wrong>", the first
    // kModelMaxErrors of them.
    std::vector<std::string> errors;
    // Every error, the ones not kept included.
    std::size_t errorCount = 0;
};

// Reads a model file's text; `source` names it in the errors. Each bad line gives
// one error and is skipped; a text with any error gives no model.
ModelParse ParseModel(std::string_view text, const std::string& source);

// outer applied after inner: the transform of something placed by inner in the frame
// that outer places.
EngineTransform Compose(const EngineTransform& outer, const EngineTransform& inner);
EngineVector Rotate(const EngineRotation& rotation, const EngineVector& vector);

}  // namespace platform::engine
