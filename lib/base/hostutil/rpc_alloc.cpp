// Allocation pair of the map program's RPC code.
#include "qzrpcalloc.h"

#include <cstdlib>

void* _rpc_malloc(unsigned size) { return std::malloc(size); }

void _rpc_free(void* ptr) { std::free(ptr); }
