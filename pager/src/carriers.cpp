// The carriers file "/usr/QZ/conf/zr.carriers".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mystrings.h"
#include "pager_config.h"

namespace {

enum Tag {
    kCarrier, kModemPhone, kNumericOnModem, kDtmfPhone, kMaxMessage, kMaxDigits, kMaxBlocks, kMaxTransactions,
    kBaud, kParity, kDataBits, kStopBits, kPassword, kProtocol, kTagCount
};
const char* const kTagNames[kTagCount] = {"Carrier", "Modem phone #", "Numeric IDs accepted on modem line",
                                          "DTMF phone #", "Max. message length",
                                          "Max. digits in alphanumeric pager #", "Max. blocks/transaction",
                                          "Max. transactions/call", "Baud rate", "Parity", "Data bits",
                                          "Stop bits", "Password", "Protocol"};

struct Reader {
    PagingCarrier* building = nullptr;
    bool seen[kTagCount] = {};
    int errors = 0;
    int skipped = 0;
};

int validateCarrier(const Reader& r, const PagingCarrier* c) {
    for (int t = 0; t < kTagCount; ++t) {
        if (t == kCarrier || t == kModemPhone || t == kDtmfPhone) continue;
        if (!r.seen[t]) {
            printf("Error: Missing tag \"%1$s\" for carrier %2$s.\n", kTagNames[t], c->name);
            return 0;
        }
    }
    if (c->modemPhone[0] == 0 && c->dtmfPhone[0] == 0) {
        printf("Error: Carrier %1$s must have at least one phone number listed.\n", c->name);
        return 0;
    }
    return 1;
}

// 0, or -3 when the list refused the carrier.
int finish(Reader& r, NameList* list) {
    // What came before the first carrier counts against it.
    if (r.building == nullptr) return 0;
    {
        if (r.errors == 0 && validateCarrier(r, r.building)) {
            // A carrier named again replaces the earlier one in the list,
            // which neither frees nor hands back the record it drops.
            void* replaced = nameListFind(list, r.building->name);
            if (nameListAdd(list, r.building->name, r.building) != 0) {
                printf("Error: Cannot add carrier to list.\n");
                free(r.building);
                r.building = nullptr;
                return -3;
            }
            if (replaced != r.building) free(replaced);
        } else {
            printf("Error: Carrier %1$s is not valid and is being skipped.\n", r.building->name);
            free(r.building);
            ++r.skipped;
        }
        r.building = nullptr;
    }
    memset(r.seen, 0, sizeof r.seen);
    r.errors = 0;
    return 0;
}

bool present(const char* v) { return v != nullptr && *v != 0; }

}  // namespace

