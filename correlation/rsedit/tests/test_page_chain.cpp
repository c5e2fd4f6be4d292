// A page node stored by the pager dialog, run by the real correlation
// daemon and action server on a trap: the recording pageAction gets the
// user id and the message as the typed words, the "~" a blank, and none of
// the shell's signs is acted on.
#include "node_dialog_fixture.h"
#include "editor_chain.h"

#include <sys/stat.h>

#include "pagednode.h"

namespace {

using rseditdoc::NodeDialogTest;

const std::string kFile = "/usr/QZ/conf/rulesets/paging.rs";

// Its words, each between < >, into /tmp/live/<name>.
const char kRecorder[] =
    "#!/bin/sh\n"
    "out=/tmp/live/$(basename \"$0\")\n"
    "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done; } > $out.tmp && mv $out.tmp $out\n";


class PageChain : public NodeDialogTest {};

TEST_F(PageChain, TheTypedMessageReachesPageActionAsItsWordsWithNothingRun) {
    load(
        [](RuleSet* rs) {
            auto* page = new PageDnode();
            page->setActionText(" ");
            page->setLabel(zrcString("pages"));
            rs->Append_dnode(page);
        },
        kFile);
    Widget shell = openDialog("pages");
    ASSERT_NE(nullptr, shell);
    type(shell, "*userid_text", "oper1");
    type(shell, "*message_text", "disk; $(touch /tmp/live/ran) it's\nfull~now");
    press(shell, 0);
    // No profile for oper1: said, and the node stored all the same.
    EXPECT_EQ(1u, boxes().size());
    ASSERT_EQ(nullptr, labelled("pages")->Dialog());
    ASSERT_TRUE(doc_->fileSave());

    rseditstation::EditorChain chain(true, [] { qztest::writeFile("/usr/QZ/bin/pageAction", kRecorder, 0755); });
    rseditstation::RunningChain running(chain);
    ASSERT_FALSE(HasFatalFailure());
    _MsgChannel client;
    ASSERT_EQ(111, chain.registerClient(client, "paging.rs"));
    chain.snmptrap("first");
    ASSERT_TRUE(qztest::eventually([] { return !qztest::readFile("/tmp/live/pageAction").empty(); }, 30000))
        << chain.engineLog();
    EXPECT_EQ("<oper1>\n<disk;>\n<$(touch>\n</tmp/live/ran)>\n<it's>\n<full>\n<now>\n",
              qztest::readFile("/tmp/live/pageAction"));
    struct stat st {};
    EXPECT_NE(0, stat("/tmp/live/ran", &st));
}

}  // namespace
