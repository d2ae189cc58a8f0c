// The path search inside one containment record: legal end points, the
// crossings of the straight line with the area's outlines, the graph search
// between the crossed corners and the shortcuts from both ends.
#pragma once

#include "core/Vector2.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/Polygon.h"

// Offsets that move points to legal places: inside the area search, for
// ground points prepared for bridge routing, and for graph corners used as
// waypoints.
inline constexpr float kSearchOffset = 0.5f;
inline constexpr float kLandPointOffset = 20.0f;
inline constexpr float kCornerOffset = 50.0f;

// Appends to path: S, then S's legal substitute when it was moved, the
// corridor and the goal (or its substitute). True when the path ends at G.
// A record without outer areas gives [S, G] and true.
bool FindPathInRecord(ContainmentInfo& record, const Vector2& S, const Vector2& G, Polygon& path);
// FindPathInRecord without clearing the path; on success the path's length
// is recomputed.
bool FindRecordPath(ContainmentInfo& record, const Vector2& start, const Vector2& goal, Polygon& path);
