// The stand-in engine's model files ("Models/....ltb", the engine's own text format):
// the text read as the engine reads a model file, and in a model that reads every
// entry then found again by its name in capitals, as the game's calls name them.

#include <cctype>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/engine/model_file.h"

namespace {

std::string Capitals(std::string name) {
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    const platform::engine::ModelParse parse =
        platform::engine::ParseModel({reinterpret_cast<const char*>(data), size}, "fuzz.ltb");
    if (!parse.model) return 0;
    const platform::engine::ModelData& model = *parse.model;
    for (const auto& node : model.nodes)
        (void)model.FindNode(Capitals(node.name).c_str());
    for (const auto& socket : model.sockets)
        (void)model.FindSocket(Capitals(socket.name).c_str());
    for (const auto& piece : model.pieces)
        (void)model.FindPiece(Capitals(piece.name).c_str());
    for (const auto& anim : model.anims)
        (void)model.FindAnim(Capitals(anim.name).c_str());
    for (const std::string& set : model.weightSets)
        (void)model.FindWeightSet(Capitals(set).c_str());
    return 0;
}
