// The daemon's link to its postmaster: the bind as "QZORS_M", the message in
// hand, the decoding of indications and of information values into buffers
// that only grow, and the replies and error responses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qzcerrors.h"
#include "qzcrecords.h"

// The message in hand, decoded: what the handlers are given.
struct OrsIndication {
    QZcPDUCntl cntl{};
    QZcObject* object = nullptr;
    bool confirmed = false;
    QZcActionType* actionType = nullptr;
    // keyword/value pairs as the indication call filled them (ended by 0)
    QZcOpParmsPair vv[8]{};
};

// The bind: 0 with the socket in *fd, -1 when the postmaster refused it (the
// -1122 of a postmaster not yet accepting is not handled here: the caller
// retries on its timers).
int open_infrastructure(int* fd, int* code);
void close_infrastructure();
bool pmBound();

// 0 a message is in hand, -1 one was taken and dropped, 1 the link failed.
int do_QZcReceive(QZcPDUCntl* cntl);
// The message in hand kept aside (its bytes), and put back in hand later:
// for an event that waits until the slave is free to apply it.
void holdMessage(std::vector<unsigned char>* out);
void restoreMessage(const std::vector<unsigned char>& bytes);

// 0 when the message in hand is an action indication with a local-form
// action type; otherwise the sender has been answered (when it asked) and
// the result is 1.
int decode_action_ind(OrsIndication* ind);
int decode_get_ind(OrsIndication* ind);

// One information or reply value: 0 with *out in the value buffer, or 1.
int decode_any(const QZcAnyType* any, QZcValue** out);
// Into the encode buffer; the ANY is valid until the next encoding.
int encode_any(QZcAnyType* out, const QZcValue* value);

QZcScope* scoped_request(const QZcOpParmsPair* vv);
void* vvFind(const QZcOpParmsPair* vv, int keyword);

int send_action_response(const QZcPDUCntl& cntl, QZcOpParmsPair* vv, int linked = 0);
int send_get_response(const QZcPDUCntl& cntl, QZcOpParmsPair* vv);
void send_error_response(const QZcPDUCntl& cntl, QZcErrors* error);

// The get-list error for a get whose list names attributes the object does
// not have: one entry per asked id, in the order asked, the attribute that
// find gives or noSuchAttribute (5). now, when given, is the current time.
void send_get_list_error(const OrsIndication& ind, const QZcAttrIdList& ids,
                         const std::function<QZcAttribute*(const QZcAttributeId*)>& find, QZcObject* object,
                         QZcGenTime* now);
// The access-control parameter whose text is identity (its NUL counted).
QZcExternal accessControl(std::string& identity);

// An event report, which the registration service takes from nobody: left
// unanswered (traced) rather than refused.
bool isEventReport(const OrsIndication& ind);

// The common refusals, each answered only when confirmed.
void refuseClass(const OrsIndication& ind);                 // 0
void refuseAccess(const OrsIndication& ind);                // 2
void refuseAction(const OrsIndication& ind);                // 9
void refuseArgument(const OrsIndication& ind);              // 14
void refuseValue(const OrsIndication& ind, bool withInfo);  // 15
void refuseScope(const OrsIndication& ind, QZcScope* s);    // 16
void refuseResource(const OrsIndication& ind);              // 104
void refuseOperation(const OrsIndication& ind);             // 103
void refuseMistyped(const OrsIndication& ind);              // 102

// 0 when the indication names the class of these 11 arcs in its global
// form and no scope but the base object; else 1 after the refusal (who in
// the trace).
int check_class_scope(const OrsIndication& ind, const QZcOIdType* arcs, const char* who);

// 0 when the access control has the registration service's form; else the
// refusal has been sent and the result is 1.
int check_ac_format(const OrsIndication& ind, const QZcExternal* ac);
// Picks the access control and the information out of the action; with
// info null the action must carry none. 0, or 1 after the refusal.
int parse_action_vvector(const OrsIndication& ind, QZcExternal** ac, bool wantInfo, QZcAnyType** info,
                         QZcValue** value);

// The action's information as the registration messages carry it.
const QZcAnyType* actionInfo(const OrsIndication& ind);
// A Text: an OCTET STRING of at least one byte whose last byte is 0.
bool isText(const QZcValue* v, std::string* out = nullptr);
// A SEQUENCE of exactly n values; the elements at *elems.
bool isSequence(const QZcValue* v, int n, QZcValue** elems);

// A Text of s: its bytes and the NUL kept in *keep, which the value points
// into.
QZcValue textValue(const std::string& s, std::string* keep);
// A SEQUENCE of the n values at elems.
QZcValue sequenceValue(QZcValue* elems, int n);

// A non-confirmed action request; the library's result (negative on
// failure, message 38 logged).
int send_nc_action_request(QZcObject* object, int actionType, QZcOpParmsPair* vv);
// A confirmed action request and a get request: the request id the
// confirm will carry, or a negative code (message 38 logged).
int send_cf_action_request(QZcObject* object, int actionType, QZcOpParmsPair* vv);
int send_get_request(QZcObject* object, QZcOpParmsPair* vv);
// The confirm in hand decoded into the decode buffer, the keywords of vv
// filled: 0, or 1 when it cannot be read.
int decode_action_cnf(QZcPDUCntl* cntl, QZcOpParmsPair* vv);
int decode_get_cnf(QZcPDUCntl* cntl, QZcOpParmsPair* vv);
