// The pager's three configuration files: the defaults file, the carriers
// file and the protocols file, their readers and the records they fill.
#pragma once

#include <iosfwd>

#include "pager_list.h"
#include "zrstring.h"

#define PAGER_DEFAULTS_FILE "/usr/QZ/conf/zrpager.config"
#define PAGER_CARRIERS_FILE "/usr/QZ/conf/zr.carriers"
#define PAGER_PROTOCOLS_FILE "/usr/QZ/conf/zrpaging.protocols"

struct PagerDefaults {
    char outsideLine[41];
    char modemFile[257];
    char device[4096];
    char baudRate[257];
    int dataBits;
    char parity;
    int stopBits;
};
extern PagerDefaults defs;

struct PagingCarrier {
    char name[41];
    char modemPhone[41];
    char dtmfPhone[41];
    int numericOnModem;
    int maxMessageLength;
    int maxBlocksPerTransaction;
    int maxTransactionsPerCall;
    int maxAlphaPagerDigits;
    char baudRate[7];
    char parity;
    int dataBits;
    int stopBits;
    char password[13];
    char protocol[21];
};

int isValidBaudRate(const char* text);
// The common line syntax of the three files, in place: the tag is the text
// up to the first colon without its leading blanks and tabs, the value the
// first word after the colon (words end at one of separators), or null.
void pagerSplitLine(char* line, const char* separators, char** tag, char** value);
int readPagerDefaults();
int readPagerDefaultsFrom(const char* path);
int readCarriers(NameList* list, const char* path);

extern const char* const protocols[6];
extern const char* const pNames[7];
extern int tag;

class PagingProtocol {
public:
    PagingProtocol() = default;
    explicit PagingProtocol(const char* name);
    // The record of that protocol from another file (for tests and fuzzing).
    PagingProtocol(const char* name, const char* path);
    PagingProtocol(const PagingProtocol&) = default;
    PagingProtocol& operator=(const PagingProtocol& other);
    ~PagingProtocol() = default;

    int read(const char* name, const char* path = PAGER_PROTOCOLS_FILE);
    const char* getName() const { return text(name_); }
    const char* getLoginPrompt() const { return text(loginPrompt_); }
    const char* getLoginResponse() const { return text(loginResponse_); }
    const char* getLoginAccepted() const { return text(loginAccepted_); }
    const char* getSendGoAhead() const { return text(sendGoAhead_); }
    const char* getConfirmation() const { return text(confirmation_); }

    friend std::ostream& operator<<(std::ostream& os, const PagingProtocol& p);

private:
    static const char* text(const zrcString& s);
    void construct(const char* name, const char* path);
    zrcString name_, loginPrompt_, loginResponse_, loginAccepted_, sendGoAhead_, confirmation_;
};

// A dial string the modem may be given: only 0-9 * # p P , - and at most 40
// characters (an empty one is no number).
bool isDialableNumber(const char* number);
