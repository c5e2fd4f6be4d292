// Records that travel as message parameters, with their layouts as the
// station's libraries use them. Records handed out by a message belong to the
// reader and are allocated with malloc, field by field, so that the owning
// library's free calls (free on every block) release them.
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

typedef unsigned int QZwObjectId;

struct QZwObjectIdList {
    int count;
    QZwObjectId* object_ids;
};

// ---- sealed security messages ----------------------------------------------

enum data_kind { token_kind = 0, message_kind = 1 };

struct token_struct {
    unsigned int token_length;
    void* token_value;
};

struct message_token_struct {
    unsigned int token_length;
    void* token_value;
    unsigned int message_length;
    void* message_value;
};

struct ZRSNetMsg {
    data_kind type;
    union {
        token_struct token;
        message_token_struct message;
    } sec_data;
};

// ---- collections -------------------------------------------------------------

struct zrCollectionDefn {
    char* name;
    char* desc;
    char* rule;
};

struct zrCollectionList {
    int count;
    zrCollectionDefn* collections;
};

struct zrCollectionChangeList {
    char* collection;
    QZwObjectIdList* list;
};

struct zrCollectionNameList {
    int count;
    char** names;
};

// ---- XDR filters ---------------------------------------------------------------
// One filter per record encodes, decodes and (XDR_FREE) releases it. Decoding
// bounds every count and length by the bytes left in the stream, so a hostile
// count cannot make it allocate more than the input could fill.
// Map API records get their filters here, beside these.
extern "C" {
bool_t xdr_qzw_text(XDR* xdrs, char** text);   // nullable text
bool_t xdr_QZwObjectIdList(XDR* xdrs, QZwObjectIdList* list);
bool_t xdr_ZRSNetMsg(XDR* xdrs, ZRSNetMsg* msg);
bool_t xdr_zrCollectionDefn(XDR* xdrs, zrCollectionDefn* defn);
bool_t xdr_zrCollectionList(XDR* xdrs, zrCollectionList* list);
bool_t xdr_zrCollectionChangeList(XDR* xdrs, zrCollectionChangeList* change);
bool_t xdr_zrCollectionNameList(XDR* xdrs, zrCollectionNameList* names);
}
