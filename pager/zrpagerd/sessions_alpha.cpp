// Alphanumeric pages: a data call to the carrier's modem, a logon, the
// pages as TAP or text blocks, the end of the call; carriers that fail
// again and again are passed over and in the end have their pages dumped.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mystrings.h"
#include "nl_modem.h"
#include "pager_daemon.h"
#include "pager_wait.h"

namespace {

const char STX = 2, ETX = 3, EOT = 4, ACK = 6, CR = 13, NAK = 21, ESC = 27, RS = 30;
const char kGoAhead[] = "\033[p\r";
// A carrier that keeps answering a block with NAK has not taken it.
const int kNakLimit = 5;
// Lines of chatter read for one answer before it counts as none.
const int kChatterLimit = 64;
// Calls in a row that end without the page in hand delivered before the
// carrier goes to the retry handling, as after five failed dials.
const int kBrokenCallLimit = 5;

// Pages in a row that a text carrier never confirmed, by carrier.
std::map<std::string, int> unconfirmed;

enum Kind { kTap = 0, kIxo, kPet, kDirectInput, kPaknet, kNotKnown };

bool textProtocol(int k) { return k == kDirectInput || k == kPaknet; }

void dropDtr() {
    modem_drop_dtr(HERE);
    pagerPause(10);
    modem_raise_dtr(HERE);
}

bool hasEscEot(const char* s, int n) {
    for (int i = 0; i + 1 < n; ++i)
        if (s[i] == ESC && s[i + 1] == EOT) return true;
    return false;
}

std::string remembered(const char* s) {
    std::string t(s);
    const size_t cut = t.find_first_of("\r\n");
    if (cut != std::string::npos) t.resize(cut);
    return t;
}

int messageLength(const PagingCarrier* c, const std::string& id) {
    int l = c->maxMessageLength;
    const int room = 247 - static_cast<int>(id.size());
    if (l > room) l = room;
    return l < 0 ? 0 : l;
}

std::string clean(const char* text) {
    char buf[1100];
    snprintf(buf, sizeof buf, "%s", text);
    blank_controls(buf);
    return buf;
}

std::string dialPrefix(const char* number) {
    return is_short_number(number) ? std::string(number) : std::string(defs.outsideLine) + number;
}

// Retry handling after five failed dials (or as many broken calls).
int retryHandling() {
    PagingCarrier* carrier = current_carrier;
    auto* r = static_cast<CarrierRetry*>(nameListFind(retry_list, carrier->name));
    if (r != nullptr) {
        ++r->loops;
        ++r->skips;
        if (r->loops > 7) {
            printf("Error: Dumping messages to carrier %s caused by %d retry loops.\n", carrier->name, 7);
            log_dumped();
            dump_page("Excessive carrier session connect failures");
            drop_page();
            current_carrier = carrier;
            free(nameListRemove(retry_list, carrier->name));
            dump_carrier_pages("Excessive carrier session connect failures");
            return 1;
        }
        printf("Error: Skipping messages to carrier %s caused by %d session connect tries.\n", carrier->name, 2);
        requeue_page(true);
        next_page();
        return 1;
    }
    printf("Error: Skipping messages to carrier %s caused by %d session connect tries.\n", carrier->name, 2);
    requeue_page(true);
    r = static_cast<CarrierRetry*>(calloc(1, sizeof(CarrierRetry)));
    if (r == nullptr) {
        fprintf(stderr, "Error(%s): Cannot allocate memory for carrier retry : %s\n", prog_name, strerror(errno));
        return -5;
    }
    snprintf(r->name, sizeof r->name, "%s", carrier->name);
    r->loops = 1;
    r->skips = 1;
    if (nameListAdd(retry_list, r->name, r) != 0) {
        fprintf(stderr, "Error(%s): Cannot add to carrier retry list : %s\n", prog_name, strerror(errno));
        free(r);
        return -5;
    }
    next_page();
    return 1;
}

int putCr(const PagingCarrier* c) {
    if (modem_putc(HERE, CR) != 0) {
        printf("Error: Communications error during prompt with carrier %s.\n", c->name);
        requeue_page(true);
        modem_close(HERE);
        return -4;
    }
    return 0;
}

}  // namespace

int protocol_kind(const char* name) {
    for (int i = 0; i < 5; ++i)
        if (strcmp(name, protocols[i]) == 0) return i;
    return kNotKnown;
}

