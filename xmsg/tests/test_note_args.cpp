// The command lines of the message programs: where the message begins, the
// title, the beep count and the refusals, as the words the boxes will show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageText.h"
#include "NoteArgs.h"

namespace {

struct Argv {
    explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
        words_.insert(words_.begin(), "prog");
        for (auto& w : words_) ptrs_.push_back(&w[0]);
        ptrs_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return ptrs_.data(); }
    std::vector<std::string> words_;
    std::vector<char*> ptrs_;
};

TEST(NoteArgs, TitleAndMessageOfQzxnote) {
    struct Case {
        std::vector<std::string> words;
        bool usage;
        bool hasTitle;
        std::string title;
        std::string message;
        int width;
    } cases[] = {
        {{"-Title", "T", "disk", "full"}, false, true, "T", "disk full", 0},
        {{}, false, false, "", " ", 0},                                       // a lone blank
        {{"-Title", "T"}, false, true, "T", "", 10},                          // words none: empty
        {{"-Title", "Nineteen characters", "ok"}, false, true, "Nineteen characters", "ok", 190},
        {{"-Title", "ab", "abc"}, false, true, "ab", "abc", 0},
        {{"-Title", "abc", "abc"}, false, true, "abc", "abc", 0},             // equal: no width
        {{"one", "two"}, false, false, "", "one two", 0},
        // No option of its own but the title: "-Info" is a word of the message.
        {{"-Info", "No", "events"}, false, false, "", "-Info No events", 0},
        {{"-Title", "T", "-Info", "done"}, false, true, "T", "-Info done", 0},
        {{"-Title"}, true, false, "", "", 0},
        {{"-?"}, true, false, "", "", 0},
        {{"words", "-?"}, true, false, "", "", 0},
        {{"-Title", "-?"}, true, false, "", "", 0},                           // the title is examined too
        {{"-Title", "T", "-Title"}, true, false, "", "", 0},
    };
    for (const auto& c : cases) {
        Argv a(c.words);
        xmsg::NoteArgs n = xmsg::parseNoteArgs(a.argc(), a.argv());
        std::string what = c.words.empty() ? "(none)" : c.words[0] + "..." + c.words.back();
        EXPECT_EQ(c.usage, n.usage) << what;
        if (c.usage) continue;
        EXPECT_EQ(c.hasTitle, n.hasTitle) << what;
        EXPECT_EQ(c.title, n.title) << what;
        EXPECT_EQ(c.message, n.message) << what;
        EXPECT_EQ(c.width, xmsg::noteBoxWidth(n)) << what;
    }
}

TEST(NoteArgs, CountAndMessageOfXnote) {
    struct Case {
        std::vector<std::string> words;
        int beeps;
        std::string message;
    } cases[] = {
        {{"-b", "3", "disk", "full"}, 3, "disk full "},   // each word followed by a blank
        {{"disk", "full"}, 0, "disk full "},
        {{"-b", "many", "words"}, 0, "words "},           // not a number: until the operator reacts
        {{"-b"}, 0, ""},
        {{"-b", "2"}, 2, ""},
        {{"word", "-b", "4", "more"}, 4, "more "},
    };
    for (const auto& c : cases) {
        Argv a(c.words);
        xmsg::BeepArgs b = xmsg::parseBeepArgs(a.argc(), a.argv());
        EXPECT_EQ(c.beeps, b.numBeeps) << c.words[0];
        EXPECT_EQ(c.message, b.message) << c.words[0];
    }
}

TEST(NoteArgs, AnOverlongMessageIsHeldToTheBuffer) {
    Argv a({"-Title", "Long", std::string(40000, 'a'), std::string(40000, 'b')});
    xmsg::NoteArgs n = xmsg::parseNoteArgs(a.argc(), a.argv());
    EXPECT_EQ(xmsg::kMessageBufferSize - 1, n.message.size());
    EXPECT_EQ(std::string(40000, 'a') + " " + std::string(xmsg::kMessageBufferSize - 40002, 'b'), n.message);
    Argv b({"-b", "1", std::string(70000, 'c')});
    EXPECT_EQ(xmsg::kMessageBufferSize - 1, xmsg::parseBeepArgs(b.argc(), b.argv()).message.size());
}

}  // namespace
