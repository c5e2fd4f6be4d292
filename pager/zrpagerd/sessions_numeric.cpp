// Numeric pages: dialled straight to the pager or through a carrier's
// touch-tone number, the message following as tones.
#include <cstdio>
#include <cstring>
#include <string>

#include "nl_modem.h"
#include "pager_daemon.h"
#include "pager_wait.h"

namespace {

// The second modem_hangup runs only if the first one fails, and the error is printed only when
// both do. Callers carry on either way.
void hangUp() {
    if (modem_hangup() != 0 && modem_hangup() != 0) printf("Error: Cannot hangup modem\n");
}

// Numbers of up to six characters are dialled as they stand. With an outsideLine of "9", "4321"
// stays "4321" and "5551234" becomes "95551234".
std::string withPrefix(const char* number) {
    return is_short_number(number) ? std::string(number) : std::string(defs.outsideLine) + number;
}

// Steps 1 to 8 of a numeric call; -1 (the page put back) when the modem
// cannot be brought up.
int bringUp(bool direct) {
    const std::string path = std::string("/usr/QZ/conf/") + defs.modemFile;
    const int bad = modem_read(path.c_str());
    if (bad != 0) {
        printf(direct ? "Error: Problem at line %d of modem file %s.\n" : "Error: Problem at line %d in modem file %s.\n",
               bad, path.c_str());
        requeue_page(true);
        return -1;
    }
    modem_timeout(10);
    if (modem_open(defs.device, defs.baudRate) != 0) {
        printf(direct ? "Cannot open modem on device /dev/%s\n" : "Error: Cannot open modem on device /dev/%s\n",
               defs.device);
        // The station's line, not the page, failed: no try is counted.
        requeue_page(false);
        // main turns this into the exit status once the -1 below has ended its loop.
        line_failure = PAGER_EXIT_DEVICE;
        return -1;
    }
    pagerPause(2);
    if (direct) printf("modem open on /dev/%s\n", defs.device);
    if (modem_setchars(defs.baudRate, defs.parity, defs.dataBits, defs.stopBits, 0) != 0) {
        printf("Error: Cannot set modem characteristics.\n");
        requeue_page(true);
        modem_close(HERE);
        return -1;
    }
    // A telephone keypad has no hyphen, so "555-1234" goes out as "555*1234".
    for (char* p = current_page.message; *p; ++p)
        if (*p == '-') *p = '*';
    return modem_init_retrying();
}

// The message as tones, its outcome logged, and the next page taken.
int dialMessage(const std::string& digits) {
    // This dials into the call the caller has already set up, so it must follow a successful dial
    // of the pager or carrier.
    const bool sent = modem_dial_cm(digits.c_str()) == 0;
    if (!sent) printf("Error: Cannot dial message (%s).\n", digits.c_str());
    if (sent) {
        log_succeeded();
        drop_page();
    }
    hangUp();
    if (!sent) {
        log_failed();
        drop_page();
    }
    pagerPause(10);
    next_page();
    modem_close(HERE);
    // Neither value is negative, so main goes on with the page next_page took, and bringUp opens
    // the modem again for it.
    return sent ? 0 : 2;
}

}  // namespace

int modem_init_retrying() {
    for (int i = 0;; ++i) {
        if (modem_init(HERE) == 0) return 0;
        modem_drop_dtr(HERE);
        pagerPause(10);
        modem_raise_dtr(HERE);
        // i counts from 0, so 4 marks the fifth failed try. The modem is closed here, which leaves
        // bringUp's callers nothing to undo.
        if (i == 4) {
            printf("Error: Cannot initialize modem after %d retries.\n", 5);
            requeue_page(true);
            modem_close(HERE);
            line_failure = PAGER_EXIT_NO_MODEM;
            return -1;
        }
    }
}

int is_short_number(const char* number) { return strlen(number) <= 6 ? 1 : 0; }

int do_direct() {
    if (bringUp(true) != 0) return -1;
    const std::string number = withPrefix(current_page.direct_number);
    pagerPause(2);
    if (modem_dial_cm(number.c_str()) != 0) {
        printf("Error: Cannot dial direct pager #(%s).\n", number.c_str());
        hangUp();
        // A number that cannot be dialled costs the page: it is logged and dumped, not queued
        // again.
        log_dumped();
        dump_page("Cannot dial direct pager #");
        drop_page();
        pagerPause(10);
        next_page();
        modem_close(HERE);
        return 2;
    }
    pagerPause(7);
    return dialMessage(std::string(current_page.message) + "#");
}

int do_carrdtmf() {
    if (bringUp(false) != 0) return -1;
    const std::string number = withPrefix(current_carrier->dtmfPhone);
    pagerPause(2);
    if (modem_dial_cm(number.c_str()) != 0) {
        printf("Error: Cannot dial carrier %s's DTMF #(%s).\n", current_carrier->name, number.c_str());
        hangUp();
        log_dumped();
        dump_page("Cannot dial carrier's DTMF #");
        // dump_dtmf_pages reads the carrier's name from current_carrier, so the pointer is held
        // over drop_page and put back.
        PagingCarrier* c = current_carrier;
        drop_page();
        current_carrier = c;
        // This also takes the next page, which is why no next_page call follows as it does in
        // do_direct.
        dump_dtmf_pages("Cannot dial carrier's DTMF #");
        pagerPause(10);
        modem_close(HERE);
        return 1;
    }
    pagerPause(10);
    // Pager number 5551234 with message 911 is dialled as "5551234#p911#".
    return dialMessage(std::string(current_page.direct_number) + "#p" + current_page.message + "#");
}

void dump_dtmf_pages(const char* reason) {
    char name[41];
    // The name is copied before next_page, which may bring in a page of another carrier.
    snprintf(name, sizeof name, "%s", current_carrier != nullptr ? current_carrier->name : "");
    next_page();
    // Only an unbroken run of this carrier's DTMF pages is dumped. The first page of another kind
    // or carrier stays in hand for main's loop.
    while (page_in_hand && page_kind == carrier_dtmf && current_carrier != nullptr &&
           strcmp(current_carrier->name, name) == 0) {
        log_dumped();
        dump_page(reason);
        drop_page();
        next_page();
    }
}
