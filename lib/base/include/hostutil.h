// All of libhostutil's small utilities.
#pragma once

#include "qzcmd.h"
#include "qzelemlists.h"
#include "qzhexdump.h"
#include "qzicmp.h"
#include "qzlinereader.h"
#include "qzoidtree.h"
#include "qzrpcalloc.h"
