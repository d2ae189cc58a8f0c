// Laying tread marks behind the ground vehicles: when a new pair starts, the
// marks made from the template "TreadMark" at the vehicle, and the step that
// adds a point every 8 units and finishes a mark after 64 units or on a
// bridge, handing it a lifetime of 60 s.
#pragma once

#include "core/Vector3.h"

class Actor;
class TreadMark;

namespace treadmarks {

inline constexpr float kPointSpacing = 8.0f;
inline constexpr float kMaxLength = 64.0f;
inline constexpr float kFinishedLifetime = 60.0f;

// The option "TreadMarks" is on, the window is not minimised, and the
// vehicle has just started, has just left a swamp or bridge, or has its
// drive destination behind it.
bool ShouldStartPair(const Actor& vehicle);
// A mark at the vehicle (its scale, position and orientation); null without
// the template.
TreadMark* StartMark(Actor& vehicle);
// Carries the mark on to the tread point (model space, scaled); the mark is
// forgotten (null) once it is finished.
void ExtendMark(const Actor& vehicle, TreadMark*& mark, const Vector3& treadPoint);

} // namespace treadmarks
