// Debugging dumps of messages: the bytes in hexadecimal (libhostutil's dump,
// the only one in the process) and an indented listing of the BER structure
// whose SNMP fields are named by their position in the message.
#include <arpa/inet.h>

#include <cstdio>

#include "qzhexdump.h"
#include "qzsnmp_addr.h"
#include "qzsnmp_ber.h"
#include "qzsnmp_dump.h"

FILE* QZsnmpDumpFp = nullptr;
int QZsnmpDumpWithAsn = 1;
int QZsnmpDumpPacket = 0;

namespace {

constexpr int dumpIndent = 2;

// Listing state within one dump: the PDU being listed (0 outside one) and how
// many primitive fields at the PDU's own level have been seen.
int pduType = 0;
int seqNum = 0;

void linePrefix(int indent, int byteCnt) {
    fprintf(QZsnmpDumpFp, "  %4d:  ", byteCnt);
    for (int i = 0; i < indent; ++i) fputc(' ', QZsnmpDumpFp);
}

const char* constructedName(uint8_t type) {
    switch (type) {
    case 0x30:
    case 0x10:
        return "SEQUENCE";
    case 0x31:
    case 0x11:
        return "SET";
    case 0x00:
        return "UNIVERSAL";
    case 0xA0:
        return "GETREQUEST-PDU";
    case 0xA1:
        return "GETNEXTREQUEST-PDU";
    case 0xA2:
        return "GETRESPONSE-PDU";
    case 0xA3:
        return "SETREQUEST-PDU";
    case 0xA4:
        return "TRAP-PDU";
    default:
        return nullptr;
    }
}

bool isPrimitive(uint8_t type) {
    return (type >= 0x01 && type <= 0x07) || (type >= 0x40 && type <= 0x44);
}

void printErrorStatus(int32_t status) {
    static const char* const names[] = {"noError(0)",  "tooBig(1)",   "noSuchName(2)",
                                        "badValue(3)", "readOnly(4)", "genErr(5)"};
    if (status >= 0 && status <= 5)
        fputs(names[status], QZsnmpDumpFp);
    else
        fprintf(QZsnmpDumpFp, "invalid error-status:%d", status);
}

}  // namespace

void QZdumpPacket(const uint8_t* packet, int pkt_len) {
    QZsnmpDumpFp = stdout;
    fhexdump(QZsnmpDumpFp, packet, pkt_len);
    fputc('\n', QZsnmpDumpFp);
    if (QZsnmpDumpWithAsn) asn1dump(0, packet, pkt_len, 0);
}

int asn1dump(int indent, const uint8_t* packet, int pkt_len, int byteCnt) {
    QZsnmpDumpFp = stdout;
    if (indent == 0 || indent == dumpIndent) pduType = 0;
    const uint8_t* p = packet;
    int left = pkt_len;
    while (left > 0) {
        int contentLen = left;
        uint8_t type = 0;
        // The header decoder also refuses an element that overruns its level.
        const uint8_t* contents = asn_parse_header(p, &contentLen, &type);
        if (!contents) {
            fputs("could not parse packet\n", QZsnmpDumpFp);
            return -1;
        }
        int headerLen = static_cast<int>(contents - p);
        if (const char* name = constructedName(type)) {
            if (type >= 0xA0 && type <= 0xA4) pduType = type;
            linePrefix(indent, byteCnt);
            fprintf(QZsnmpDumpFp, "%s (0x%x): %u bytes\n", name, type,
                    static_cast<unsigned>(contentLen));
            if (asn1dump(indent + dumpIndent, contents, contentLen, byteCnt + headerLen) < 0)
                return -1;
        } else if (isPrimitive(type)) {
            if (printTypeVal(indent, type, pduType, static_cast<uint32_t>(contentLen), p, contents,
                             byteCnt) < 0)
                return -1;
        } else {
            fprintf(QZsnmpDumpFp, "could not decode asn.1 packet type 0x%x\n", type);
            return -1;
        }
        left -= headerLen + contentLen;
        p += headerLen + contentLen;
        byteCnt += headerLen + contentLen;
    }
    return 0;
}

