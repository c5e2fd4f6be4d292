// The records of the postmaster module and of the BER runtime that the
// address and name routines read: the presentation address in its P form and
// the names a postmaster message carries (AE titles, distinguished names and
// their attribute values). Field names, order and widths are the module's:
// a CHOICE begins with its choice code t, a SEQUENCE with its presence mask m,
// a list is a count n and a fixed array v.
#pragma once

#include <cstdint>

// ---- values of the BER runtime ----------------------------------------------------

// OBJECT IDENTIFIER in fixed storage: length arcs of id.
struct objid {
    uint16_t length;
    int32_t id[64];
};

// OCTET STRING of any size; value lies in the decoder pool.
struct octstgv {
    int32_t length;
    unsigned char* value;
};

// BIT STRING: residue unused bits in the last of v.length data octets.
struct bits {
    int16_t residue;
    struct {
        int32_t length;
        unsigned char* data;
    } v;
};

// One complete element (identifier, length, contents) captured raw.
struct any_type {
    int32_t len;
    unsigned char* ptr;
    int16_t error;
};

// UTCTime and GeneralizedTime.
struct atime {
    int16_t tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_msec, ofs_min, ofs_hour, utc;
};

// EXTERNAL in fixed storage.
struct ext_type {
    int16_t ctxid;
    objid id;
    char objdesc[33];
    int16_t encoding;
    bits v;
};

// A bounded octet field of N octets: a 16-bit length and the octets inline.
template <int N>
struct PSERVERBoundedOcts {
    int16_t length;
    unsigned char value[N];
};

// ---- presentation address (P form) --------------------------------------------------

struct PSERVERPresentationAddress {
    int m;
    PSERVERBoundedOcts<32> psuf;
    PSERVERBoundedOcts<32> ssuf;
    PSERVERBoundedOcts<32> tsuf;
    PSERVERBoundedOcts<32> nsuf;
};

// ---- names ----------------------------------------------------------------------------

struct PSERVERFullSmi {
    int t;
    union {
        unsigned char smiBoolean;
        int32_t smiInt;
        bits smiBitstring;
        octstgv smiOctstring;
        objid smiObjectId;
        ext_type smiExternal;
        double smiReal;
        char* smiNumericStr;
        char* smiPrintStr;
        char* smiTeletexStr;
        char* smiVideotexStr;
        char* smiIa5Str;
        char* smiObjectDesc;
        atime smiUtctime;
        atime smiGentime;
        char* smiGraphicStr;
        char* smiVisibleStr;
        octstgv smiGeneralStr;
    } v;
};

struct PSERVERAttributeValue {
    int t;
    union {
        any_type av;
        struct {
            int t;
            union {
                unsigned char boolean;
                bits bitstring;
                double real;
                atime utctime;
                atime gtime;
                PSERVERBoundedOcts<8> int64;
                PSERVERBoundedOcts<16> int128;
                int32_t int32;
                int16_t int16;
            } v;
        } wycksmi;
        struct {
            int t;
            union {
                octstgv arbitrary;
                int16_t proxyIndex;
                PSERVERBoundedOcts<4> inetAddr;
                octstgv domainName;
                octstgv mac802Addr;
                octstgv x121Addr;
                octstgv nsap;
                octstgv netbiosName;
                octstgv snaName;
                objid adminId;
            } v;
        } cmotSysId;
        PSERVERFullSmi* fullsmi;
        PSERVERBoundedOcts<4> internet;
        int32_t counter;
        int32_t gauge;
        int32_t ticks;
        octstgv arbitrary;
        int32_t snumber;
        octstgv sstring;
        octstgv real;
        objid object;
    } v;
};

struct PSERVERAttributeValueAssertion {
    int m;
    objid attributeType;
    PSERVERAttributeValue attributeValue;
};

struct PSERVERRelativeDistinguishedName {
    int n;
    PSERVERAttributeValueAssertion v[6];
};

struct PSERVERRDNSequence {
    int n;
    PSERVERRelativeDistinguishedName* v[16];
};

struct PSERVERAETitle {
    int t;
    union {
        struct {
            int m;
            PSERVERRDNSequence apTitle;
            PSERVERRelativeDistinguishedName* aeQualifier;
            int16_t apInvoc;
            int16_t aeInvoc;
        } form1;
        struct {
            int m;
            objid apTitle;
            int16_t aeQualifier;
            int16_t apInvoc;
            int16_t aeInvoc;
        } form2;
    } v;
};
