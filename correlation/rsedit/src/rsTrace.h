// The editor's trace lines: written to the program log only while bit 128
// of AOTDEBUG is set.
#pragma once

#include "aotlog.h"

constexpr int32_t kEditorTrace = 0x80;

#define RS_TRACE AOT_TRACE(kEditorTrace)
