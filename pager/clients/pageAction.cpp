// pageAction: pages a registered user of the station by the pager id and
// carrier of the user's profile. Correlation rules run it as their page
// action: "/usr/QZ/bin/pageAction <userid> <message...>".
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "aotlog.h"
#include "sendpage.h"
#include "zrsec.h"

namespace {

void logLine(const std::string& text) {
    const char* date = AotCurrentTimeInfo.currentDate();
    std::cout << date << " " << AotCurrentTimeInfo.timeString(true) << " :\t" << text << std::endl;
}

// A profile field counts as unset when it is null, empty or exactly "NONE"; the comparison is
// case-sensitive.
bool none(const char* s) { return s == nullptr || *s == 0 || strcmp(s, "NONE") == 0; }

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    // A user id alone is enough: the message is then empty and the page still goes out.
    if (argc < 2 || argv[1][0] == '-') {
        std::cerr << "Usage: pageAction userid message" << std::endl;
        return 1;
    }
    const char* userid = argv[1];
    std::string message;
    bool cut = false;
    // Joins the words with single spaces up to 255 bytes. With 250 bytes held, a four-byte word
    // fits exactly (250 + 1 + 4), while a ten-byte word adds the space and its first four bytes,
    // then ends the loop.
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (i == 2) {
            message = word.substr(0, 255);
            if (word.size() > 255) {
                cut = true;
                break;
            }
            continue;
        }
        // At exactly 255 bytes there is no room even for the space, so a further word only marks
        // the message as cut.
        if (message.size() >= 255) {
            cut = true;
            break;
        }
        if (message.size() + 1 + word.size() <= 255) {
            message += " " + word;
            continue;
        }
        message += " ";
        message += word.substr(0, 255 - message.size());
        cut = true;
        break;
    }
    if (cut) logLine("pager message is too long, so it was truncated.");

    ZRUser user(userid);
    // The id of the loaded user must equal the argument byte for byte, or nothing is paged.
    if (user.IsNewUser() || strcmp(user.GetUserId(), userid) != 0) {
        logLine(std::string("userid: ") + userid + " is not a registered user. Paging terminated");
        // The parent process sees -1 as exit status 255.
        return -1;
    }
    std::string pager = user.retrieve_NumericPagerId();
    // The numeric id is preferred; the alphanumeric one is a fallback.
    if (none(pager.c_str())) pager = user.retrieve_AlphNumPagerId();
    if (none(pager.c_str())) {
        logLine(std::string("No pager ID found for userid:") + userid + " ");
        return -1;
    }
    const char* carrier = user.retrieve_PagerCarrierName();
    if (none(carrier)) {
        logLine(std::string("No pager carrier found for userid:") + userid + " ");
        return -1;
    }
    const std::string address = pager + "@" + carrier;
    logLine("pager dialed: " + address + " " + message);
    char response[1024];
    // This asks whether the profile holds an alphanumeric id, not which id went into the address.
    // It decides whether sendPage gets the current time or 0.
    const bool isAlpha = !none(user.retrieve_AlphNumPagerId());
    const int rc = sendPage(nullptr, -1, address.c_str(), 0, message.c_str(), isAlpha ? time(nullptr) : 0, response);
    logLine(std::string(" Pager response: ") + response + " RC=" + std::to_string(rc));
    return rc;
}
