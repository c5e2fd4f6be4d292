// XDR codecs of the topology records. Each stored record starts with a version
// word: a codec reads every version it knows and writes the newest. The codecs
// run in the three XDR directions (encode, decode, free); on decode a null
// record pointer makes the codec allocate the record. 1 on success, 0 on
// failure with error 26 (or 20 for a missing record pointer) recorded.
#pragma once

#include "topo_records.h"

#include <rpc/types.h>
#include <rpc/xdr.h>

// Newest versions written.
#define TOPO_XDR_OBJ_VERSION 2
#define TOPO_XDR_TOPOINFO_VERSION 3
#define TOPO_XDR_NETWORK_VERSION 3
#define TOPO_XDR_SEGMENT_VERSION 3
#define TOPO_XDR_IFINFO_VERSION 6
#define TOPO_XDR_NODEINFO_VERSION 7
#define TOPO_XDR_IFINFO1_VERSION 5
#define TOPO_XDR_NODEINFO1_VERSION 5

#ifdef __cplusplus
extern "C" {
#endif

bool_t xdr_obj(XDR* xdrs, Obj* obj);
bool_t xdr_topoinfo(XDR* xdrs, TopoInfo* ti);
bool_t xdr_network(XDR* xdrs, Network* net);
bool_t xdr_segment(XDR* xdrs, Segment* seg);
bool_t xdr_nodeinfo(XDR* xdrs, NodeInfo* node);
bool_t xdr_if_info(XDR* xdrs, IfInfo* ifp);
// The older generation: nodes up to version 5 with interfaces up to 5.
bool_t xdr_nodeinfo1(XDR* xdrs, NodeInfo* node);
bool_t xdr_if_info1(XDR* xdrs, IfInfo* ifp);
// Any record: its kind (four bytes), then the kind's codec.
bool_t xdr_object(XDR* xdrs, Obj* obj);

// The same records read straight from their stored bytes (the words the
// routines above read from an XDR stream); a new record, or null when the
// bytes hold no whole record of the kind.
void* readTopoInfo(const char* data, int length);
void* readNetwork(const char* data, int length);
void* readSegment(const char* data, int length);
void* readNodeInfo(const char* data, int length);
void* readIfInfo(const char* data, int length);
void* readNodeInfo1(const char* data, int length);
void* readIfInfo1(const char* data, int length);

#ifdef __cplusplus
}
#endif
