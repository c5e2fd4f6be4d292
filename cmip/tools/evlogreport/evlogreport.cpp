// evlogreport: reads the event log of this station over CMOT with one
// scoped get and writes every logged event into the report file
// "ascii.log" of the working directory.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qzeclient.h"
#include "qzefake.h"
#include "qzereplies.h"
#include "qzevlog.h"
#include "qzenvsetting.h"
#include "qzhost.h"

namespace {

// Sends one scoped get for the event log object of this station and then handles messages until no
// more are due or the line stays silent. main builds the request from structures on its own stack
// and calls receive_reply in a loop, where a result of 0 ends the run. Get confirmations are
// passed to handle_get_reply. The receive mask is shared between the waits and is released at the
// end.
bool filter_option = false;
ems_fdmask receive_mask{};

QZcOIdType EVENT_LOG_OBJECT_ID[6] = {1, 2, 124, 360501, 3, 13};
QZcOIdType CMOT_SYSTEM_ID_ATTRIBUTE_ID[8] = {1, 3, 6, 1, 2, 1, 9, 3};
QZcOIdType STATUS_CHANGE_EVENT_ID[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};

// The built-in filter: status-change events logged since 1970.
struct BuiltinFilter {
    // The tree points into this same object: top to items, items to type and time, and time to
    // epoch. A copy would still point into the original, so the object must stay where it was
    // built for as long as the filter is in use.
    QZcFilter top{}, items[2]{};
    QZcAttribute type{}, time{};
    QZcGenTime epoch{0, 0, 0, 1, 0, 1970, 0, 0, 0, 1};
    BuiltinFilter() {
        type.attributeId.t = QZC_GLOBAL_FORM;
        // The id is shared with the validator, so the filter names exactly the attribute the
        // validator matches. The length 6 must agree with that array.
        type.attributeId.u.globalForm = {6, const_cast<QZcOIdType*>(EVENT_TYPE_ATTRIBUTE_ID)};
        type.attributeValue.t = QZC_VAL_OS;
        type.attributeValue.u.os.t = QZC_OS_OBJECT;
        type.attributeValue.u.os.u.object = {11, STATUS_CHANGE_EVENT_ID};
        time.attributeId.t = QZC_GLOBAL_FORM;
        time.attributeId.u.globalForm = {6, const_cast<QZcOIdType*>(EVENT_TIME_ATTRIBUTE_ID)};
        time.attributeValue.t = QZC_VAL_UNIV;
        time.attributeValue.u.univ.t = QZC_UNIV_GENTIME;
        time.attributeValue.u.univ.u.timeVal = &epoch;
        items[0].t = items[1].t = QZC_FILTER_ITEM;
        items[0].u.item.t = QZC_FI_EQUALITY;
        items[0].u.item.u.attribute = &type;
        items[1].u.item.t = QZC_FI_GREATER_OR_EQUAL;
        items[1].u.item.u.attribute = &time;
        top.t = QZC_FILTER_AND;
        top.u.andor.n = 2;
        top.u.andor.v[0] = &items[0];
        top.u.andor.v[1] = &items[1];
    }
};

// A non-zero result asks main to call again. A wait that fails or passes without input returns 0.
int receive_reply(QZcRcvHandle rcv, int seconds) {
    std::fflush(stdout);
    ems_fd_bit(EMS_FD_SET, &receive_mask, rcv);
    int ready = -1;
    if (ems_wait_input(&receive_mask, &ready, seconds) != 0 || ready < 0) return 0;
    QZcPDUCntl c{};
    unsigned char* msg = nullptr;
    int size = 0;
    int r = ems_read_message(static_cast<QZcRcvHandle>(ready), &c, &msg, &size);
    if (r == QZE_MSG_SUBSYSTEM) return c.u.msg.linked;
    if (r != 0) return r;
    if (c.incoming_connect_flag) {
        ems_fd_bit(EMS_FD_SET, &receive_mask, c.u.new_fd);
        ems_free(&msg);
        return 0;
    }
    int result;
    // Only the confirmation of a get carries events for this program; any other message is
    // reported as error 1001.
    if (c.u.msg.fu_type == QZC_FU_GET && c.u.msg.primitive == QZC_PRIM_CONFIRMATION)
        result = handle_get_reply(msg, &c);
    else
        result = ems_error(ems_state, 1, 1001, EMS_KIND_NONE, 0, "Request cannot be performed.  (QZe 1001)");
    ems_free(&msg);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    ems_state = 50;
    // Stops getopt from printing its own message, so a bad option shows only the usage line.
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "fl")) != -1) {
        if (c == 'f') filter_option = true;
        else if (c == 'l') logged_time_option = true;
        else {
            std::fputs("usage: evlogreport [-f] [-l]\n", stderr);
            return 1;
        }
    }
    if (optind < argc) {
        std::fputs("usage: evlogreport [-f] [-l]\n", stderr);
        return 1;
    }
    // How long the postmaster may stay silent before the report ends.
    long silence = 20;
    // The value stays 20 seconds unless the setting gives another from 1 to 3600; a setting that
    // is refused ends the program before anything is opened.
    if (!qzEnvSetting("evlogreport", "EVLOGREPORT_SILENCE", 1, 3600, &silence)) return 1;
    char host[21] = {0};
    // One byte less than the zeroed array is offered, so the name is terminated even if it is cut.
    gethostname(host, 20);
    load_report_labels();
    // The managed system is this station: its first IPv4 address.
    QZcRelativeDistinguishedName rdn{};
    rdn.n = 1;
    rdn.ava[0].attributeType = {8, CMOT_SYSTEM_ID_ATTRIBUTE_ID};
    rdn.ava[0].attributeValue.t = QZC_VAL_SYSID;
    rdn.ava[0].attributeValue.u.sysid.t = QZC_SYSID_INET;
    char full[256] = {0};
    gethostname(full, sizeof full - 1);
    if (struct hostent* he = gethostbyname_new(full); he && he->h_addrtype == AF_INET && he->h_addr_list[0])
        std::memcpy(rdn.ava[0].attributeValue.u.sysid.u.inetAddr, he->h_addr_list[0], 4);
    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {6, EVENT_LOG_OBJECT_ID};
    QZcObjectInstance oi{};
    oi.t = QZC_OI_DN;
    oi.u.dn.n = 1;
    oi.u.dn.v[0] = &rdn;
    QZcObject base{&oc, &oi};

    QZcRcvHandle rcv = -1;
    int32_t bind = QZcOpen(host, nullptr, "", "QZCCMOT", &rcv);

    BuiltinFilter f;
    // Runs with or without -f, and the result is only printed. The built-in filter gives 0: its
    // type is an object id of length 11 and its time is a generalized time, both accepted by the
    // validator.
    std::printf("validate_filter returns: %d\n", validate_filter(&f.top));
    QZcScope scope{1, 1};
    // The list ends at the pair with keyword 0. With -f the filter takes the second slot and the
    // third remains as the end mark, so a further parameter needs a larger array.
    QZcOpParmsPair vv[3] = {{QZC_KW_SCOPE, reinterpret_cast<QZcOpVarType>(&scope)}, {0, nullptr}, {0, nullptr}};
    if (filter_option) vv[1] = {QZC_KW_FILTER, reinterpret_cast<QZcOpVarType>(&f.top)};
    QZcRcvHandle h;
    int32_t status;
    int r = QZcGetReq(bind, &base, vv, &h, &status);
    std::printf("get_events returns %d\n", r);
    // The time limit applies to each wait and not to the whole report, so a long log can take
    // longer than the limit as long as messages keep arriving.
    if (bind >= 0 && rcv >= 0)
        while (receive_reply(rcv, static_cast<int>(silence)) != 0) {
        }
    QZcClose(bind);
    ems_fd_free(&receive_mask);
    std::fflush(stdout);
    return 0;
}
