// The check the options apply to the player and game names.
#pragma once

#include "core/String.h"

// True when some byte of the text is an ASCII letter or digit; bytes 128 to
// 255 never count.
bool HasAlphanumeric(const String& text);
