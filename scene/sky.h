#pragma once
// The sky cube: a textured box drawn around the viewer whose six faces each show a
// texture sequence; it follows the current camera with a lag and turns slowly.
// Placed, it reads and replicates its settings; started, it takes the six face
// players and joins the sky object list (TheSkyObjectList), which deletes it at a
// world reset. ASkyCube::Update is the frame step (follow and turn); nothing in the
// module calls it. Registered as "ASkyCube" with the plug-in name "SkyObjectPlugin".

#include <cstdint>
#include <string>

#include "foundation/symbol.h"
#include "foundation/vec4.h"
#include "scene/scene_classes.h"

class WSequencePlayer;

// A node object kept in a sky list, with a shown flag and a name.
class WSkyObject : public WNodeObject {
public:
    WSkyObject() = default;
    // Leaves its list (without being deleted there).
    ~WSkyObject() override;

    int Save(WFileBase& file) override;
    int Load(WFileBase& file) override;
    void OnShow() override { shown_ = 1; }
    void OnHide() override { shown_ = 0; }
    int GetTypeCode() const override { return kTypeEffect; }

    // Keeps the list and appends itself unless listed there.
    void JoinList(ObjectList* list);
    // Leaves the list, the others keeping their order; deletes itself when asked.
    void LeaveList(bool deleteSelf);

    ObjectList* List() const { return list_; }
    bool IsShown() const { return shown_ != 0; }

private:
    ObjectList* list_ = nullptr;
    uint8_t shown_ = 1;
    Symbol name_;
};

class WSky : public WSkyObject {
public:
    static constexpr int kFaces = 6;
    // The face order: up, down, front, back, right, left.
    static constexpr const char* kFaceWords[kFaces] = {"up", "dn", "fr", "bk", "rt", "lf"};

    WSky() = default;
    // Gives the face players back.
    ~WSky() override;

    const Vec4& Size() const { return size_; }
    const Vec4& Inner() const { return inner_; }
    const float* Angles() const { return angles_; }
    float Alpha() const { return alpha_; }
    WSequencePlayer* FacePlayer(int face) const;

protected:
    Vec4 size_{2000.0f, 2000.0f, 2000.0f, 0.0f};
    Vec4 inner_{20.0f, 20.0f, 20.0f, 0.0f};
    float angles_[3] = {0.0f, 0.0f, 0.0f};
    float alpha_ = 1.0f;
    WSequencePlayer* facePlayers_[kFaces] = {};
};

class ASkyCube : public WSky {
public:
    // The target the face players get.
    static constexpr int32_t kFaceTarget = 4;
    // The cube's corners (w 1) and its faces' texture coordinates (four pairs each).
    static const float kCorners[8][4];
    static const float kTexCoords[kFaces][4][2];

    // Registers size, inner, rotation speed, alpha and texture, in this order.
    ASkyCube();
    ~ASkyCube() override = default;

    // Reads "size", "inner", "rotation" (four floats), "alpha" and "texture", each
    // keeping its value when absent (texture: empty), then registers with the
    // distribution manager. 0.
    int Initialize() override;
    // Takes a player for each face, named by the texture with every '?' replaced by
    // the face's word, and joins the sky object list.
    void Start() override;
    // The frame step: on each axis where the current camera is at least inner away
    // from the centre, the centre moves to inner from the camera; the angles grow
    // by the rotation speed times the module clock's frame step.
    virtual void Update();

    // The texture name with every '?' replaced by the word.
    static std::string FaceName(const char* texture, const char* word);

    const Vec4& Centre() const { return centre_; }
    void SetCentre(const Vec4& centre) { centre_ = centre; }
    const Vec4& RotationSpeed() const { return rotation_; }
    const Symbol& Texture() const { return texture_; }

private:
    Vec4 centre_{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t word_ = 0;
    Symbol texture_;
    Vec4 rotation_{0.0f, 0.0f, 0.0f, 1.0f};
};
