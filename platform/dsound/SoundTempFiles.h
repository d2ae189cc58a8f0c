// Temporary copies of sound data. They live in a private folder of the
// program's own, made on first use (mode 0700, under the system's temporary
// folder); only files made here are ever deleted.
#pragma once

#include <cstddef>
#include <string>

// Makes a new empty file and writes its path (at most size bytes including
// the terminator) into path; false when the folder or the file cannot be made.
bool CreateSoundTempFile(char* path, size_t size);

// Deletes a file made by CreateSoundTempFile; any other path is left alone
// (false).
bool DeleteSoundTempFile(const char* path);

// The private folder ("" until the first file was made).
std::string GetSoundTempFolder();

// Deletes the files still left from CreateSoundTempFile and the folder.
void RemoveSoundTempFolder();
