#include "qzsmsg.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qzcat.h"

QZ_DEFINE_MSG_CATALOG(_qzsMsg, "qzs.cat", Program)

namespace {

const char* const kMessages[37] = {
    "%1$s - Static Registration Utility\n",
    "Successful Completion\n",
    "Usage:  %1$s [-O] [-t <target hostname>]  <filename> [<remote hostname>] (QZs 1-3)\n",
    "ERROR:  Unable to open LRF file '%1$s'. (QZs 1-4)\n",
    "ERROR:  LRF file '%1$s' is too short, must contain at least 2 records. (QZs 1-5)\n",
    "ERROR:  Syntax error on LRF record #%1$s, %2$s field. (QZs 1-6)\n",
    "ERROR:  Subfield in LRF file record %1$s is too large to process. (QZs 1-7)\n",
    "ERROR:  '%1$s' is not a valid system name. (QZs 1-8)\n",
    "INTERNAL ERROR: Unknown return code from function '%1$s'. (QZs 1-9)\n",
    "ERROR:  Cannot find address for host '%1$s'. (QZs 1-10)\n",
    "ERROR:  Must be invoked as 'qzaddobj' or 'qzdelobj', not '%1$s'. (QZs 1-11)\n",
    "ERROR:  Cannot open internal files (cmd must be run by superuser). (QZs 1-12)\n",
    "ERROR:  Invalid value in LRF record #%1$s, %2$s field. (QZs 1-13)\n",
    "ERROR:  This command must be run by the superuser. (QZs 1-14)\n",
    "INTERNAL ERROR:  Unable to change group id (errno = %1$s). (QZs 1-15)\n",
    "ERROR:  Unable to connect to Zavarov_Oriroro_v (have you done qzstart?) (QZs 1-16)\n",
    "WARNING: LRF record #%1$s conflicts with existing entry--not added. (QZs 1-17)\n",
    "INTERNAL ERROR:  Return Code %1$s from '%2$s'. (QZs 1-18)\n",
    "ERROR:  Cannot access '%1$s'. (QZs 1-19)\n",
    "ERROR:  Out of memory. (QZs 1-20)\n",
    "ERROR:  Target address unavailable for replacement of tilde(~). (QZs 1-21)\n",
    "ERROR:  Unable to ASN.1 encode an LRF entry. (QZs 1-22)\n",
    "ERROR:  ORS rejected request: insufficient permissions. (QZs 1-23)\n",
    "ERROR:  Option '%1$s' requires an argument. (QZs 1-24)\n",
    "ERROR:  An unrecognized option was specified. (QZs 1-25)\n",
    "ERROR:  Update of '%1$s' may not be done for remote node.  (QZs 1-26)\n",
    "WARNING: LRF record #%1$s not allowed when name is '%2$s'--ignored.  (QZs 1-27)\n",
    "WARNING: LRF record #%1$s contains illegal data--not added. (QZs 1-28)\n",
    "WARNING: ORS using CMIP protocol (QZs 1-29)\n",
    "WARNING: ORS using CMOT protocol (QZs 1-30)\n",
    "ERROR:  No presentation address known for this node. Configure /usr/QZ/conf/local_p_addr. (1-31)\n",
    "ERROR:  Line 1 of local_p_addr contains an illegal value. (1-32)\n",
    "ERROR:  Invalid Presentation address specified as parameter: Missing ':'. (1-33)\n",
    "ERROR:  Not able to compare specified PSAPaddress with local PSAPaddress. (1-34)\n",
    "ERROR:  Specified PSAPaddress is inconsistent. Equal NSAPaddress but different selectors. (1-35)\n",
    "ERROR:  No PSAPaddress specified as a parameter. (1-36)\n",
    "ERROR:  PSAPaddress was specified when registering CMOT entries: Inconsistency. (1-37)\n",
};

LrfMessageSink& sink() {
    static LrfMessageSink s;
    return s;
}

}  // namespace

std::string LRF_MessageText(int n, std::initializer_list<std::string> args) {
    if (n < 1 || n > 37) return std::string();
    std::vector<std::string> a(args);
    // The catalogue's text is put together here rather than handed to printf,
    // so that a catalogue can name only the values there are.
    const char* fmt = _qzsMsg(1, n, kMessages[n - 1]);
    std::string out;
    for (const char* p = fmt; *p; p++) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '5' && p[2] == '$' && p[3] == 's') {
            size_t k = static_cast<size_t>(p[1] - '1');
            if (k < a.size()) out += a[k];
            p += 3;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

void LRF_Message(int n, int status, std::initializer_list<std::string> args) {
    std::string text = LRF_MessageText(n, args);
    if (sink()) {
        sink()(n, status, text);
        return;
    }
    FILE* to = n == 1 || n == 2 ? stdout : stderr;
    std::fputs(text.c_str(), to);
    std::fflush(to);
    if (status != 0) {
        if (___qzsMsg_fd__() != reinterpret_cast<nl_catd>(-1)) catclose(___qzsMsg_fd__());
        std::exit(status);
    }
}

void LRF_SetMessageSink(LrfMessageSink s) { sink() = std::move(s); }
