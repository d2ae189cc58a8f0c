// File names that arrive from other machines or from data files name files
// of the scenarios folder; they are reduced to a plain name before anything
// opens them, so "..\..\x" or "/etc/x" can never reach outside that folder.
#pragma once

#include <fstream>

#include "core/String.h"

// The part after the last '\', '/' or ':'; an empty text for no name and for
// "." and "..".
String PlainFileName(const char* name);

// The scenarios folder followed by the plain name; an empty text when the
// plain name is empty, so that no folder is ever opened as a file.
String ScenarioFilePath(const char* name);

// A file name read from a data file (a briefing, a commander profile): a name
// with a drive or a ".." component counts as missing (empty text); any other
// name is reduced to its plain name.
String DataFileName(const char* name);

// The text folder followed by the file name (which starts with its own
// backslash), and the same below the language's folder.
String TextFilePath(const char* fileName);
String LanguageFilePath(const char* fileName);

// The installation folder's "terrain" folder followed by the plain name; an
// empty text when the plain name is empty.
String TerrainFilePath(const char* name);

// Opens a data file for reading through the resolver; false (nothing
// opened) when the path names no regular file.
bool OpenDataFile(const char* path, std::ifstream& file);
