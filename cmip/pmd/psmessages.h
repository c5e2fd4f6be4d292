// The messages pmd writes on the postmaster link, built with the PSERVER
// writers of libqzc's codec.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

struct PSERVERMSG;

namespace pmd {

using Octets = std::vector<uint8_t>;

// Choice codes of the message headers and of the addresses.
enum { kPsReq = 0x4000, kPsRsp = 0x4001 };
enum { kOpenReq = 0x4000, kCloseReq = 0x4001, kControlReq = 0x4002, kOperationReq = 0x4003 };
enum { kOpenRsp = 0x4000, kControlRsp = 0x4002, kReadRspAlt = 0x4004 };
enum { kAddrNodename = 0x2005, kAddrIp = 0x4000, kAddrLocal = 0x4001, kLocalPaddr = 0x2007 };

// Wire values of the protocol function unit and the read response.
enum { kModeRequest = 1, kModeIndication = 2, kModeResponse = 3, kModeConfirmation = 4 };
enum { kConfirmed = 1, kUnconfirmed = 2 };
enum { kOpEventReport = 0, kOpGet = 1, kOpSet = 2, kOpAction = 3, kOpGetNext = 6, kOpSnmpResponse = 12,
       kOpCancelGet = 13 };
enum { kLinkLast = 1, kLinkMore = 2 };
enum { kPeiQzcApi = 1, kPeiSnmp = 2, kPeiCmis = 3 };

// Postmaster reasons of an error report.
enum { kNotResponding = -1, kLocalNotFound = -2, kNodeNotFound = -4, kUnknownAddress = -5,
       kManagerNotFound = -6, kTooManyRequests = -8 };

struct ReadRsp {
    int tid = 0;
    int length = 0;            // announced length (the contents')
    int link = kLinkLast;
    int mode = kModeIndication;
    int conf = kConfirmed;
    int op = kOpGet;
    bool sourceIsIp = false;
    int sourceAppId = 0;       // local source
    sockaddr_in sourceIp{};    // remote source (port as stored, network order)
    int peiType = kPeiQzcApi;
    bool snmpInfo = false;
    int snmpVersion = 0;
    bool hasCommunity = false;
    std::string community;
    int32_t cancelGetId = 0;
    bool error = false;
    int errorReason = 0;
    int assocId = 0;           // the fourth arc of the operation's direct reference
    bool hasSenderUid = false; // a local sender's user, for a local receiver
    uint32_t senderUid = 0;
    const uint8_t* contents = nullptr;
    size_t contentsLen = 0;
    bool hasContents = false;
};

// Each false only when the codec refuses (never for what pmd builds).
bool encodeOpenRsp(int appId, int status, Octets* out);
bool encodeControlRsp(int choice, int value, int status, Octets* out);
bool encodeReadRsp(const ReadRsp& r, Octets* out);
// The open this pmd sends as a client of another station's.
bool encodeOpenReq(const std::string& name, const std::string& commChar, Octets* out);
// An operation request as it came, sent on under this pmd's transaction id
// there; a cancel-get names the get by that pmd's id for it (cancelGetId,
// -1 leaves the request's); toName, when given, becomes its destination
// name in place of any destination.
bool encodeForwarded(const PSERVERMSG& msg, int tid, int32_t cancelGetId, const std::string* toName, Octets* out);
// The same written in the encoder's own room, which holds it until the next
// message is encoded: the octets, their number in *len, or null.
const uint8_t* encodeReadRspInPlace(const ReadRsp& r, size_t* len);

}  // namespace pmd
