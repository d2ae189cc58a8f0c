// Angle helpers of the movement code; angles in radians.
#pragma once

// The angle brought into [-pi, pi] by whole turns, in one step, so a huge
// angle costs no loop. An angle inside [-pi, pi] comes back as it is (pi
// stays pi); a value that is not finite gives 0, no turn.
float WrapTurn(float angle);
