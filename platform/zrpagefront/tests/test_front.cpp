// The paging service: its request reader, and the front for real with the
// clients, the queue and the pager daemon.
#include <gtest/gtest.h>

#include <string>

#include "request.h"

namespace {

struct Framing {
    std::string bytes;
    long length;  // pageRequestLength of the whole text
};

TEST(PageRequestReader, FramesEachKindAndWaitsForTheRest) {
    const std::string page("page\nann\n-p 3 5551212 hi\0", 25);
    const Framing cases[] = {
        {"pa", 0},
        {"page\nann", 0},
        {"page\nann\n-p 3 555", 0},
        {page, 25},
        {page + "trailing", 25},
        {"page\nann\nsummary\n", 17},
        {"page\nann\nsumm", 0},
        {std::string("ann\0status\0", 11), 11},
        {std::string("ann\0sta", 7), 0},
        {std::string(kPageRequestMax, 'x'), -1},
        {"page\n" + std::string(kPageRequestMax, 'y'), -1},
    };
    for (const Framing& c : cases)
        EXPECT_EQ(c.length, pageRequestLength(c.bytes.data(), c.bytes.size())) << c.bytes.substr(0, 30);
}

TEST(PageRequestReader, ReadsPriorityTouchToneAddressAndMessage) {
    struct Case {
        std::string bytes;
        PageRequest::Kind kind;
        int priority;
        bool touchTone;
        const char* address;
        const char* message;
    } cases[] = {
        {std::string("page\nann\n-p 0 5551212 hello  world\0", 35), PageRequest::Page, 0, false, "5551212",
         "hello  world"},
        {std::string("page\nann\n1234@Metro x\0", 22), PageRequest::Page, -1, false, "1234@Metro", "x"},
        {std::string("page\nann\n-n 1234@Metro 55\0", 26), PageRequest::Page, -1, true, "1234@Metro", "55"},
        {std::string("page\nann\n-p 5 -n 1@M \0", 22), PageRequest::Page, 5, true, "1@M", ""},
        {std::string("page\nann\n-p 6 1 x\0", 18), PageRequest::Bad, -1, false, "", ""},
        {std::string("page\nann\n-p -1 1 x\0", 19), PageRequest::Bad, -1, false, "", ""},
        {std::string("page\nann\n\0", 10), PageRequest::Bad, -1, false, "", ""},
        {"page\nann\nsummary\n", PageRequest::Summary, -1, false, "", ""},
        {std::string("ann\0status\0", 11), PageRequest::Status, -1, false, "", ""},
        {std::string("ann\0other\0", 10), PageRequest::Bad, -1, false, "", ""},
    };
    for (const Case& c : cases) {
        const PageRequest r = parsePageRequest(c.bytes.data(), c.bytes.size());
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(c.kind, r.kind) << r.error;
        if (c.kind != PageRequest::Page) continue;
        EXPECT_EQ("ann", r.sender);
        EXPECT_EQ(c.priority, r.priority);
        EXPECT_EQ(c.touchTone, r.touchTone);
        EXPECT_EQ(c.address, r.address);
        EXPECT_EQ(c.message, r.message);
    }
}

}  // namespace
