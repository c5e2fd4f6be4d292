// The container library: lists, ordered list, stack, hash table, binary and
// multi-way trees, and the object list.
#pragma once

#include "qzhash.h"
#include "qzlist.h"
#include "qzmtree.h"
#include "qzobjectlst.h"
#include "qztree.h"
