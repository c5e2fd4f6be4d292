// QZcStrErr: the texts of the API's error codes. Callers print a text as a
// format, so no text holds '%': the table's texts are checked by the tests,
// and a code without a text gets one made of plain words and digits.
#include <cstdio>

#include "qzcmapi.h"

namespace {

// Turns a subsystem number and an error code into a text. Two fixed tables are searched first, the
// client's table by the code raised by 1000 as well as by the code itself; on a miss the number is
// formatted into a text made on the spot. Table texts are string literals and stay valid as long
// as the program runs, while made texts share one static buffer, which the next made text
// overwrites. The result is never null, so a caller can print it unchecked.
struct Text {
    int code;
    const char* text;
};

// The common flow, the keyword refusals, this library's codec results.
const Text kApi[] = {
    {0, "Success"},
    {-1, "Internal error: a template keyword has no handler"},
    {-3, "Memory exhausted"},
    {-5, "Decode buffer too small"},
    {-6, "Write past the end of the decode buffer"},
    {-21, "Decode buffer length is 0 or less"},
    {-23, "The received message is not of the expected kind"},
    {-30, "Received length is 0 or less"},
    {-31, "Negative linked id in a response"},
    {-32, "Null keyword/value vector"},
    {-34, "Null decode buffer"},
    {-36, "Null message buffer"},
    {-51, "Access control not allowed here"},
    {-52, "Action information not allowed here"},
    {-53, "Action reply information not allowed here"},
    {-54, "Action type not allowed here"},
    {-55, "Attribute list not allowed here"},
    {-56, "Attribute identifier list not allowed here"},
    {-57, "Keyword 16 not allowed"},
    {-58, "Current time not allowed here"},
    {-59, "Destination address not allowed here"},
    {-60, "Error parameter not allowed here"},
    {-61, "Event information not allowed here"},
    {-62, "Event reply information not allowed here"},
    {-63, "Event time not allowed here"},
    {-64, "Event type not allowed here"},
    {-65, "Filter not allowed here"},
    {-66, "Keyword 20 not allowed"},
    {-67, "Linked id not allowed here"},
    {-68, "Keyword 14 not allowed"},
    {-69, "Keyword 15 not allowed"},
    {-70, "Keyword 21 not allowed"},
    {-71, "Managed object not allowed here"},
    {-72, "Keyword 19 not allowed"},
    {-73, "Reference object instance not allowed here"},
    {-74, "Scope not allowed here"},
    {-75, "Synchronization not allowed here"},
    {-76, "Keyword 18 not allowed"},
    {-77, "Keyword not taken or delivered by this primitive"},
    {-78, "A result keyword in an error reply"},
    {-375, "Null base object"},
    {QZC_MAPI_ENCODE_ROOM, "Encode buffer too small"},
    {QZC_MAPI_BAD_FORM, "Value form code out of range"},
    {QZC_MAPI_BAD_VALUE, "Value field out of range"},
    {QZC_MAPI_TOO_DEEP, "Values nested too deep"},
    {QZC_MAPI_NULL_ARGUMENT, "Null value, buffer or pointer inside a value"},
    {QZC_MAPI_MALFORMED, "Encoded value is not one whole BER element"},
    {QZC_MAPI_TRAILING, "Octets left after the encoded value"},
};

// The postmaster client's own codes (-101 to -136); the API reports them
// less 1000.
const Text kClient[] = {
    {-101, "No usable response from the postmaster"},
    {-102, "Control request kind not supported"},
    {-103, "Application table full"},
    {-104, "No registration with this local address"},
    {-105, "All transaction ids in use"},
    {-106, "Encoding the postmaster request failed"},
    {-107, "Decoding the postmaster message failed"},
    {-108, "Postmaster response header is not a response"},
    {-109, "Postmaster response is not an open response"},
    {-112, "Management server or AE title not found"},
    {-113, "Postmaster service not defined for TCP"},
    {-114, "Creating the socket failed"},
    {-115, "Connection to the postmaster refused, failed or closed"},
    {-116, "Socket is not a registered connection"},
    {-118, "Length preview of the message failed"},
    {-119, "Send or receive error on the postmaster link"},
    {-120, "Encoding the operation request failed"},
    {-121, "Open refused by the postmaster"},
    {-122, "Open refused by the postmaster for this application name"},
    {-123, "Invalid operation mode"},
    {-124, "Operation has no unconfirmed form"},
    {-125, "Invalid confirmation mode"},
    {-126, "Invalid operation code"},
    {-127, "Invalid local destination address form"},
    {-128, "Invalid remote destination address form"},
    {-129, "Invalid destination address kind"},
    {-130, "Operation mode requires a confirmed operation"},
    {-131, "Sending the request to the postmaster failed"},
    {-132, "Sending the close request failed"},
    {-134, "AE title cannot be written as text"},
    {-135, "Event forwarding names one of this process's own registrations"},
    {-136, "Memory allocation failed in the postmaster client"},
};

// A linear scan in which the first match wins, so a code entered twice would show its earlier
// text. Null means the table has no such code, which QZcStrErr takes as the sign to try its next
// source.
const char* find(const Text* t, size_t n, int code) {
    for (size_t i = 0; i < n; i++)
        if (t[i].code == code) return t[i].text;
    return nullptr;
}

}  // namespace

// Subsystem 0 and QZC_TRACE_SUBSYSTEM both select the tables of this library. Under another
// subsystem the tables are not consulted, so even code 0 comes out as "Error 0 of subsystem 7"
// rather than "Success".
extern "C" const char* QZcStrErr(int sub, int code) {
    const char* t = nullptr;
    if (sub == 0 || sub == QZC_TRACE_SUBSYSTEM) {
        t = find(kApi, sizeof kApi / sizeof kApi[0], code);
        // Undoes the shift of the client's codes: -1115 becomes -115 and finds the refused
        // connection. The range has gaps, and -1110 finds nothing here or below and ends as "CMIP
        // API error -1110".
        if (!t && code <= -1101 && code >= -1136) t = find(kClient, sizeof kClient / sizeof kClient[0], code + 1000);
        // The client's codes are also accepted unshifted. This has to come before the made texts,
        // because -115 lies within -100 to -600 and would otherwise be called a record conversion
        // error, as -110, which has no entry, is.
        if (!t) t = find(kClient, sizeof kClient / sizeof kClient[0], code);
        if (t) return t;
    }
    // Process-wide like the rest of the library; digits and words only.
    static char made[96];
    if (sub == 0 || sub == QZC_TRACE_SUBSYSTEM) {
        // Reached when both tables missed, so codec codes with a text of their own never get here.
        // The number is shown as a positive count below -2000: -2040 gives "Codec error 40" and
        // -2999 gives "Codec error 999".
        if (code <= -2001 && code > -3000)
            std::snprintf(made, sizeof made, "Codec error %d", -2000 - code);
        else if (code <= -100 && code >= -600)
            std::snprintf(made, sizeof made, "Record conversion error %d", code);
        else
            std::snprintf(made, sizeof made, "CMIP API error %d", code);
    } else {
        std::snprintf(made, sizeof made, "Error %d of subsystem %d", code, sub);
    }
    // A caller that needs two made texts at once must copy the first, since both calls return this
    // same address.
    return made;
}
