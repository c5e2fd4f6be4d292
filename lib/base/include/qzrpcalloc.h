// Allocation pair of the map program's RPC code.
#pragma once

// A block from malloc, or null when memory is short.
void* _rpc_malloc(unsigned size);
// Frees a block from _rpc_malloc (null is allowed).
void _rpc_free(void* ptr);
