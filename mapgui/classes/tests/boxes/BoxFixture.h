// What the strip tests share: a holder window with a real form, the resource
// record the strips read, a fake display shell that carries it, and view
// nodes linked by hand (the node class is its recording fake).
#pragma once

#include "qzguitest.h"

#include <Xm/Xm.h>

#include <memory>
#include <string>
#include <vector>

#include "classes/EuiResources.h"
#include "classes/LayoutConstraints.h"

class DisplayShell;
class ViewNode;

namespace boxtest {

// A framework window whose work widget is a plain form of a given size.
class Holder : public LayoutConstraints {
public:
    Holder(Widget parentWidget, int width, int height);
    ~Holder() override;
    // The holder outlives its strips.
    int removeChild(ZrInterface* child) override {
        Relative::removeChild(child);
        return 0;
    }
    Widget form = nullptr;
};

// A window that counts raise calls (a node's view).
class RaiseCounter : public Relative {
public:
    RaiseCounter() : Relative(nullptr) {}
    void raise() override { ++raised; }
    int raised = 0;
};

// View nodes (fakes) with their tree links set by hand.
class Nodes {
public:
    ~Nodes();
    // A new last child of parent (null: a root).
    ViewNode* add(const char* name, ViewNode* parent, int width = 60, int height = 40);

private:
    std::vector<ViewNode*> nodes_;
};

class StripTest : public qzgui::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The strip's parent window, 600 x 400, realized.
    Holder* holder() const { return holder_.get(); }
    EuiResources resources{};
    DisplayShell* shell = nullptr;

private:
    std::unique_ptr<Holder> holder_;
};

// Edge resources of a widget in a form.
struct Edges {
    int topAttachment, topOffset, bottomAttachment, bottomOffset;
    int leftAttachment, leftOffset, rightAttachment, rightOffset;
    bool operator==(const Edges& o) const;
};
Edges edgesOf(Widget w);
void PrintTo(const Edges& e, std::ostream* os);

// How an icon hangs in its strip: "form" at the start, the name of the icon
// it follows, or "none".
std::string leadOf(Widget icon, bool vertical);

}  // namespace boxtest
