#pragma once
// The stand-in engine's model service ("ILTModel.Server"): nodes, sockets, pieces,
// animations, weight sets and animation trackers of the objects created as models
// (object type kObjectTypeModel with a model file, see model_file.h). Every call is
// appended to the server's call log.

#include <string>

#include "platform/engine/api/server_interface.h"
#include "platform/engine/server.h"

namespace platform::engine {

class Model final : public ILTModel {
public:
    explicit Model(Server* server) : server_(server) {}

    const char* GetClassName() const override { return "StandInModel"; }

    uint32_t GetNextNode(EngineHandle object, ModelNode node, ModelNode* next) override;
    uint32_t GetNodeName(EngineHandle object, ModelNode node, char* buffer, uint32_t size) override;
    uint32_t GetNode(EngineHandle object, const char* name, ModelNode* node) override;
    uint32_t GetSocket(EngineHandle object, const char* name, ModelSocket* socket) override;
    uint32_t GetPiece(EngineHandle object, const char* name, ModelPiece* piece) override;
    uint32_t GetNodeTransform(EngineHandle object, ModelNode node, EngineTransform* transform,
                              bool world) override;
    uint32_t GetSocketTransform(EngineHandle object, ModelSocket socket, EngineTransform* transform,
                                bool world) override;
    uint32_t GetPieceHideStatus(EngineHandle object, ModelPiece piece, bool* hidden) override;
    uint32_t SetPieceHideStatus(EngineHandle object, ModelPiece piece, bool hidden) override;

    uint32_t AddTracker(EngineHandle object, ModelTracker tracker) override;
    uint32_t RemoveTracker(EngineHandle object, ModelTracker tracker) override;
    uint32_t GetAnimIndex(EngineHandle object, const char* name, ModelAnim* anim) override;
    uint32_t SetCurAnim(EngineHandle object, ModelTracker tracker, ModelAnim anim) override;
    uint32_t GetCurAnim(EngineHandle object, ModelTracker tracker, ModelAnim* anim) override;
    uint32_t SetLooping(EngineHandle object, ModelTracker tracker, bool looping) override;
    uint32_t GetLooping(EngineHandle object, ModelTracker tracker, bool* looping) override;
    uint32_t SetPlaying(EngineHandle object, ModelTracker tracker, bool playing) override;
    uint32_t GetPlaying(EngineHandle object, ModelTracker tracker, bool* playing) override;
    uint32_t GetPlaybackState(EngineHandle object, ModelTracker tracker, uint32_t* state) override;
    uint32_t GetCurAnimLength(EngineHandle object, ModelTracker tracker, uint32_t* length) override;
    uint32_t GetCurAnimTime(EngineHandle object, ModelTracker tracker, uint32_t* time) override;
    uint32_t SetCurAnimTime(EngineHandle object, ModelTracker tracker, uint32_t time) override;
    uint32_t GetAnimRate(EngineHandle object, ModelTracker tracker, float* rate) override;
    uint32_t SetAnimRate(EngineHandle object, ModelTracker tracker, float rate) override;
    uint32_t GetAnimDims(EngineHandle object, ModelAnim anim, EngineVector* dims) override;

    uint32_t FindWeightSet(EngineHandle object, const char* name,
                           ModelWeightSet* weightSet) override;
    uint32_t SetWeightSet(EngineHandle object, ModelTracker tracker,
                          ModelWeightSet weightSet) override;
    uint32_t GetWeightSet(EngineHandle object, ModelTracker tracker,
                          ModelWeightSet* weightSet) override;
    uint32_t SetTrackerBlending(EngineHandle object, ModelTracker tracker, bool on) override;

private:
    // The object's model (null when the object is not a live model object).
    const ModelData* ModelOf(EngineHandle object) const;
    // The tracker of a live model object, or null.
    AnimTracker* TrackerOf(EngineHandle object, ModelTracker tracker) const;
    // Writes what read answers of the tracker into out and logs the call: 0, or an
    // error for an unknown tracker or a null out.
    template <typename T, typename Read>
    uint32_t ReadTracker(const char* call, EngineHandle object, ModelTracker tracker, T* out,
                         Read read);
    // Applies change to the tracker and logs the call with detail: 0, or an error for
    // an unknown tracker.
    template <typename Change>
    uint32_t ChangeTracker(const char* call, EngineHandle object, ModelTracker tracker,
                           const std::string& detail, Change change);
    // The object-space or world-space form of a model-space transform.
    EngineTransform Place(EngineHandle object, const EngineTransform& model, bool world) const;

    Server* server_;
};

}  // namespace platform::engine
