/*
 * Builds a small registry for request tests and answers the registration classes' methods with
 * scripts, each keyed by the method's name. SetUp installs the scripts before the first record
 * exists, because the scripted constructors give records their lists and enter them into tracking
 * sets; the helpers then create applications, menus, items and commands through those same calls.
 * Records mostly borrow their texts from a pool, and working copies share them. Ownership
 * therefore lies with the fixture: TearDown deletes records through the sets and frees texts
 * through the pools, and clears the scripts last.
 */
#include "RegWorld.h"

#include <stdlib.h>
#include <string.h>

#include "qzutil.h"
#include "registration/Parser.h"

using qzfake::onCall;

namespace {

// The hooks receive the object as a const void pointer; this gives it back as T. Nothing checks
// the type, so T must be the class in the script's name.
template <class T>
T* self(const void* p) {
    return static_cast<T*>(const_cast<void*>(p));
}

// Deletes a list together with its entries and accepts null. The entries are gathered first,
// because taking them out during the walk would change the list under its iterator.
void deleteEntries(ItemFuncList* list) {
    if (list == nullptr)
        return;
    std::vector<ItemFunction*> entries;
    ItemFuncListIter it(list);
    for (ItemFunction* f = it++; f != nullptr; f = it++)
        entries.push_back(f);
    for (ItemFunction* f : entries) {
        list->remove(f);
        delete f;
    }
    delete list;
}

// Gives a separate list with copies of the entries, since the destructors of items delete their
// entries and a shared one would be deleted twice. Null yields an empty list, not null.
ItemFuncList* copyEntries(ItemFuncList* list) {
    ItemFuncList* copy = new ItemFuncList;
    if (list == nullptr)
        return copy;
    ItemFuncListIter it(list);
    for (ItemFunction* f = it++; f != nullptr; f = it++)
        copy->add(new ItemFunction(*f));
    return copy;
}

}  // namespace

// Copies a text into the pool, which TearDown frees. Records only borrow their texts, and a text
// replaced in a record stays valid for a working copy that shares it.
char* RegWorld::keep(const char* text) {
    if (text == nullptr)
        return nullptr;
    char* copy = strdup(text);
    pool.push_back(copy);
    return copy;
}

// One slot more than the lines, zeroed by calloc, is the end mark that TearDown and copyStrings
// stop at: two lines take three slots.
char** RegWorld::keepVector(std::initializer_list<const char*> lines) {
    char** v = static_cast<char**>(calloc(lines.size() + 1, sizeof(char*)));
    size_t i = 0;
    for (const char* l : lines)
        v[i++] = strdup(l);
    vectors.push_back(v);
    return v;
}

// Fills only the field ids; the values stay null. count starts at 0 and serves as the write
// position, so ids 5 and 9 end with count 2. The extra element keeps the array from being
// allocated with size zero.
QZwFieldBindList* RegWorld::bindings(std::initializer_list<QZwFieldId> ids) {
    QZwFieldBindList* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    list->fields = static_cast<QZwFieldBinding*>(calloc(ids.size() + 1, sizeof(QZwFieldBinding)));
    for (QZwFieldId id : ids)
        list->fields[list->count++].field_id = id;
    bindLists.push_back(list);
    return list;
}

void RegWorld::SetUp() {
    qzfake::clear();
    (void)ItemHash::probe();  // the static probe item is made before the scripts track items
    // The scripts must stand before any record is built: without the constructor scripts an App
    // would not get its command table here, and nothing would be entered in the sets TearDown
    // works from. They read registry and work only when called, so those may follow.
    script();
    registry = new AppList;
    manager = new AppManager;
    manager->apps = registry;
    AppManager::appmgr = manager;
    work = new RegWork;
    RegWork::regwork = work;
    RegWork::itemNumber = 0;
    lastItemNumber = 0;
}

