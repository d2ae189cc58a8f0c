// The shared scratch folder and current-folder guard.
#pragma once

#include "fixtures/TempFolder.h"
