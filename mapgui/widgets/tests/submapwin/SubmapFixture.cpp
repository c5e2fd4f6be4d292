#include "SubmapFixture.h"

#include <Xm/Xm.h>

#include "widgets/Qzmap.h"

namespace submapfix {

void SubmapFixture::SetUp() {
    qzgui::GuiTest::SetUp();
    if (HasFatalFailure()) return;
    clearLog();
    Arg a[2];
    XtSetArg(a[0], XmNwidth, 700);
    XtSetArg(a[1], XmNheight, 600);
    viewForm = XmCreateForm(topLevel(), const_cast<char*>("ViewNode"), a, 2);
    XtManageChild(viewForm);

    map = new TestMap;
    map->selectionList_ = new SelectionList(map);
    atlasObject = new Atlas(0, 15, 600, 500, 0, 0);
    atlas = atlasObject;
    int error = 0;
    shell = new DisplayShell(&error);
    _displayShellPtr = shell;
    submap = addSubmap("Internet");
    node = addNode(submap, nullptr);
    node->view_ = &view;
    node->displayState_ = 1;
}

void SubmapFixture::TearDown() {
    delete window;
    window = nullptr;
    symbols.clear();
    objects.clear();
    for (ViewNode* n : nodes) delete n;
    for (Submap* s : submaps) delete s;
    submaps.clear();
    submapRecords.clear();
    symbolRecords.clear();
    objectRecords.clear();
    delete map->selectionList_;
    map->selectionList_ = nullptr;
    delete map;
    delete atlasObject;
    atlas = nullptr;
    delete shell;
    _displayShellPtr = nullptr;
    qzfake::clear();
    qzgui::GuiTest::TearDown();
}

void SubmapFixture::clearLog() {
    qzfake::clear();
    standin::installToolkit(realMap);
    installModel();
}

void SubmapFixture::installModel() {
    using qzfake::onCall;
    onCall<Map*>("Atlas::map", [this](const void*) { return static_cast<Map*>(map); });
    onCall<SelectionList*>("Map::selectionList", [](const void* p) { return self<Map>(p)->selectionList_; });
    onCall<Submap*>("Map::rootSubmap", [](const void* p) { return self<Map>(p)->rootSubmap_; });
    onCall<XtPointer, Widget, int>("QzmapGetUserData", [this](const void*, Widget, int handle) {
        auto it = userData.find(handle);
        return it != userData.end() ? static_cast<XtPointer>(it->second) : nullptr;
    });
    onCall<ViewNode*, Submap*>("DisplayShell::createViewNode", [this](const void*, Submap* s) {
        ViewNode* n = addNode(s, nullptr);
        return n;
    });
}

MapObject* SubmapFixture::addObject() {
    objects.emplace_back(new MapObject(map, QZwObjectId{}));
    objects.back()->map_ = map;
    objectRecords.emplace_back(new objinfo);
    objects.back()->record_ = objectRecords.back().get();
    return objects.back().get();
}

void SubmapFixture::setName(Submap* s, const std::string& name) {
    names[s] = name;
    s->record_->name = const_cast<char*>(names[s].c_str());
}

void SubmapFixture::setLabel(MapSymbol* s, const std::string& label) {
    names[s] = label;
    s->record_->label = const_cast<char*>(names[s].c_str());
}

IconSymbol* SubmapFixture::addSymbol(const std::string& label, int handle, MapObject* object) {
    if (object == nullptr) object = addObject();
    symbols.emplace_back(new IconSymbol(submap, static_cast<syminfo*>(nullptr)));
    IconSymbol* s = symbols.back().get();
    symbolRecords.emplace_back(new syminfo);
    s->record_ = symbolRecords.back().get();
    s->record_->variety = varietyIcon;
    s->submap_ = submap;
    s->mapObject_ = object;
    s->windowHandle_ = handle;
    setLabel(s, label);
    userData[handle] = static_cast<MapSymbol*>(s);
    return s;
}

Submap* SubmapFixture::addSubmap(const std::string& name) {
    auto* s = new Submap(map, static_cast<submapinfo*>(nullptr));
    s->map_ = map;
    submapRecords.emplace_back(new submapinfo);
    s->record_ = submapRecords.back().get();
    setName(s, name);
    submaps.push_back(s);
    return s;
}

ViewNode* SubmapFixture::addNode(Submap* s, ViewNode* parent) {
    auto* n = new ViewNode(nullptr, s);
    n->submap_ = s;
    n->parent_ = parent;
    n->container_ = viewForm;
    if (s != nullptr) s->viewNode_ = n;
    nodes.push_back(n);
    return n;
}

void SubmapFixture::selectObjects(const std::vector<MapObject*>& list) {
    for (MapObject* o : list) map->selectionList_->MapObjectList::insert(o);
}

void SubmapFixture::openWindow() {
    window = new SubmapWin(submap, "Internet", 0, 10, 20, 0, 0, 0, &view);
    submap->window_ = window;
    XtRealizeWidget(topLevel());
    ASSERT_TRUE(waitViewable(mapWidget()));
    pumpPending();
}

}  // namespace submapfix
