// Keeps the log's finished lines back instead of writing them (main thread
// only): a step that reads as a trial holds its readers' lines and logs one
// line of its own. Null writes again; returns the list it replaces.
#pragma once

#include <string>
#include <vector>

std::vector<std::string>* HoldLogLines(std::vector<std::string>* held);
