#pragma once
// The vector functions of the LIST command ("LIST Vector = function [list]"):
// a script keeps a vector (a position, a direction, orientation angles in
// degrees, a colour) as the first three values of a list. A is read from the
// host's default list, B (for the functions of two operands) from the named
// list of the second argument; values that are missing count as 0 and values
// past the third are ignored. The result replaces the default list as three
// FLOAT values in every case, (0, 0, 0) for an unknown function or a missing
// second list.
//
//   one operand:  "ZOri" "OriX" "OriY" "OriZ" "Length" "Normalize"
//                 "Illumination" "Spot"
//   two operands: "+" "-" "*" "Cross" "Dot" "Rotate"
//
// "Illumination" and "Spot" ask the location the host stands in, which is a
// world object: scripting reaches it through VectorServices, which the world
// objects fill when they start.

#include "database/typed_value.h"
#include "foundation/seam.h"
#include "foundation/vec3.h"

class RecordProxy;
class ScriptHost;

struct VectorServices {
    // The light at the point in the location, as three factors; (1, 1, 1)
    // while the entry is empty.
    SeamEntry<Vec3(RecordProxy* location, const Vec3& point)> illumination{
        "VectorServices::illumination"};
    // The point an object may stand on nearest to the point in the location;
    // the point itself while the entry is empty.
    SeamEntry<Vec3(RecordProxy* location, const Vec3& point)> freePoint{
        "VectorServices::freePoint"};
};

// The one set of services; every entry empty until the world objects fill it.
VectorServices& GetVectorServices();

// Runs the function that the first argument names on the host's lists and
// stores the result in its default list.
void RunVectorFunction(const TypedValueArray& arguments, ScriptHost& host);