std::vector<std::string> make_tap_block(const PagingCarrier* c, const char* idText, const char* message) {
    const std::string id = clean(idText);
    const std::string msg = clean(message).substr(0, static_cast<size_t>(messageLength(c, id)));
    std::string b;
    b += STX;
    b += id;
    b += CR;
    b += msg;
    b += CR;
    b += ETX;
    unsigned sum = 0;
    for (unsigned char ch : b) sum += ch & 0x7f;
    b += static_cast<char>('0' + ((sum >> 8) & 0xf));
    b += static_cast<char>('0' + ((sum >> 4) & 0xf));
    b += static_cast<char>('0' + (sum & 0xf));
    b += CR;
    return {b};
}

std::vector<std::string> make_text_block(const PagingCarrier* c, const char* idText, const char* message) {
    const std::string id = clean(idText);
    std::string b = clean(message).substr(0, static_cast<size_t>(messageLength(c, id)));
    b += "\r\n";
    return {b};
}

int send_block(const PagingCarrier* c, const std::string& block, std::string* carrierText) {
    carrierText->clear();
    if (modem_puts(HERE, block.c_str()) != 0) {
        printf("Error: Cannot transmit block\n");
        return -2;
    }
    if (textProtocol(protocol_kind(c->protocol))) return 0;
    std::string text;
    int naks = 0;
    for (int lines = 0; lines < kChatterLimit; ++lines) {
        char buf[257];
        const int n = modem_input(HERE, buf, 256, "\\r", 40);
        if (n < 0) {
            printf("Error: Cannot receive response to message delivery.\n");
            return -2;
        }
        if (n == 0) {
            printf("Error: No response to block\n");
            return -1;
        }
        if (n == 1 || buf[n - 1] != CR) {
            text.clear();
            continue;
        }
        if (memchr(buf, ACK, static_cast<size_t>(n)) != nullptr) {
            *carrierText = text;
            return 0;
        }
        if (memchr(buf, NAK, static_cast<size_t>(n)) != nullptr) {
            if (++naks >= kNakLimit) {
                printf("Error: No response to block\n");
                return -1;
            }
            if (modem_puts(HERE, block.c_str()) != 0) {
                printf("Error: Cannot transmit block\n");
                return -2;
            }
            continue;
        }
        if (memchr(buf, RS, static_cast<size_t>(n)) != nullptr) {
            *carrierText = text;
            return 2;
        }
        if (hasEscEot(buf, n)) {
            modem_drop_dtr(HERE);
            *carrierText = text;
            return 1;
        }
        text = remembered(buf);
    }
    printf("Error: No response to block\n");
    return -1;
}

int do_logon(const PagingCarrier* c, const char* id, PagingProtocol& proto) {
    if (strcmp(proto.getName(), c->protocol) != 0) proto = PagingProtocol(c->protocol);
    const int kind = protocol_kind(c->protocol);
    int counter = 0;
    if (*proto.getLoginPrompt() != 0) {
        bool got = false;
        while (counter < 5) {
            if (putCr(c) != 0) return -4;
            ++counter;
            if (modem_waitfor(HERE, proto.getLoginPrompt(), 5) == 0) {
                got = true;
                break;
            }
        }
        if (!got) {
            printf("Error: No logon prompt from carrier %s after %d retries.\n", c->name, 6);
            dropDtr();
            return -1;
        }
    }
    pagerPause(2);
    const std::string cleanId = clean(id);
    for (;;) {
        const char* form = proto.getLoginResponse();
        if (strcmp(form, "ID#") == 0) {
            if (modem_puts(HERE, cleanId.c_str()) != 0) {
                printf("Error: Cannot transmit pager id\n");
                return -2;
            }
            if (modem_putc(HERE, CR) != 0) {
                printf("Error: Cannot transmit end <CR> of automatic mode request\n");
                return -2;
            }
        } else if (strcmp(form, "PG1") == 0) {
            if (modem_puts(HERE, "\033PG1") != 0) {
                printf("Error: Cannot transmit automatic mode request\n");
                return -2;
            }
            if (c->password[0] != 0 && modem_puts(HERE, c->password) != 0) {
                printf("Error: Cannot transmit password of automatic mode request\n");
                return -2;
            }
            if (modem_putc(HERE, CR) != 0) {
                printf("Error: Cannot transmit end <CR> of automatic mode request\n");
                return -2;
            }
        } else {
            printf("Protocol error on %s\n", c->protocol);
        }
        if (kind == kNotKnown) {
            printf("Protocol not recognized: %s\n", "NOTKNOWN");
        } else if (textProtocol(kind)) {
            for (int i = 0; i < 5; ++i) {
                if (putCr(c) != 0) return -4;
                if (modem_waitfor(HERE, proto.getLoginAccepted(), 5) == 0) return 0;
            }
            printf("Error: Failed to receive go ahead from carrier %s after %d retries.\n", c->name, 6);
            dropDtr();
            return -1;
        } else {
            std::string text;
            bool over = false;
            for (int lines = 0; !over; ++lines) {
                if (lines >= kChatterLimit) return -1;
                char buf[257];
                const int n = modem_input(HERE, buf, 256, "\\r", 15);
                if (n < 0) return -2;
                if (n == 0) return -1;
                if (n == 1 || buf[n - 1] != CR) {
                    text.clear();
                    continue;
                }
                if (memchr(buf, ACK, static_cast<size_t>(n)) != nullptr) return 0;
                if (memchr(buf, NAK, static_cast<size_t>(n)) != nullptr) {
                    pagerPause(2);
                    if (modem_waitfor(HERE, kGoAhead, 15) != 0) {
                        printf("Error: Message go-ahead not received from carrier %s.\n", c->name);
                        dropDtr();
                    }
                    over = true;
                    continue;
                }
                if (hasEscEot(buf, n)) {
                    if (!text.empty()) printf("Error: Carrier %s said \"%s\"\n", c->name, text.c_str());
                    printf("Error: Carrier %s forced a disconnect during logon.\n", c->name);
                    dropDtr();
                    return 1;
                }
                text = remembered(buf);
            }
        }
        if (++counter >= 5) return 2;
    }
}

