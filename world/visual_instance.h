#pragma once
// VisualInstance: one running effect of a model, published to every client
// (the client module draws it). An instance whose flags are not 0 takes a
// pooled id while it is published; ids are reused, the last released first.
// Clients are told when an instance is published (client data kind 10), when
// it changes (kind 11) and when it is withdrawn (kind 12); an instance without
// an id is announced once and never changed or withdrawn on the clients.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_string.h"
#include "foundation/vec3.h"

class TextDocument;
struct VisualDescription;

class VisualInstance {
public:
    explicit VisualInstance(int32_t flags = 0);

    // Takes a pooled id when flags is not 0 (else id -1) and announces the
    // instance to every client.
    static void Publish(VisualInstance& instance);
    // Announces a change; nothing for an instance without an id.
    static void PublishChange(VisualInstance& instance);
    // Announces the release, gives the id back to the pool and clears it;
    // nothing for an instance without an id.
    static void Withdraw(VisualInstance& instance);

    // The pool's counter of ids handed out (ids are never given back to it)
    // and its stack of released ids; ResetPool empties both (tests).
    static int32_t PoolCounter();
    static void ResetPool();

    // Fills the instance from the current "effect" block of a definition
    // document (see world/effect_definition.h); the flags are made anew.
    void ReadDefinition(const TextDocument& document);
    // Turns the three axes by Euler angles in degrees; the position stays.
    void Rotate(const Vec3& degrees);
    // What the clients are told of the instance (client data kinds 10 and 11).
    VisualDescription Describe() const;

    Atom name;
    // Socket address the effect is attached to.
    SharedString spot;
    Vec3 position;
    Vec3 axisX{1.0f, 0.0f, 0.0f};
    Vec3 axisY{0.0f, 1.0f, 0.0f};
    Vec3 axisZ{0.0f, 0.0f, 1.0f};
    float duration = 1.0f;
    float intensity = 1.0f;
    float scale = 1.0f;
    float density = 1.0f;
    // Bit 0 permanent, 1 server, 4 free position, 5-7 free axes, 8 interface.
    int32_t flags = 0;
    // The pooled id while published; -1 otherwise.
    int32_t id = -1;
};