// The order matters: raw texts are collected from the actions and commands while these still
// exist, the records go next, and the pooled texts and lists last. The scripts are cleared at the
// end because the destructors still need them.
void RegWorld::TearDown() {
    for (AppInfo* info : infos)
        delete info;
    if (work != nullptr) {
        delete work->apps_;
        delete work;
    }
    RegWork::regwork = nullptr;
    delete manager;
    AppManager::appmgr = nullptr;
    delete registry;
    // Texts the requests put straight into fields; a working copy shares
    // them with its record, so each is freed once.
    std::set<void*> raw;
    for (Action* a : actions) {
        raw.insert(a->appName);
        raw.insert(a->callbackArgs);
    }
    for (Command* c : commands)
        raw.insert(c->appName);
    for (void* p : raw)
        free(p);
    // The loop runs over a copy because each destructor takes its record out of the set, which
    // would upset a walk over the set itself. The same holds for the sets below.
    std::set<App*> left = apps;
    for (App* a : left)
        delete a;
    std::set<Action*> leftActions = actions;
    for (Action* a : leftActions)
        delete a;
    std::set<Menu*> leftMenus = menus;
    for (Menu* m : leftMenus)
        delete m;
    std::set<MenuItem*> leftItems = items;
    for (MenuItem* i : leftItems)
        delete i;
    std::set<ToolItem*> leftTools = tools;
    for (ToolItem* t : leftTools)
        delete t;
    std::set<Command*> leftCommands = commands;
    for (Command* c : leftCommands)
        delete c;
    std::set<CommandList*> leftLists = commandLists;
    for (CommandList* l : leftLists)
        delete l;
    for (auto& r : rules)
        delete r.second;
    for (void* p : pool)
        free(p);
    for (char** v : vectors) {
        for (char** s = v; *s != nullptr; ++s)
            free(*s);
        free(v);
    }
    for (QZwFieldBindList* l : bindLists)
        QZwDbFreeFieldBindList(l);
    qzfake::clear();
}

// A child application uses its parent's command table, so the parent must be registered before it.
// Without a command line the application is given no command. The result goes into the registry; a
// working list made earlier does not see it.
App* RegWorld::addApp(const char* name, const char* parent, const char* commandLine, int flags) {
    App* app = new App;
    app->setName(name);
    if (parent != nullptr) {
        App* p = registry->find(parent);
        app->setParentName(parent);
        app->setCommandTable(p->commandTable());
    }
    if (commandLine != nullptr)
        app->setCommand(addCommand(app->commandTable(), commandLine, flags, name));
    registry->add(app);
    return app;
}

Action* RegWorld::addAction(App* app, const char* name, const char* commandLine) {
    Action* action = new Action;
    action->setName(name);
    // The application name is a plain strdup and not from the pool, because TearDown frees the
    // appName of actions and commands through its own set; a pooled text would be freed twice.
    action->appName = strdup(app->name());
    if (commandLine != nullptr)
        action->command = addCommand(app->commandTable(), commandLine, 0, app->name());
    app->addAction(action);
    return action;
}

Menu* RegWorld::addMenu(App* app, const char* name) {
    Menu* menu = new Menu;
    menu->setName(name);
    menu->setAppName(app->name());
    app->addMenu(menu);
    return menu;
}

MenuItem* RegWorld::addItem(App* app, const char* id, const char* label, unsigned int flags) {
    MenuItem* item = new MenuItem;
    item->setItemId(id);
    item->setLabel(label);
    item->setAppName(app->name());
    item->setFlags(flags);
    app->addMenuItem(item);
    return item;
}

// Links both ways: the menu lists the item and the item names its menu.
void RegWorld::placeItem(Menu* menu, MenuItem* item) {
    menu->items()->add(item);
    item->setMenuName(menu->name());
}

ToolItem* RegWorld::addTool(App* app, const char* label) {
    ToolItem* tool = new ToolItem;
    tool->setLabel(label);
    tool->setItemId(label);
    app->addToolItem(tool);
    return tool;
}

// The probe only carries line and flags into the scripted copy constructor, which puts the text
// into the pool; appName is not copied there and is set afterwards. The command goes into the
// table without a search, so the same line and flags can be entered twice.
Command* RegWorld::addCommand(CommandList* table, const char* line, int flags, const char* owner) {
    Command probe;
    probe.commandLine = const_cast<char*>(line);
    probe.flags = flags;
    Command* command = new Command(probe);
    // The probe borrowed the caller's text and lets go of it before its destructor runs.
    probe.commandLine = nullptr;
    command->appName = strdup(owner);
    tables[table].push_back(command);
    return command;
}

AppInfo* RegWorld::connect(App* app) {
    AppInfo* info = new AppInfo;
    info->application = app;
    infos.push_back(info);
    return info;
}

// Brings about the state of a running update: info holds the lock, and the working list names the
// registered applications, the same records and not copies.
void RegWorld::lock(AppInfo* info) {
    work->setLockHolder(info);
    work->copyApps(registry);
}

