#include "openssl_anchor.h"

#include <openssl/asn1.h>
#include <openssl/asn1t.h>

// The templates model the alternatives the benchmark's messages use: the
// local and global forms of an identifier, the non-specific instance, and
// every value kind an attribute or an SNMP binding carries here. The field
// types only document what OpenSSL keeps there; the templates place them.

extern "C" {

typedef struct {
    int type;
    union {
        ASN1_OBJECT* global;
        ASN1_INTEGER* local;
    } d;
} QZB_ID;

ASN1_CHOICE(QZB_ID) = {
    ASN1_IMP(QZB_ID, d.global, ASN1_OBJECT, 0),
    ASN1_IMP(QZB_ID, d.local, ASN1_INTEGER, 1),
} ASN1_CHOICE_END(QZB_ID)

typedef struct {
    int type;
    union {
        ASN1_OCTET_STRING* nonSpecific;
    } d;
} QZB_INSTANCE;

ASN1_CHOICE(QZB_INSTANCE) = {
    ASN1_IMP(QZB_INSTANCE, d.nonSpecific, ASN1_OCTET_STRING, 3),
} ASN1_CHOICE_END(QZB_INSTANCE)

typedef struct {
    int type;
    union {
        ASN1_INTEGER* integer;
        ASN1_OCTET_STRING* string;
        ASN1_NULL* null;
        ASN1_OBJECT* object;
        ASN1_OCTET_STRING* internet;
        ASN1_INTEGER* counter;
        ASN1_INTEGER* gauge;
        ASN1_INTEGER* ticks;
        ASN1_OCTET_STRING* arbitrary;
    } d;
} QZB_VALUE;

#define QZB_APP_IMP(st, field, type, tag) ASN1_EX_TYPE(ASN1_TFLG_IMPTAG | ASN1_TFLG_APPLICATION, tag, st, field, type)

ASN1_CHOICE(QZB_VALUE) = {
    ASN1_SIMPLE(QZB_VALUE, d.integer, ASN1_INTEGER),
    ASN1_SIMPLE(QZB_VALUE, d.string, ASN1_OCTET_STRING),
    ASN1_SIMPLE(QZB_VALUE, d.null, ASN1_NULL),
    ASN1_SIMPLE(QZB_VALUE, d.object, ASN1_OBJECT),
    QZB_APP_IMP(QZB_VALUE, d.internet, ASN1_OCTET_STRING, 0),
    QZB_APP_IMP(QZB_VALUE, d.counter, ASN1_INTEGER, 1),
    QZB_APP_IMP(QZB_VALUE, d.gauge, ASN1_INTEGER, 2),
    QZB_APP_IMP(QZB_VALUE, d.ticks, ASN1_INTEGER, 3),
    QZB_APP_IMP(QZB_VALUE, d.arbitrary, ASN1_OCTET_STRING, 4),
} ASN1_CHOICE_END(QZB_VALUE)

typedef struct {
    QZB_ID* id;
    QZB_VALUE* value;
} QZB_ATTRIBUTE;

ASN1_SEQUENCE(QZB_ATTRIBUTE) = {
    ASN1_SIMPLE(QZB_ATTRIBUTE, id, QZB_ID),
    ASN1_SIMPLE(QZB_ATTRIBUTE, value, QZB_VALUE),
} ASN1_SEQUENCE_END(QZB_ATTRIBUTE)

typedef struct {
    QZB_ID* cls;
    QZB_INSTANCE* instance;
    ASN1_GENERALIZEDTIME* time;
    void* attributes;  // STACK_OF(QZB_ATTRIBUTE)
} QZB_GETRESULT;

// The attribute list is a SET OF kept in its order, as the codec writes it:
// under the implicit tag [6] a SEQUENCE OF travels alike, and OpenSSL sorts
// a SET OF into DER order when it writes one.
ASN1_SEQUENCE(QZB_GETRESULT) = {
    ASN1_OPT(QZB_GETRESULT, cls, QZB_ID),
    ASN1_OPT(QZB_GETRESULT, instance, QZB_INSTANCE),
    ASN1_IMP_OPT(QZB_GETRESULT, time, ASN1_GENERALIZEDTIME, 5),
    ASN1_EX_TYPE(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 6, QZB_GETRESULT, attributes,
                 QZB_ATTRIBUTE),
} ASN1_SEQUENCE_END(QZB_GETRESULT)

ASN1_ITEM_TEMPLATE(QZB_GETRESULT_MSG) =
    ASN1_EX_TEMPLATE_TYPE(ASN1_TFLG_EXPLICIT, 4, QZB_GETRESULT_MSG, QZB_GETRESULT)
ASN1_ITEM_TEMPLATE_END(QZB_GETRESULT_MSG)

typedef struct {
    ASN1_OBJECT* name;
    QZB_VALUE* value;
} QZB_VARBIND;

ASN1_SEQUENCE(QZB_VARBIND) = {
    ASN1_SIMPLE(QZB_VARBIND, name, ASN1_OBJECT),
    ASN1_SIMPLE(QZB_VARBIND, value, QZB_VALUE),
} ASN1_SEQUENCE_END(QZB_VARBIND)

typedef struct {
    ASN1_INTEGER* requestId;
    ASN1_INTEGER* errorStatus;
    ASN1_INTEGER* errorIndex;
    void* bindings;  // STACK_OF(QZB_VARBIND)
} QZB_PDU;

ASN1_SEQUENCE(QZB_PDU) = {
    ASN1_SIMPLE(QZB_PDU, requestId, ASN1_INTEGER),
    ASN1_SIMPLE(QZB_PDU, errorStatus, ASN1_INTEGER),
    ASN1_SIMPLE(QZB_PDU, errorIndex, ASN1_INTEGER),
    ASN1_SEQUENCE_OF(QZB_PDU, bindings, QZB_VARBIND),
} ASN1_SEQUENCE_END(QZB_PDU)

ASN1_ITEM_TEMPLATE(QZB_GETRESPONSE) =
    ASN1_EX_TEMPLATE_TYPE(ASN1_TFLG_IMPLICIT, 2, QZB_GETRESPONSE, QZB_PDU)
ASN1_ITEM_TEMPLATE_END(QZB_GETRESPONSE)

}  // extern "C"

namespace osslanchor {

namespace {

const ASN1_ITEM* item(Shape s) {
    return s == Shape::GetResult ? ASN1_ITEM_rptr(QZB_GETRESULT_MSG) : ASN1_ITEM_rptr(QZB_GETRESPONSE);
}

}  // namespace

void* decode(Shape s, const uint8_t* der, size_t len) {
    const unsigned char* p = der;
    return ASN1_item_d2i(nullptr, &p, static_cast<long>(len), item(s));
}

void release(Shape s, void* value) { ASN1_item_free(static_cast<ASN1_VALUE*>(value), item(s)); }

int encode(Shape s, void* value, uint8_t* out) {
    unsigned char* p = out;
    return ASN1_item_i2d(static_cast<ASN1_VALUE*>(value), &p, item(s));
}

}  // namespace osslanchor
