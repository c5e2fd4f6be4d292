// The widget tree as the probe rebuilds it from an editres reply: by order
// and depth, so widgets whose ids collide still land under their own
// parents, and malformed replies are refused rather than half-read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/widget_tree.h"

namespace {

using qzwstation::decodeWidgetTree;
using qzwstation::RemoteWidget;

struct W {
    std::vector<uint32_t> path;
    std::string name;
};

void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putText(std::vector<uint8_t>& out, const std::string& s) {
    put(out, static_cast<uint32_t>(s.size()), 2);
    out.insert(out.end(), s.begin(), s.end());
}

// A reply as the toolkit writes it: the count, then per widget its id path,
// name, class and window; the toolkit's name after the tree when given.
std::vector<uint8_t> reply(const std::vector<W>& widgets, const char* toolkit = "Xt") {
    std::vector<uint8_t> out;
    put(out, static_cast<uint32_t>(widgets.size()), 2);
    for (const W& w : widgets) {
        put(out, static_cast<uint32_t>(w.path.size()), 2);
        for (uint32_t id : w.path) put(out, id, 4);
        putText(out, w.name);
        putText(out, "XmForm");
        put(out, 77, 4);
    }
    if (toolkit) putText(out, toolkit);
    return out;
}

std::string parentName(const std::vector<RemoteWidget>& tree, const RemoteWidget& w) {
    return w.parent < 0 ? "-" : tree[static_cast<size_t>(w.parent)].name;
}

TEST(WidgetTree, CollidingIdsKeepEachWidgetUnderItsOwnParent) {
    // Two sibling forms share the id 5 (and a grandchild shares its
    // grandparent's): matching by id put both buttons under the first form.
    const std::vector<W> widgets = {
        {{1}, "shell"},        {{1, 5}, "formA"},       {{1, 5, 9}, "okButton"},
        {{1, 5}, "formB"},     {{1, 5, 9}, "cancelButton"}, {{1, 5, 9, 1}, "label"},
        {{1, 7}, "separator"},
    };
    const std::vector<uint8_t> bytes = reply(widgets);
    std::vector<RemoteWidget> tree;
    std::string why;
    ASSERT_TRUE(decodeWidgetTree(bytes.data(), bytes.size(), &tree, &why)) << why;
    ASSERT_EQ(tree.size(), widgets.size());
    const std::vector<std::pair<std::string, int>> expected = {
        {"-", 0}, {"shell", 1}, {"formA", 2}, {"shell", 1}, {"formB", 2}, {"cancelButton", 3}, {"shell", 1}};
    for (size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(tree[i].name, widgets[i].name);
        EXPECT_EQ(parentName(tree, tree[i]), expected[i].first) << tree[i].name;
        EXPECT_EQ(tree[i].depth, expected[i].second) << tree[i].name;
    }
    EXPECT_EQ(tree[1].widgetClass, "XmForm");
    EXPECT_EQ(tree[1].window, 77u);
}

TEST(WidgetTree, TheToolkitNameMayCloseTheReply) {
    for (const char* toolkit : {static_cast<const char*>(nullptr), "Xt", ""}) {
        const std::vector<uint8_t> bytes = reply({{{1}, "shell"}, {{1, 2}, "form"}}, toolkit);
        std::vector<RemoteWidget> tree;
        std::string why;
        EXPECT_TRUE(decodeWidgetTree(bytes.data(), bytes.size(), &tree, &why)) << (toolkit ? toolkit : "none") << why;
        EXPECT_EQ(tree.size(), 2u);
    }
}

TEST(WidgetTree, MalformedRepliesAreRefused) {
    const std::vector<W> good = {{{1}, "shell"}, {{1, 2}, "form"}, {{1, 2, 3}, "button"}};
    std::vector<uint8_t> leftOver = reply(good);
    leftOver.push_back(0);
    std::vector<uint8_t> countTooHigh = reply(good, nullptr);
    countTooHigh[1] = 4;
    std::vector<W> deepChain = {{{1}, "shell"}};
    for (int d = 1; d <= qzwstation::kWidgetTreeMaxDepth + 1; ++d) {
        W w = deepChain.back();
        w.path.push_back(static_cast<uint32_t>(d + 1));
        deepChain.push_back(w);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"no widget", reply({}, nullptr)},
        {"bytes left over", leftOver},
        {"a count beyond the widgets", countTooHigh},
        {"a second root", reply({{{1}, "shell"}, {{1, 2}, "form"}, {{4}, "other"}})},
        {"a level skipped", reply({{{1}, "shell"}, {{1, 2, 3}, "button"}})},
        {"a grandchild after a sibling's end",
         reply({{{1}, "shell"}, {{1, 2}, "form"}, {{1, 5}, "x"}, {{1, 2, 3, 4}, "y"}})},
        {"ids that do not continue the parent's", reply({{{1}, "shell"}, {{1, 2}, "form"}, {{1, 6, 3}, "button"}})},
        {"a root without id", reply({{{}, "shell"}})},
        {"too deep", reply(deepChain)},
    };
    for (const Case& c : cases) {
        std::vector<RemoteWidget> tree;
        std::string why;
        EXPECT_FALSE(decodeWidgetTree(c.bytes.data(), c.bytes.size(), &tree, &why)) << c.what;
        EXPECT_TRUE(tree.empty()) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // A reply cut anywhere inside the tree or inside the toolkit's name
    // (the tree alone is whole: the name is optional).
    const std::vector<uint8_t> whole = reply(good);
    const size_t treeEnd = reply(good, nullptr).size();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        if (cut == treeEnd) continue;
        std::vector<RemoteWidget> tree;
        EXPECT_FALSE(decodeWidgetTree(whole.data(), cut, &tree)) << "cut at " << cut;
    }
}

TEST(WidgetTree, ATreeAtTheDepthLimitIsRead) {
    std::vector<W> chain = {{{1}, "shell"}};
    for (int d = 1; d <= qzwstation::kWidgetTreeMaxDepth; ++d) {
        W w = chain.back();
        w.path.push_back(static_cast<uint32_t>(d + 1));
        chain.push_back(w);
    }
    const std::vector<uint8_t> bytes = reply(chain);
    std::vector<RemoteWidget> tree;
    std::string why;
    ASSERT_TRUE(decodeWidgetTree(bytes.data(), bytes.size(), &tree, &why)) << why;
    EXPECT_EQ(tree.back().depth, qzwstation::kWidgetTreeMaxDepth);
}

}  // namespace