Rule* RegWorld::knownRule(const char* text) {
    Rule* rule = new Rule;
    rule->text = keep(text);
    rules[text] = rule;
    return rule;
}

// ---- the scripts ----------------------------------------------------------------------

void RegWorld::script() {
    // Texts the records copy.
    auto text = [this](const char* t) { return keep(t); };

    onCall<void>("App::App", [this](const void* p) {
        App* a = self<App>(p);
        apps.insert(a);
        // The table is made here but not deleted in the destructor script, since children and
        // working copies share it; TearDown deletes the tables through commandLists.
        a->commandTable_ = new CommandList;
    });
    onCall<void>("App::~App", [this](const void* p) {
        App* a = self<App>(p);
        apps.erase(a);
        delete a->actions_;
        delete a->menus_;
        delete a->menuItems_;
        delete a->toolItems_;
    });
    onCall<void, const char*>("App::setName", [text](const void* p, const char* t) { self<App>(p)->name_ = text(t); });
    onCall<void, const char*>("App::setParentName",
                              [text](const void* p, const char* t) { self<App>(p)->parentName_ = text(t); });
    onCall<void, const char*>("App::setVersion", [text](const void* p, const char* t) { self<App>(p)->version_ = text(t); });
    onCall<void, const char*>("App::setHelpDirectory",
                              [text](const void* p, const char* t) { self<App>(p)->helpDirectory_ = text(t); });
    onCall<void, const char*>("App::setRegFile", [text](const void* p, const char* t) { self<App>(p)->regFile_ = text(t); });
    // The vector is stored as it comes and not entered for freeing; one made by copyStrings or
    // keepVector is already in vectors.
    onCall<void, char**>("App::setDescription", [](const void* p, char** v) { self<App>(p)->description_ = v; });
    onCall<void, char**>("App::setCopyright", [](const void* p, char** v) { self<App>(p)->copyright_ = v; });
    // Takes over the list for TearDown, so one that is already entered there must not be passed
    // in.
    onCall<void, QZwFieldBindList*>("App::setNameField", [this](const void* p, QZwFieldBindList* l) {
        self<App>(p)->nameField_ = l;
        if (l != nullptr)
            bindLists.push_back(l);
    });
    onCall<Action*, const char*>("App::findAction", [](const void* p, const char* name) -> Action* {
        App* a = self<App>(p);
        return name != nullptr && a->actions_ != nullptr ? a->actions_->find(name) : nullptr;
    });
    onCall<int, Action*>("App::addAction", [](const void* p, Action* action) {
        App* a = self<App>(p);
        if (a->actions_ == nullptr)
            a->actions_ = new ActionList;
        // A name already present gives 0 and leaves the list alone. Menus and menu items below
        // follow the same rule; tools are added without a look.
        if (a->actions_->find(action->name()) != nullptr)
            return 0;
        a->actions_->add(action);
        return 1;
    });
    onCall<int, Menu*>("App::addMenu", [](const void* p, Menu* menu) {
        App* a = self<App>(p);
        if (a->menus_ == nullptr)
            a->menus_ = new MenuList;
        if (a->menus_->find(menu->name()) != nullptr)
            return 0;
        a->menus_->add(menu);
        return 1;
    });
    onCall<int, MenuItem*>("App::addMenuItem", [](const void* p, MenuItem* item) {
        App* a = self<App>(p);
        if (a->menuItems_ == nullptr)
            a->menuItems_ = new MenuItemList;
        if (a->menuItems_->find(item->itemId()) != nullptr)
            return 0;
        a->menuItems_->add(item);
        return 1;
    });
    onCall<int, ToolItem*>("App::addToolItem", [](const void* p, ToolItem* tool) {
        App* a = self<App>(p);
        if (a->toolItems_ == nullptr)
            a->toolItems_ = new ToolItemList;
        a->toolItems_->add(tool);
        return 1;
    });
    // Makes the working copy once: a second call returns early, so changes already made to the
    // copy are kept. Texts, command and table are shared, while the lists come from clone and
    // duplicate. The copy's pendingCopy_ points to itself, whereas the record's points to the
    // copy, and discardPending relies on that difference.
    onCall<void>("App::backup", [](const void* p) {
        App* a = self<App>(p);
        if (a->pendingCopy_ != nullptr)
            return;
        App* c = new App;
        delete c->commandTable_;  // the copy shares its record's table
        c->name_ = a->name_;
        c->parentName_ = a->parentName_;
        c->flags_ = a->flags_;
        c->command_ = a->command_;
        c->commandTable_ = a->commandTable_;
        c->description_ = a->description_;
        c->copyright_ = a->copyright_;
        c->helpDirectory_ = a->helpDirectory_;
        c->version_ = a->version_;
        c->nameField_ = a->nameField_;
        c->regFile_ = a->regFile_;
        c->menus_ = MenuList::clone(a->menus_);
        c->menuItems_ = MenuItemList::clone(a->menuItems_);
        c->toolItems_ = ToolItemList::clone(a->toolItems_);
        c->actions_ = ActionList::duplicate(a->actions_);
        c->pendingCopy_ = c;
        a->pendingCopy_ = c;
    });

    onCall<void>("Action::Action", [this](const void* p) { actions.insert(self<Action>(p)); });
    onCall<void>("Action::~Action", [this](const void* p) { actions.erase(self<Action>(p)); });
    onCall<void, const char*>("Action::setName", [text](const void* p, const char* t) { self<Action>(p)->name_ = text(t); });
    onCall<void, QZwFieldBindList*>("Action::setNameField", [this](const void* p, QZwFieldBindList* l) {
        self<Action>(p)->nameField_ = l;
        if (l != nullptr)
            bindLists.push_back(l);
    });
    onCall<void>("Action::backup", [](const void* p) {
        Action* a = self<Action>(p);
        if (a->pendingCopy_ != nullptr)
            return;
        Action* c = new Action;
        c->name_ = a->name_;
        c->flags_ = a->flags_;
        c->minSelected = a->minSelected;
        c->maxSelected = a->maxSelected;
        c->command = a->command;
        c->callbackArgs = a->callbackArgs;
        c->selectionRule = a->selectionRule;
        c->nameField_ = a->nameField_;
        c->appName = a->appName;
        c->pendingCopy_ = c;
        a->pendingCopy_ = c;
    });

    onCall<void>("Menu::Menu", [this](const void* p) {
        Menu* m = self<Menu>(p);
        menus.insert(m);
        m->items_ = new MenuItemList;
        m->parentItems_ = new MenuItemList;
        m->itemIdList_ = new MenuItemIdList;
    });
    onCall<void>("Menu::~Menu", [this](const void* p) {
        Menu* m = self<Menu>(p);
        menus.erase(m);
        delete m->items_;
        delete m->parentItems_;
        delete m->itemIdList_;
    });
    onCall<void, const char*>("Menu::setName", [text](const void* p, const char* t) { self<Menu>(p)->name_ = text(t); });
    onCall<void, const char*>("Menu::setAppName", [text](const void* p, const char* t) { self<Menu>(p)->appName_ = text(t); });
    onCall<void>("Menu::backup", [](const void* p) {
        Menu* m = self<Menu>(p);
        if (m->pendingCopy_ != nullptr)
            return;
        Menu* c = new Menu;
        c->name_ = m->name_;
        c->appName_ = m->appName_;
        c->flags_ = m->flags_;
        // The copy has its own lists, but the items in them are the record's items, not copies.
        MenuItemListIter it(m->items_);
        for (MenuItem* i = it++; i != nullptr; i = it++)
            c->items_->add(i);
        // The stand-in copies the cascading items too (the work area keeps
        // a real copy's list).
        MenuItemListIter parents(m->parentItems_);
        for (MenuItem* i = parents++; i != nullptr; i = parents++)
            c->parentItems_->add(i);
        c->pendingCopy_ = c;
        m->pendingCopy_ = c;
    });

    onCall<void>("MenuItem::MenuItem", [this](const void* p) {
        MenuItem* i = self<MenuItem>(p);
        items.insert(i);
        i->functions_ = new ItemFuncList;
        i->itemIdList_ = new MenuItemIdList;
    });
    onCall<void>("MenuItem::~MenuItem", [this](const void* p) {
        MenuItem* i = self<MenuItem>(p);
        items.erase(i);
        deleteEntries(i->functions_);
        delete i->itemIdList_;
    });
    onCall<void, const char*>("MenuItem::setItemId", [text](const void* p, const char* t) { self<MenuItem>(p)->itemId_ = text(t); });
    onCall<void, const char*>("MenuItem::setLabel", [text](const void* p, const char* t) { self<MenuItem>(p)->label_ = text(t); });
    onCall<void, const char*>("MenuItem::setMnemonic",
                              [text](const void* p, const char* t) { self<MenuItem>(p)->mnemonic_ = text(t); });
    onCall<void, const char*>("MenuItem::setAppName", [text](const void* p, const char* t) { self<MenuItem>(p)->appName_ = text(t); });
    onCall<void, const char*>("MenuItem::setMenuName",
                              [text](const void* p, const char* t) { self<MenuItem>(p)->menuName_ = text(t); });
    // Unlike the other setters this one keeps the pointer it is given and hands it to the pool, so
    // the text must come from malloc and must not be freed by the caller.
    onCall<void, char*>("MenuItem::setAccelerator", [this](const void* p, char* t) {
        self<MenuItem>(p)->accelerator_ = t;
        pool.push_back(t);
    });
    onCall<void>("MenuItem::backup", [](const void* p) {
        MenuItem* i = self<MenuItem>(p);
        if (i->pendingCopy_ != nullptr)
            return;
        MenuItem* c = new MenuItem;
        // The constructor script has just made these two lists; they are dropped because copies of
        // the record's lists take their place below.
        deleteEntries(c->functions_);
        delete c->itemIdList_;
        c->itemId_ = i->itemId_;
        c->label_ = i->label_;
        c->mnemonic_ = i->mnemonic_;
        c->accelerator_ = i->accelerator_;
        c->precedence_ = i->precedence_;
        c->flags_ = i->flags_;
        c->appName_ = i->appName_;
        c->menuName_ = i->menuName_;
        c->functions_ = copyEntries(i->functions_);
        c->itemIdList_ = MenuItemIdList::clone(i->itemIdList_);
        c->pendingCopy_ = c;
        i->pendingCopy_ = c;
    });

    onCall<void>("ToolItem::ToolItem", [this](const void* p) {
        ToolItem* t = self<ToolItem>(p);
        tools.insert(t);
        t->functions_ = new ItemFuncList;
        t->flags_ = toolDragDrop;
    });
    onCall<void>("ToolItem::~ToolItem", [this](const void* p) {
        ToolItem* t = self<ToolItem>(p);
        tools.erase(t);
        deleteEntries(t->functions_);
    });
    onCall<void, const char*>("ToolItem::setItemId", [text](const void* p, const char* t) { self<ToolItem>(p)->itemId_ = text(t); });
    onCall<void, const char*>("ToolItem::setLabel", [text](const void* p, const char* t) { self<ToolItem>(p)->label_ = text(t); });
    onCall<void, const char*>("ToolItem::setAppName", [text](const void* p, const char* t) { self<ToolItem>(p)->appName_ = text(t); });
    onCall<void, const char*>("ToolItem::setIconFile",
                              [text](const void* p, const char* t) { self<ToolItem>(p)->iconFile_ = text(t); });
    onCall<void, const char*>("ToolItem::setIconColor",
                              [text](const void* p, const char* t) { self<ToolItem>(p)->iconColor_ = text(t); });
    onCall<void, const char*>("ToolItem::setLabelColor",
                              [text](const void* p, const char* t) { self<ToolItem>(p)->labelColor_ = text(t); });
    onCall<void, const char*>("ToolItem::setDragBitmap",
                              [text](const void* p, const char* t) { self<ToolItem>(p)->dragBitmap_ = text(t); });

    onCall<void, const Command&>("Command::Command", [this](const void* p, const Command& other) {
        Command* c = self<Command>(p);
        commands.insert(c);
        c->commandLine = other.commandLine != nullptr ? keep(other.commandLine) : nullptr;
        c->flags = other.flags;
    });
    onCall<void>("Command::~Command", [this](const void* p) { commands.erase(self<Command>(p)); });
    onCall<void>("CommandList::CommandList", [this](const void* p) { commandLists.insert(self<CommandList>(p)); });
    onCall<void>("CommandList::~CommandList", [this](const void* p) {
        commandLists.erase(self<CommandList>(p));
        // The entry is keyed by address and must go with the list, or a new list at the same
        // address would inherit its commands.
        tables.erase(self<CommandList>(p));
    });
    // Line and flags must both agree: the same line with flags 0 and 1 is two commands. A table
    // without commands so far gets an empty entry and gives null.
    onCall<Command*, Command*>("CommandList::find", [this](const void* p, Command* probe) -> Command* {
        for (Command* c : tables[self<CommandList>(p)])
            if (strcmp_new(c->commandLine, probe->commandLine) == 0 && c->flags == probe->flags)
                return c;
        return nullptr;
    });
    onCall<void, Command*>("CommandList::add",
                           [this](const void* p, Command* c) { tables[self<CommandList>(p)].push_back(c); });

    onCall<App*, const char*>("AppManager::findApp", [this](const void*, const char* name) -> App* {
        return name != nullptr && *name != '\0' ? registry->find(name) : nullptr;
    });
    onCall<AppList*>("AppManager::appList", [this](const void*) { return registry; });
    // The application's own actions, then its parent's.
    onCall<Action*, App*, const char*>("AppManager::findAction", [this](const void*, App* app, const char* name) -> Action* {
        // Only one level is climbed: an action of the parent's parent is not found.
        Action* a = app != nullptr ? app->findAction(name) : nullptr;
        if (a == nullptr && app != nullptr && app->parentName() != nullptr && registry->find(app->parentName()) != nullptr)
            a = registry->find(app->parentName())->findAction(name);
        return a;
    });

    onCall<App*, const char*>("RegWork::findApp", [](const void* p, const char* name) -> App* {
        RegWork* w = self<RegWork>(p);
        return name != nullptr && *name != '\0' && w->apps_ != nullptr ? w->apps_->find(name) : nullptr;
    });
    // The number is raised before use and starts over in SetUp, so the prefix menu gives menu*1,
    // then menu*2. The buffer limits an id to 63 characters, and the caller owns the text.
    onCall<char*, const char*>("RegWork::newItemId", [this](const void*, const char* prefix) {
        char buffer[64];
        snprintf(buffer, sizeof buffer, "%s*%d", prefix, ++lastItemNumber);
        return strdup(buffer);
    });
    onCall<char**, char**>("RegWork::copyStrings", [this](const void*, char** v) -> char** {
        if (v == nullptr)
            return nullptr;
        size_t n = 0;
        while (v[n] != nullptr)
            ++n;
        char** c = static_cast<char**>(calloc(n + 1, sizeof(char*)));
        for (size_t i = 0; i < n; ++i)
            c[i] = strdup(v[i]);
        vectors.push_back(c);
        return c;
    });
    // Rebuilds the working list from the registered one. It holds the same App pointers, so a
    // change to a record shows through both; null leaves an empty list.
    onCall<void, AppList*>("RegWork::copyApps", [](const void* p, AppList* registered) {
        RegWork* w = self<RegWork>(p);
        delete w->apps_;
        w->apps_ = new AppList;
        if (registered == nullptr)
            return;
        AppListIter it(registered);
        for (App* a = it++; a != nullptr; a = it++)
            w->apps_->add(a);
    });
    // Drops every working copy and the applications the update made.
    onCall<void>("RegWork::discardPending", [this](const void* p) {
        RegWork* w = self<RegWork>(p);
        // Applications the update made are those in the working list whose pendingCopy_ points to
        // themselves. They are collected first and deleted after the walk over the registry; for a
        // registered application the copy is deleted and the record stays, with its marks reset.
        std::set<App*> made;
        if (w->apps_ != nullptr) {
            AppListIter it(w->apps_);
            for (App* a = it++; a != nullptr; a = it++)
                if (a->pendingCopy_ == a)
                    made.insert(a);
        }
        AppListIter it(registry);
        for (App* a = it++; a != nullptr; a = it++) {
            // The second test keeps a record that is its own pending copy from being deleted
            // during the walk.
            if (a->pendingCopy_ != nullptr && a->pendingCopy_ != a)
                delete a->pendingCopy_;
            a->pendingCopy_ = nullptr;
            a->clearChangeMarks();
        }
        for (App* a : made)
            delete a;
        delete w->apps_;
        w->apps_ = nullptr;
    });

    onCall<void, const char*, int, int, int, int>(
        "Parser::Parser", [this](const void* p, const char* source, int, int, int, int) {
            Parser* parser = self<Parser>(p);
            // Only a text given to knownRule parses; any other, and null, leaves succeeded at 0
            // and no rule. The numeric arguments are ignored. The rule stays with the fixture,
            // which deletes it in TearDown, and the parser only points to it.
            auto found = source != nullptr ? rules.find(source) : rules.end();
            parser->succeeded = found != rules.end() ? 1 : 0;
            parser->resultRule = found != rules.end() ? found->second : nullptr;
        });

    onCall<void, const char*>("AppInfo::setMenuPathSeparator", [text](const void* p, const char* t) {
        self<AppInfo>(p)->menuPathSeparator_ = text(t);
    });
}
