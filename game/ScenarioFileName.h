// File names that arrive from other machines or from data files name files
// of the scenarios folder; they are reduced to a plain name before anything
// opens them, so "..\..\x" or "/etc/x" can never reach outside that folder.
#pragma once

#include "core/String.h"

// The part after the last '\', '/' or ':'; an empty text for no name and for
// "." and "..".
String PlainFileName(const char* name);

// The scenarios folder followed by the plain name; an empty text when the
// plain name is empty, so that no folder is ever opened as a file.
String ScenarioFilePath(const char* name);