int wait_confirmation(const PagingCarrier* c) {
    for (int i = 0; i < 5; ++i) {
        if (putCr(c) != 0) return -4;
        if (modem_waitfor(HERE, "Accepted", 5) == 0) return 1;
    }
    return 0;
}

int read_end_of_call(const PagingCarrier* c) {
    for (int lines = 0; lines < kChatterLimit; ++lines) {
        char buf[257];
        const int n = modem_input(HERE, buf, 256, "\004\\r", 15);
        if (n < 0) {
            printf("Error: Cannot receive response to end of transactions.\n");
            return -1;
        }
        if (n == 0) {
            printf("Error: Carrier %s did not respond to end of transactions.\n", c->name);
            return 0;
        }
        if (hasEscEot(buf, n)) return 0;
        if (memchr(buf, RS, static_cast<size_t>(n)) != nullptr) {
            printf("Error: Carrier %s responded with 'data unnacceptable because of content'.\n", c->name);
            return 0;
        }
    }
    return 0;
}

int do_alpha(const char* firstId) {
    PagingProtocol proto(current_carrier->protocol);
    const std::string path = std::string("/usr/QZ/conf/") + defs.modemFile;
    const int bad = modem_read(path.c_str());
    if (bad != 0) {
        printf("Error: Problem at line %d in modem file %s.\n", bad, path.c_str());
        requeue_page(true);
        return -1;
    }
    modem_timeout(10);
    std::string id = firstId;
    bool fiveFailedDials = false;
    int brokenCalls = 0;
    while (page_in_hand && (page_kind == alpha || page_kind == modem_numeric)) {
        if (fiveFailedDials) return retryHandling();
        PagingCarrier* carrier = current_carrier;
        const int kind = protocol_kind(carrier->protocol);
        id = page_kind == alpha ? current_page.pager_id : current_page.direct_number;
        if (modem_open(defs.device, carrier->baudRate) != 0) {
            printf("Error: Cannot open modem on device /dev/%s\n", defs.device);
            requeue_page(false);
            line_failure = PAGER_EXIT_DEVICE;
            return -1;
        }
        pagerPause(2);
        if (modem_setchars(carrier->baudRate, carrier->parity, carrier->dataBits, carrier->stopBits, 1) != 0) {
            printf("Error: Cannot set modem characteristics for carrier %s.\n", carrier->name);
            requeue_page(true);
            modem_close(HERE);
            return -1;
        }
        pagerPause(2);
        if (modem_init_retrying() != 0) return -1;
        pagerPause(2);
        const std::string number = dialPrefix(carrier->modemPhone);
        bool connected = false;
        for (int i = 0; i < 5 && !connected; ++i) {
            if (modem_dial(HERE, number.c_str()) == 0) {
                connected = true;
                break;
            }
            if (i < 4) {
                modem_putc(HERE, CR);
                modem_putc(HERE, '\n');
                char junk[257];
                modem_input(HERE, junk, 256, "", 10);
            }
        }
        if (!connected) {
            printf("Error: Data connection to carrier %s at %s failed after %d retries.\n", carrier->name,
                   number.c_str(), 5);
            dropDtr();
            modem_close(HERE);
            fiveFailedDials = true;
            continue;
        }
        pagerPause(2);
        const int logon = do_logon(carrier, id.c_str(), proto);
        if (logon != 0) {
            if (logon == 1 || logon == 2 || logon == -1) {
                if (logon == 2) printf("Error: Maximum logon attempts to carrier %s exceeded.\n", carrier->name);
                if (logon == -1) printf("Error: Carrier %s did not respond to logon attempt.\n", carrier->name);
                if (logon != 1) dropDtr();
                modem_close(HERE);
                if (++brokenCalls >= kBrokenCallLimit) fiveFailedDials = true;
                continue;
            }
            printf("Error: Communications error during logon to carrier %s.\n", carrier->name);
            if (logon != -4) {
                requeue_page(true);
                modem_close(HERE);
            }
            return -1;
        }
        pagerPause(2);
        // The carrier's retry record goes once it has taken a page in this
        // call, not at the logon alone: a carrier that logs on and breaks
        // every call would otherwise be called for the same page for ever.
        const auto tookAPage = [&] { free(nameListRemove(retry_list, carrier->name)); };
        if (strcmp(carrier->protocol, "TAP") == 0) {
            printf("'%s' %d\n", kGoAhead, 4);
            modem_waitfor(HERE, kGoAhead, 5);
        }
        bool broken = false;
        bool endCall = false;
        for (int count = 1;; ++count) {
            const std::vector<std::string> blocks = textProtocol(kind)
                                                        ? make_text_block(carrier, id.c_str(), current_page.message)
                                                        : make_tap_block(carrier, id.c_str(), current_page.message);
            int rc = 0;
            std::string said;
            for (const std::string& b : blocks) {
                rc = send_block(carrier, b, &said);
                if (rc != 0) break;
            }
            if (rc != 0) {
                if (!said.empty()) printf("Error: Carrier %s said \"%s\"\n", carrier->name, said.c_str());
                if (rc == 1) {
                    printf("Error: Carrier %s forced a disconnect during message delivery.\n", carrier->name);
                    dropDtr();
                    broken = true;
                } else if (rc == -1) {
                    printf("Error: Carrier %s did not respond to message delivery.\n", carrier->name);
                    dropDtr();
                    broken = true;
                } else if (rc == 2) {
                    printf("Error: Carrier %s rejected message or pager ID.\n", carrier->name);
                    tookAPage();
                    log_failed();
                    drop_page();
                } else {
                    printf("Error: Communications error during message delivery to carrier %s.\n", carrier->name);
                    requeue_page(true);
                    modem_close(HERE);
                    return -1;
                }
            } else {
                pagerPause(2);
                if (!textProtocol(kind)) {
                    printf("%12.12s[%d] INFO: ready for next transaction on this call to carrier\n", "do_alpha",
                           __LINE__);
                    tookAPage();
                    log_succeeded();
                    drop_page();
                } else {
                    const int confirmed = wait_confirmation(carrier);
                    if (confirmed < 0) return confirmed;
                    if (confirmed == 1) {
                        unconfirmed.erase(carrier->name);
                        tookAPage();
                        log_succeeded();
                        drop_page();
                    } else {
                        printf("Error: Failed to receive comfirmation from carrier %s after %d retries.\n",
                               carrier->name, 6);
                        dropDtr();
                        // Never confirmed is not delivered: it goes back with a try,
                        // and a carrier that never confirms has its pages dumped in
                        // the end, as one whose calls keep failing.
                        if (++unconfirmed[carrier->name] > 7) {
                            unconfirmed.erase(carrier->name);
                            printf("Error: Dumping messages to carrier %s caused by %d retry loops.\n",
                                   carrier->name, 7);
                            log_dumped();
                            dump_page("Excessive carrier session connect failures");
                            drop_page();
                            current_carrier = carrier;
                            dump_carrier_pages("Excessive carrier session connect failures");
                        } else {
                            printf("Error: Page ID %d to carrier %s not confirmed; queued again\n",
                                   current_page.id, carrier->name);
                            requeue_page(true);
                            next_page();
                        }
                        endCall = true;
                    }
                }
            }
            if (broken || endCall) break;
            brokenCalls = 0;
            next_page();
            if (!page_in_hand || (page_kind != alpha && page_kind != modem_numeric) ||
                str_casecmp(current_page.carrier, carrier->name) != 0 || count >= carrier->maxTransactionsPerCall)
                break;
            id = page_kind == alpha ? current_page.pager_id : current_page.direct_number;
        }
        if (modem_puts(HERE, "\004\r") != 0) {
            printf("Error: Cannot transmit end-of-transactions.\n");
            requeue_page(true);
            modem_close(HERE);
            return -4;
        }
        if (read_end_of_call(carrier) != 0) {
            requeue_page(true);
            modem_close(HERE);
            return -1;
        }
        pagerPause(2);
        dropDtr();
        modem_close(HERE);
        if (broken && ++brokenCalls >= kBrokenCallLimit) fiveFailedDials = true;
    }
    return 0;
}
