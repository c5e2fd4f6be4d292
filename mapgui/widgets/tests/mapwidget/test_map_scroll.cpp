#include "MapFixture.h"
