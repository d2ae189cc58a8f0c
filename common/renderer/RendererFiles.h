// How the renderer's resource code finds and opens its data files: through
// the renderer's directory cache when it has one (the name as given, then
// its file name in each registered folder), else the name as given; every
// path goes through the platform's case-insensitive resolver.
#pragma once

#include <fstream>

#include "core/String.h"

// True with the path found in result; false with result unchanged.
bool FindRendererFile(String& result, const String& name);

// Opens a file by its program path for binary reading or writing.
bool OpenRendererFile(std::ifstream& in, const String& path);
bool CreateRendererFile(std::ofstream& out, const String& path);
// Removes a file the program itself wrote (a partly written cache file).
void RemoveRendererFile(const String& path);
