// The log's level: the options' LoggingLevel, set once at start-up. Lines
// written every battle frame are kept only at kLogVerbose and above, so a
// long battle's log stays small by default.
#pragma once

inline constexpr int kLogVerbose = 1;

void SetLogLevel(int level);
int GetLogLevel();
inline bool IsLogVerbose() { return GetLogLevel() >= kLogVerbose; }