int printTypeVal(int indent, uint8_t type, int pduType, uint32_t length, const uint8_t* data,
                 const uint8_t* contents, int byteCnt) {
    QZsnmpDumpFp = stdout;
    if (pduType == 0)
        seqNum = 0;
    else if (indent == 2 * dumpIndent)
        ++seqNum;
    const bool pduField = pduType != 0 && indent == 2 * dumpIndent;
    const bool trapField = pduField && pduType == 0xA4;
    linePrefix(indent, byteCnt);
    // The element as the decoders see it: its header and contents.
    int elementLen = static_cast<int>(contents - data) + static_cast<int>(length);
    uint8_t tag = 0;

    switch (type) {
    case 0x02:
    case 0x41:
    case 0x42:
    case 0x43: {
        const char* name = type == 0x02 ? "INTEGER" : type == 0x41 ? "COUNTER"
                           : type == 0x42 ? "GAUGE" : "TIMETICKS";
        bool errorStatus = false;
        if (type == 0x02 && indent == dumpIndent) {
            name = "INTEGER VERSION";
        } else if (type == 0x02 && trapField) {
            if (seqNum == 3) name = "INTEGER GENERIC-TRAP";
            if (seqNum == 4) name = "INTEGER SPECIFIC-TRAP";
        } else if (type == 0x02 && pduField) {
            if (seqNum == 1) name = "INTEGER REQUEST-ID";
            if (seqNum == 2) name = "INTEGER ERROR-STATUS", errorStatus = true;
            if (seqNum == 3) name = "INTEGER ERROR-INDEX";
        } else if (type == 0x43 && trapField && seqNum == 5) {
            name = "TIMETICKS TIME-STAMP";
        }
        int32_t value = 0;
        if (!asn_parse_int(data, &elementLen, &tag, &value, sizeof value)) {
            fputs("error parsing number\n", QZsnmpDumpFp);
            return -1;
        }
        fprintf(QZsnmpDumpFp, "%s (0x%x) %u bytes: ", name, type, length);
        if (errorStatus)
            printErrorStatus(value);
        else if (length == 5)
            fprintf(QZsnmpDumpFp, "%u", static_cast<uint32_t>(value));
        else
            fprintf(QZsnmpDumpFp, "%d", value);
        fputc('\n', QZsnmpDumpFp);
        break;
    }
    case 0x04: {
        const char* name = indent == dumpIndent ? "OCTET STRING COMMUNITY" : "OCTET STRING";
        fprintf(QZsnmpDumpFp, "%s (0x%x) %u bytes: ", name, type, length);
        fputc('"', QZsnmpDumpFp);
        for (uint32_t i = 0; i < length; ++i) {
            uint8_t c = contents[i];
            if (c >= 0x20 && c <= 0x7E)
                fputc(c, QZsnmpDumpFp);
            else
                fprintf(QZsnmpDumpFp, "\\%03o", c);
        }
        fputs("\"\n", QZsnmpDumpFp);
        break;
    }
    case 0x05:
        fprintf(QZsnmpDumpFp, "NULL (0x%x) %u bytes\n", type, length);
        break;
    case 0x06: {
        const char* name = trapField && seqNum == 1 ? "OBJECT ID ENTERPRISE" : "OBJECT ID";
        fprintf(QZsnmpDumpFp, "%s (0x%x) %u bytes: ", name, type, length);
        ObjectID oid[QZSNMP_MAX_SUBID_LEN];
        int count = QZSNMP_MAX_SUBID_LEN;
        if (asn_parse_objid(data, &elementLen, &tag, oid, &count))
            for (int i = 0; i < count; ++i) fprintf(QZsnmpDumpFp, ".%u", oid[i]);
        fputc('\n', QZsnmpDumpFp);
        break;
    }
    case 0x40: {
        const char* name = trapField && seqNum == 2 ? "IPADDRESS AGENT-ADDR" : "IPADDRESS";
        int32_t raw = 0;
        if (!asn_parse_int(data, &elementLen, &tag, &raw, sizeof raw)) {
            fputs("error parsing number\n", QZsnmpDumpFp);
            return -1;
        }
        QZipAddr_t addr = static_cast<QZipAddr_t>(raw);
        struct in_addr a;
        a.s_addr = addr;
        char dotted[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a, dotted, sizeof dotted);
        fprintf(QZsnmpDumpFp, "%s (0x%x) %u bytes: %s at %s\n", name, type, length, dotted,
                QZsnmpHostName(addr));
        break;
    }
    case 0x01:
    case 0x03:
    case 0x44: {
        const char* name = type == 0x01 ? "BOOLEAN" : type == 0x03 ? "BIT_STR" : "OPAQUE";
        fprintf(QZsnmpDumpFp, "%s (%d) value (%u bytes):\n", name, type, length);
        fhexdump(QZsnmpDumpFp, contents, static_cast<int>(length));
        break;
    }
    default:
        fprintf(QZsnmpDumpFp, "parse error on type %u\n", type);
        return -1;
    }
    return 0;
}
