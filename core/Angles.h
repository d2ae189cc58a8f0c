// Angle helpers of the movement code; angles in radians.
#pragma once

// The angle brought into [-pi, pi] by whole turns, in one step, so a huge
// angle costs no loop; a value that is not finite comes back unchanged and
// the caller decides what it means.
float WrapTurn(float angle);
