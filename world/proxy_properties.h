#pragma once
// The script properties every scriptable world object gives its script host:
// "BRANCH" (-1), the object's address "VISUAL", its placement and spot bound
// as "PosX" ... "OriZ", "SpotGroup", "SpotName", "SpotIndex", the record's
// "Name", "Replica", "Type", "Interface" (copied once), "Anchor" (bound,
// saved), the model part's floor and collision settings "fDropFac" ...
// "fCollision" (bound) and "Skin" (the chosen model variant, bound, saved).

#include <cstdint>

class ScriptHost;
class WorldProxy;

// The most own variables and bound views BindCommonProperties gives a host.
// It makes room for them in the host's variables; a caller that binds more
// right after it makes room for its own and these together first, so that
// the store is sized once.
inline constexpr int32_t kCommonOwnProperties = 6;
inline constexpr int32_t kCommonBoundProperties = 22;

// Binds and sets the common properties of the owner's host; an owner of null
// gives the host only "BRANCH".
void BindCommonProperties(ScriptHost& host, WorldProxy* owner);
