#pragma once
// Moved to settings/text.h; kept until engine/reset_run.cpp includes that.
#include "settings/text.h"
