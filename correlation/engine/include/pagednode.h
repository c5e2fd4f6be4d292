// The page node ("Pager"): an action node of its own kind, whose action text
// the editor makes "/usr/QZ/bin/pageAction <user> <message>". It acts, loads
// and stores as the action node does; the kind name keeps it a page.
#pragma once

#include "actiondnode.h"

class PageDnode : public ActionDnode {
public:
    PageDnode() = default;
    zrcString typeName() const override { return zrcString("Page"); }
    const char* typeLabel() const override { return "Page"; }
    zrcString argumentText() const override { return zrcString(); }
    int SetSig(ObjectSig& sig) override;
    PageDnode* asPageDnode() override { return this; }
};
