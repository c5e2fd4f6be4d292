// What the postmaster client calls outside libqzc: the support library's
// link trace and error trace, and the object registration client.
#pragma once

#include "qzcmapi.h"
#include "qzsregistrar.h"
