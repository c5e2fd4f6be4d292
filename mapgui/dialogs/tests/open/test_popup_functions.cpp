// The symbol popup's functions reaching the opening from a real submap
// window (the submap window's own fixture: real window, scripted map and
// model): the symbol type and symbol description dialogs get the popup
// symbol, the message boxes' default parent is that window's map widget
// while they open, and a busy row shows the real window busy around the
// opening.
#include "SubmapFixture.h"

#include <string>
#include <vector>

#include "dialogs/Dialog.h"
#include "dialogs/OpenDialog.h"
#include "model/SymbolType.h"
#include "widgets/SubmapCallbacks.h"

using submapfix::SubmapFixture;

namespace {

class PopupFunctions : public SubmapFixture {
protected:
    void SetUp() override {
        SubmapFixture::SetUp();
        if (HasFatalFailure()) return;
        openWindow();
        if (HasFatalFailure()) return;
        dialogShell = viewForm;
        symbol = addSymbol("router", 0x40000001);
        window->mainWin()->popupSymbol_ = symbol;
    }
    void TearDown() override {
        dialogShell = nullptr;
        currentMainWindowWidget = nullptr;
        SubmapFixture::TearDown();
    }
    // The symbol's type, icon (0) or connection (1).
    void typed(int variety) {
        symbol->symbolType_ = &type;
        qzfake::onCall<int>("SymbolType::variety", [variety](const void*) { return variety; });
    }
    template <class... A>
    void noteParent(const char* name) {
        qzfake::onCall<void, A...>(name, [this](const void*, A...) { parents.push_back(currentMainWindowWidget); });
    }
    std::vector<qzfake::Call> since(size_t mark) const {
        const std::vector<qzfake::Call>& all = qzfake::calls();
        return std::vector<qzfake::Call>(all.begin() + static_cast<long>(mark), all.end());
    }

    SymbolType type{"Router", nullptr, 0, 0};
    IconSymbol* symbol = nullptr;
    std::vector<Widget> parents;
};

// A popup function, the symbol's type, and what it opens for the popup
// symbol (kind 0: nothing but the refusal).
struct PopupCase {
    const char* name;
    XtCallbackProc function;
    int variety;
    const char* opener;
    const char* other;  // must not be called
    int kind;
};
void PrintTo(const PopupCase& c, std::ostream* os) { *os << c.name; }

class EachPopupFunction : public PopupFunctions, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(EachPopupFunction, OpensForThePopupSymbolOverItsWindow) {
    const PopupCase& c = GetParam();
    typed(c.variety);
    if (c.kind == 0)
        noteParent<>(c.opener);
    else
        noteParent<Widget, int, MapSymbol*>(c.opener);
    c.function(nullptr, nullptr, window->mainWin());
    auto calls = qzfake::callsTo(c.opener);
    ASSERT_EQ(calls.size(), 1u);
    if (c.kind != 0) {
        EXPECT_EQ(calls[0].args, (std::vector<std::string>{qzfake::text(dialogShell), std::to_string(c.kind),
                                                           qzfake::text(static_cast<MapSymbol*>(symbol))}));
    }
    EXPECT_TRUE(qzfake::callsTo(c.other).empty());
    ASSERT_NE(mapWidget(), nullptr);
    EXPECT_EQ(parents, std::vector<Widget>{mapWidget()});
    EXPECT_EQ(currentMainWindowWidget, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Popup, EachPopupFunction,
    ::testing::Values(PopupCase{"ChangeTypeOfAnIcon", ChangeSymbol_CB, 0, "ChangeType::changeIconType",
                                "ChangeType::refuseConnection", dialogChangeIcon},
                      PopupCase{"ChangeTypeOfAConnection", ChangeSymbol_CB, 1, "ChangeType::refuseConnection",
                                "ChangeType::changeIconType", 0},
                      PopupCase{"DescribeSymbol", DescSymbol_CB, 0, "SymbolDescribe::describeSymbol",
                                "ChangeType::changeIconType", dialogSymDesc}),
    [](const ::testing::TestParamInfo<PopupCase>& i) { return std::string(i.param.name); });

TEST_F(PopupFunctions, TheRealWindowIsBusyWhileTheSubmapListOpens) {
    size_t mark = qzfake::calls().size();
    openDialogByKind(nullptr, dialogListSubmaps, window->mainWin());
    std::vector<std::string> order;
    for (const qzfake::Call& c : since(mark)) {
        if (c.name == "ViewNode::setBusy")
            order.push_back("busy " + c.args[0]);
        else if (c.name == "showSubmapList")
            order.push_back("open " + c.args[1]);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"busy true", "open " + qzfake::text(static_cast<Map*>(map)),
                                               "busy false"}));
}

}  // namespace
