#pragma once
// The Craft command: a script crafts a magic effect from the atoms of its
// host's default list and hands it, with where it comes from, whom it is aimed
// at, where it is placed and how it looks, to the world objects' request
// dispatcher. With a visual and a location the effect becomes a magic object
// spawned there, which receives a copy of the crafting host's list "Create";
// otherwise an effect aimed at a character is applied to it at once.
//
// Options (keyword ATOM then its values; the first occurrence counts, a
// keyword is only taken when enough values follow it):
//   "Craft" f      strength handed to the effect parser (0.0)
//   "FOR" f        duration in seconds, replacing the parser's
//   "FOCUS" path   the record aimed at
//   "BEGIN" path   where the effect starts (its origin placement)
//   "VISUAL" atom  the visual of the magic object to spawn
//   "Position" x y z   the target position
//   "Spot" path    the target spot ("name.n" of the group "socket", or
//                  "group@name.n")
//   "FROM" path    the source object
//
// Scripting sits below the world objects and the game rules: the effect, the
// placements and the dispatcher are reached through CraftServices, which the
// game rules (the effect's parse, copy and destruction) and the world objects
// (the rest) fill when they start. The command fills a MagicRequest
// (script/magic_request.h), which owns the parsed effect.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/seam.h"
#include "foundation/shared_array.h"
#include "foundation/vec3.h"
#include "script/magic_request.h"
#include "script/script_value.h"

class DbObject;
class MagicEffect;
class RecordProxy;
class ScriptHost;

struct CraftServices {
    // A new effect parsed from the words with the strength; null when the
    // words do not make a valid effect.
    SeamEntry<MagicEffect*(const AtomArray& words, float strength)> parseEffect{
        "CraftServices::parseEffect"};
    SeamEntry<void(MagicEffect* effect, float seconds)> setEffectDuration{
        "CraftServices::setEffectDuration"};
    // A whole copy of the effect (its lists shared), and the destruction of
    // an effect that parseEffect or copyEffect made: the ownership of a
    // MagicRequest's effect.
    SeamEntry<MagicEffect*(const MagicEffect* effect)> copyEffect{"CraftServices::copyEffect"};
    SeamEntry<void(MagicEffect* effect)> destroyEffect{"CraftServices::destroyEffect"};
    // The placement of the record's world object (name -1) or of the spot
    // (group, name, index) on it, as GetSpotPlacement gives it; false when
    // there is no such spot or no placed world object.
    SeamEntry<bool(DbObject* record, Atom group, Atom name, int32_t index, Vec3& position,
                   Vec3& orientation)>
        spotPlacement{"CraftServices::spotPlacement"};
    // The record of the world object that the path names (relative paths from
    // the host's object); null when none or when it has no record. With
    // `anyRecord` a record that has no world object counts too.
    SeamEntry<DbObject*(ScriptHost& host, Atom path, bool anyRecord)> resolveRecord{
        "CraftServices::resolveRecord"};
    // The record of the location that holds the host's object; null when none.
    SeamEntry<DbObject*(ScriptHost& host)> hostLocation{"CraftServices::hostLocation"};
    // The placement that "BEGIN" names: the path walked as far as it resolves,
    // the parts left over read as a spot on the object reached, or in the
    // location when nothing placed is reached. False, outputs untouched, when
    // it names nothing placed.
    SeamEntry<bool(ScriptHost& host, Atom path, DbObject* location, Vec3& position,
                   Vec3& orientation)>
        beginPlacement{"CraftServices::beginPlacement"};
    // The dispatcher of MagicRequest::Dispatch: the world object spawned, or
    // null.
    SeamEntry<RecordProxy*(const MagicRequest& request)> dispatch{"CraftServices::dispatch"};
};

CraftServices& GetCraftServices();

// Runs the command for the host with its default list and the command's
// arguments. A default list of fewer than four entries or an effect the
// parser rejects does nothing.
void RunCraftCommand(const ScriptValueList& defaultList, const TypedValueArray& options,
                     ScriptHost& host);
