// The protocols file "/usr/QZ/conf/zrpaging.protocols" and the protocol
// record a carrier's session works with.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "pager_config.h"

const char* const protocols[6] = {"TAP", "IXO", "PET", "DIRECT_INPUT", "PAKNET", "NOTKNOWN"};
const char* const pNames[7] = {"Protocol", "Login prompt", "Login response", "Login accepted",
                               "Send Go Ahead", "Confirmation response", "unknown"};
int tag = 6;

PagingProtocol::PagingProtocol(const char* name) { construct(name, PAGER_PROTOCOLS_FILE); }

PagingProtocol::PagingProtocol(const char* name, const char* path) { construct(name, path); }

void PagingProtocol::construct(const char* name, const char* path) {
    if (read(name, path) != 0)
        std::cerr << "error! protocol " << (name != nullptr ? name : "") << " object could not be read from "
                  << path << std::endl;
}

PagingProtocol& PagingProtocol::operator=(const PagingProtocol& other) {
    if (this == &other) return *this;
    name_ = other.name_;
    loginPrompt_ = other.loginPrompt_;
    loginResponse_ = other.loginResponse_;
    loginAccepted_ = other.loginAccepted_;
    sendGoAhead_ = other.sendGoAhead_;
    confirmation_ = other.confirmation_;
    return *this;
}

const char* PagingProtocol::text(const zrcString& s) { return s.text(); }

int PagingProtocol::read(const char* wanted, const char* path) {
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        printf("File: %s not found or could not be opened \n", path);
        return -1;
    }
    if (wanted == nullptr) wanted = "";
    zrcString* members[6] = {&name_, &loginPrompt_, &loginResponse_, &loginAccepted_, &sendGoAhead_, &confirmation_};
    bool found = false;
    char buf[100];
    int lineNo = 0;
    int result = 0;
    while (fgets(buf, sizeof buf, f) != nullptr) {
        // A line longer than the buffer is read to its end; the rest of it
        // counts for nothing.
        if (strchr(buf, '\n') == nullptr && !feof(f)) {
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
        }
        ++lineNo;
        buf[strcspn(buf, "\n")] = 0;
        if (buf[0] == '#' || buf[0] == 0) continue;
        char *t, *v;
        pagerSplitLine(buf, " \t", &t, &v);
        tag = 6;
        for (int i = 0; i < 6; ++i)
            if (strcmp(t, pNames[i]) == 0) tag = i;
        if (tag == 6) {
            printf("Warning: Unknown tag in %s at line %d.\n", path, lineNo);
            result = -1;
            break;
        }
        if (tag == 0) {
            if (found) break;
            if (v == nullptr) {
                printf("Error: Protocol name is missing or too long on line %d.\n", lineNo);
                result = -2;
                break;
            }
            if (strcmp(v, wanted) == 0) {
                name_ = v;
                found = true;
            }
            continue;
        }
        if (found && v != nullptr) *members[tag] = v;
    }
    fclose(f);
    return result;
}

std::ostream& operator<<(std::ostream& os, const PagingProtocol& p) {
    os << " name : " << p.getName() << "\nlogin prompt: " << p.getLoginPrompt()
       << "\nlogin response: " << p.getLoginResponse() << "\nlogin accept:  " << p.getLoginAccepted()
       << "\nsend go ahead: " << p.getSendGoAhead() << "\nconfirm:  " << p.getConfirmation() << std::endl;
    return os;
}
