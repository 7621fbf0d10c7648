#pragma once
// Engine objects from the framework side: creation of "BaseClass" objects, and the
// conversion between an object's position and rotation (a quaternion x, y, z, w) and
// the framework's Matrix4 (row-major, m[r][c] at 4r + c).

#include "foundation/matrix4.h"
#include "foundation/vec4.h"
#include "platform/engine/api/engine_types.h"

// Creates an object of the engine class "BaseClass" from the record; its handle, or 0
// when the engine creates none.
EngineHandle CreateEngineObject(EngineCreateRecord* record);

// Rows 0 to 2 of out are the columns of the object's rotation matrix and row 3 its
// position; the fourth element of every row is 1.
void GetEngineObjectTransform(EngineHandle object, Matrix4* out);
// Sets the object's rotation from the transpose of m's rotation part, then its
// position from m's row 3. Undoes GetEngineObjectTransform.
void SetEngineObjectTransform(EngineHandle object, const Matrix4& m);

// The rotation matrix of a quaternion (row 3 and column 3 as the identity's). A zero
// quaternion gives the identity.
void QuaternionToMatrix(const Vec4& q, Matrix4* out);
// The quaternion of a rotation matrix.
void MatrixToQuaternion(Vec4* out, const Matrix4& m);
