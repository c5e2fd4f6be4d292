// The CMIS operation stream and the record printer. The stream is a binary
// script of operations (little-endian, no header); its readers build in the
// caller's buffer the records that decoding a received indication would
// build, and the printer writes the interface's records as indented text.
// Input and output are standard input and output, bound at the first use
// (FakeBindStreams binds others before that).
#ifndef QZEFAKE_H
#define QZEFAKE_H

#include <stdio.h>

#include "qzcerrors.h"
#include "qzcops.h"
#include "qzcrecords.h"

// Binds the stream's input and the printer's output (null keeps the
// present or the standard one).
void FakeBindStreams(FILE* in, FILE* out);

// The stream's top-level codes: an S16, or -1 at the end of input.
int FakeReadShort(void);
// An S32, or -1 at the end of input.
int FakeReadLong(void);

// The indication readers: the octets of buffer used, -5 when room is too
// small (the stream is back at the start of the operation; retry with
// more), or -1 (a bad or truncated stream).
int FakeCreateInd(unsigned char* msg, QZcPDUCntl* cntl, unsigned char* buffer, int room, QZcCreateObject** object,
                  QZcOpParmsPair* vvector);
int FakeDeleteInd(unsigned char* msg, QZcPDUCntl* cntl, unsigned char* buffer, int room, QZcObject** object,
                  QZcOpParmsPair* vvector);
int FakeGetInd(unsigned char* msg, QZcPDUCntl* cntl, unsigned char* buffer, int room, QZcObject** object,
               QZcOpParmsPair* vvector);
int FakeSetInd(unsigned char* msg, QZcPDUCntl* cntl, unsigned char* buffer, int room, QZcObject** object,
               bool* confirmed, QZcModList** modlist, QZcOpParmsPair* vvector);
int FakeActionInd(unsigned char* msg, QZcPDUCntl* cntl, unsigned char* buffer, int room, QZcObject** object,
                  bool* confirmed, QZcActionType** type, QZcOpParmsPair* vvector);
int FakeEventInd(unsigned char* msg, QZcPDUCntl* cntl, unsigned char* buffer, int room, QZcObject** object,
                 bool* confirmed, QZcEventType** type, QZcOpParmsPair* vvector);
// An operation's parameter lists as a confirmation carries them: 0, -5 or -1.
int FakeCnf(unsigned char* msg, QZcPDUCntl* cntl, unsigned char* buffer, int room, QZcOpParmsPair* vvector);
// Mode 1: 2048. Otherwise reads an operation header into cntl: 1, or -1.
int FakeReceive(QZcRcvHandle handle, int mode, QZcPDUCntl* cntl, int32_t length, unsigned char* msg);

// ---- printer ---------------------------------------------------------------------------
void PrintObjectId(const QZcObjectId* id);
void PrintValue(const char* indent, const QZcValue* value);
void PrintGenTime(const char* indent, const QZcGenTime* time);
void PrintAnyType(const char* indent, const QZcAnyType* any);
void PrintInstance(const QZcObjectInstance* instance);
void PrintObject(const QZcObject* object);
void PrintCreateObject(const QZcCreateObject* object);
void PrintAttrList(const QZcAttrList* list);
void PrintAttrIdList(const QZcAttrIdList* list);
void PrintCmisError(const QZcErrors* error);
void PrintParmList(const QZcOpParmsPair* vvector);

int FakeActionRsp(int32_t bind_id, int32_t req_id, QZcOpParmsPair* vvector);
int FakeCreateRsp(int32_t bind_id, int32_t req_id, QZcOpParmsPair* vvector);
int FakeDeleteRsp(int32_t bind_id, int32_t req_id, QZcOpParmsPair* vvector);
int FakeEventRsp(int32_t bind_id, int32_t req_id, QZcOpParmsPair* vvector);
int FakeGetRsp(int32_t bind_id, int32_t req_id, QZcOpParmsPair* vvector);
int FakeSetRsp(int32_t bind_id, int32_t req_id, QZcOpParmsPair* vvector);
int FakeCreateReq(int32_t bind_id, QZcCreateObject* object, QZcOpParmsPair* vvector, QZcRcvHandle* rcv,
                  int32_t* status);
int FakeOperationReq(int kind, int32_t bind_id, QZcObject* object, QZcOpParmsPair* vvector, QZcRcvHandle* rcv,
                     int32_t* status);
int FakeOpen(const char* node, const char* application, const char* password, const char* characteristics,
             QZcRcvHandle* rcv);
int FakeClose(int32_t bind_id);

// The streams bound (for the printer's and reader's own files).
FILE* fake_in(void);
FILE* fake_out(void);

#endif