int readCarriers(NameList* list, const char* path) {
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        printf("Error: Cannot open file : %1$s\n", strerror(errno));
        return -1;
    }
    Reader r;
    char buf[1024];
    int lineNo = 0;
    while (fgets(buf, sizeof buf, f) != nullptr) {
        ++lineNo;
        char* nl = strchr(buf, '\n');
        if (nl == nullptr && strlen(buf) > 1022 && !feof(f)) {
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
            if (buf[0] == '#') continue;
            printf("Error: Line %d too long.\n", lineNo);
            free(r.building);
            fclose(f);
            return 1;
        }
        if (nl != nullptr) *nl = 0;
        if (buf[0] == '#') continue;
        char *t, *v;
        pagerSplitLine(buf, " \t", &t, &v);
        if (*t == 0) continue;
        int which = -1;
        for (int i = 0; i < kTagCount; ++i)
            if (str_casecmp(t, kTagNames[i]) == 0) {
                which = i;
                break;
            }
        if (which < 0) {
            printf("Warning: Unknown tag at line %d.\n", lineNo);
            ++r.errors;
            continue;
        }
        if (which != kCarrier && r.building == nullptr) {
            printf("Error: Invalid line sequence at line %d.\n", lineNo);
            fclose(f);
            return 1;
        }
        if (which != kCarrier && r.seen[which]) {
            if (which == kModemPhone)
                printf("Warning: Duplicate tag \"%1$s \" on line %2$d ignored.\n", kTagNames[which], lineNo);
            else
                printf("Warning: Duplicate tag \"%s\" on line %d ignored.\n", kTagNames[which], lineNo);
            continue;
        }
        r.seen[which] = true;
        PagingCarrier* c = r.building;
        auto error = [&](const char* fmt) {
            printf(fmt, lineNo);
            ++r.errors;
        };
        switch (which) {
            case kCarrier: {
                const int rc = finish(r, list);
                if (rc != 0) {
                    fclose(f);
                    return rc;
                }
                r.seen[kCarrier] = true;
                if (!present(v) || strlen(v) > 40) {
                    printf("Error: Carrier name is missing or too long on line %d.\n", lineNo);
                    fclose(f);
                    return 1;
                }
                r.building = static_cast<PagingCarrier*>(calloc(1, sizeof(PagingCarrier)));
                if (r.building == nullptr) {
                    printf("Error: Cannot allocate a new paging carrier : %1$s\n", strerror(errno));
                    fclose(f);
                    return -2;
                }
                strcpy(r.building->name, v);
                break;
            }
            case kModemPhone:
            case kDtmfPhone: {
                char* field = which == kModemPhone ? c->modemPhone : c->dtmfPhone;
                if (present(v) && strlen(v) > 40) error("Error: Value on line %d is too long.\n");
                else if (present(v)) strcpy(field, v);
                break;
            }
            case kNumericOnModem:
                if (!present(v)) {
                    error("Error: Value on line %d does not exist.\n");
                } else {
                    str_upper(v);
                    if (v[0] == 'Y') c->numericOnModem = 1;
                    else if (v[0] == 'N') c->numericOnModem = 0;
                    else error("Error: Value must be Y, Yes, N or No on line %d.\n");
                }
                break;
            case kMaxMessage:
            case kMaxDigits:
            case kMaxBlocks:
            case kMaxTransactions: {
                int* field = which == kMaxMessage ? &c->maxMessageLength
                             : which == kMaxDigits ? &c->maxAlphaPagerDigits
                             : which == kMaxBlocks ? &c->maxBlocksPerTransaction
                                                   : &c->maxTransactionsPerCall;
                if (!present(v)) {
                    error("Error: Value on line %d does not exist.\n");
                    break;
                }
                *field = atoi(v);
                if (*field <= 0) error("Error: Value must be greater than 0 on line %d.\n");
                break;
            }
            case kBaud:
                if (!present(v)) {
                    error("Error: Value on line %d does not exist.\n");
                    break;
                }
                snprintf(c->baudRate, sizeof c->baudRate, "%.6s", v);
                if (!isValidBaudRate(c->baudRate)) error("Error: Invalid value on line %d.\n");
                break;
            case kParity:
                if (!present(v)) {
                    error("Error: Value on line %d does not exist.\n");
                    break;
                }
                str_upper(v);
                c->parity = v[0];
                if (c->parity != 'N' && c->parity != 'E' && c->parity != 'O') error("Error: Invalid value on line %d.\n");
                break;
            case kDataBits:
            case kStopBits: {
                if (!present(v)) {
                    error("Error: Value on line %d does not exist.\n");
                    break;
                }
                int* field = which == kDataBits ? &c->dataBits : &c->stopBits;
                *field = atoi(v);
                const bool ok = which == kDataBits ? (*field == 7 || *field == 8) : (*field == 1 || *field == 2);
                if (!ok) error("Error: Invalid value on line %d.\n");
                break;
            }
            case kPassword:
            case kProtocol: {
                const size_t max = which == kPassword ? 12 : 20;
                char* field = which == kPassword ? c->password : c->protocol;
                if (present(v) && strlen(v) > max) error("Error: Value on line %d is too long.\n");
                else if (present(v)) strcpy(field, v);
                break;
            }
            default: break;
        }
    }
    fclose(f);
    const int rc = finish(r, list);
    if (rc != 0) return rc;
    return r.skipped > 0 ? 1 : 0;
}
