// The world every core test starts from: the statics as the process began, and no object left
// over from an earlier test. The test main resets after every test, whatever the test did.
#pragma once

namespace testworld {

// Records the world statics as they are now; the test main calls it once, before any test.
void Snapshot();

// Frees every entity, brush, material, texture, program, post effect, shadow object, action,
// constraint and rigid body that exists, and puts every world static back to its snapshot.
void Reset();

}  // namespace testworld
