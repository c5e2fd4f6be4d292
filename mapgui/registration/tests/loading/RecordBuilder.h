// Builds registration records field by field for tests that link the records'
// recording fakes (whose constructors leave every field at its default and
// whose destructors free nothing), and frees everything it made at the end.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "appmgr/Command.h"
#include "appmgr/Rules.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Enrollment.h"
#include "registration/Menu.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"

// Makes App, Menu, MenuItem, Enrollment and similar records on the heap, links them together and
// queues an undo step for each allocation. The factory methods copy strings through text() and
// hand new objects to own(); both push onto cleanups, which the destructor runs backwards. Menus,
// items, actions, tools and enrollments create the application's list on first use and add
// themselves to it. The returned pointers belong to the builder: a test may change their fields
// but must not delete them, and the builder has to outlive their use.
class RecordBuilder {
public:
    ~RecordBuilder() {
        // Newest first, so a step may still use whatever was made before it; the last step of
        // rule() writes to its rule and needs it alive.
        for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it)
            (*it)();
    }

    char* text(const char* s) {
        // Null stays null, so optional arguments such as a parent or a mnemonic can be passed
        // straight through.
        if (s == nullptr)
            return nullptr;
        char* copy = strdup(s);
        cleanups.push_back([copy] { free(copy); });
        return copy;
    }

    // Releases with plain delete, so it suits single objects made with new. Arrays and calloc'ed
    // blocks need a step of their own, as in lines() and bindings().
    template <class T>
    T* own(T* object) {
        cleanups.push_back([object] { delete object; });
        return object;
    }

    App* app(const char* name, const char* parent = nullptr) {
        App* a = own(new App);
        a->name_ = text(name);
        a->parentName_ = text(parent);
        return a;
    }

    Command* command(App* a, const char* line, int flags) {
        Command* c = own(new Command);
        c->commandLine = text(line);
        c->flags = flags;
        // Without an application the command is only made; the test attaches it itself.
        if (a != nullptr)
            a->command_ = c;
        return c;
    }

    char** lines(std::vector<const char*> texts) {
        char** array = own(new char*[texts.size() + 1]);
        // own() has just queued a plain delete, which is wrong for an array. It is swapped for
        // delete[] here, before text() queues further steps and the last one is no longer this
        // one.
        cleanups.pop_back();
        cleanups.push_back([array] { delete[] array; });
        for (size_t i = 0; i < texts.size(); ++i)
            array[i] = text(texts[i]);
        // The extra slot holds the null that ends the array; an empty vector gives just that null.
        array[texts.size()] = nullptr;
        return array;
    }

    Menu* menu(App* a, const char* name) {
        Menu* m = own(new Menu);
        m->name_ = text(name);
        m->items_ = own(new MenuItemList);
        if (a->menus_ == nullptr)
            a->menus_ = own(new MenuList);
        a->menus_->add(m);
        return m;
    }

    // An item of the menu (null: a menu-bar entry, or an object-menu item
    // with `objectMenu`), entered in the application's item list too.
    MenuItem* item(App* a, Menu* m, const char* label, int precedence = precedenceUnset,
                   const char* mnemonic = nullptr, const char* accelerator = nullptr, bool objectMenu = false) {
        MenuItem* i = own(new MenuItem);
        // The id is the path of the item: label "Redo" in menu "Tools" gives "Tools->Redo", label
        // "Made" with objectMenu gives "ObjectMenu->Made", and a menu-bar entry "Tools" is just
        // "Tools". The label must not be null.
        std::string id = m != nullptr ? std::string(m->name()) + MENU_PATH_SEPARATOR + label
                         : objectMenu ? std::string(OBJECT_MENU_NAME) + MENU_PATH_SEPARATOR + label
                                      : std::string(label);
        i->itemId_ = text(id.c_str());
        i->label_ = text(label);
        i->precedence_ = precedence;
        i->mnemonic_ = text(mnemonic);
        i->accelerator_ = text(accelerator);
        i->functions_ = own(new ItemFuncList);
        if (m == nullptr && !objectMenu)
            i->setInMenu();
        if (objectMenu)
            i->setObjectMenuItem();
        if (m != nullptr)
            m->items_->add(i);
        if (a->menuItems_ == nullptr)
            a->menuItems_ = own(new MenuItemList);
        a->menuItems_->add(i);
        return i;
    }

    // The value's real type has to match `type`, since it is passed as void*: a Menu, an Action, a
    // command line or a FunctionKeyword, as the four helpers below do.
    ItemFunction* function(ItemFuncList* list, int kind, int type, void* value) {
        ItemFunction* f = own(new ItemFunction(kind, type, value));
        list->add(f);
        return f;
    }
    void cascade(MenuItem* i, Menu* m) { function(i->functions_, funcCascade, funcTypeMenu, m); }
    void runs(MenuItem* i, Action* act) { function(i->functions_, funcAction, funcTypeAction, act); }
    void shell(MenuItem* i, const char* line) { function(i->functions_, funcAction, funcTypeCommand, text(line)); }
    void builtin(MenuItem* i, const char* name) {
        FunctionKeyword* k = own(new FunctionKeyword{});
        k->name = text(name);
        k->kind = functionBuiltin;
        function(i->functions_, funcBuiltin, funcTypeBuiltin, k);
    }

    Action* action(App* a, const char* name) {
        Action* act = own(new Action);
        act->name_ = text(name);
        if (a->actions_ == nullptr)
            a->actions_ = own(new ActionList);
        a->actions_->add(act);
        return act;
    }

    Rule* rule(const char* ruleText) {
        Rule* r = own(new Rule);
        r->text = text(ruleText);
        // Queued last and so run first: the rule lets go of its text before that text is freed,
        // and is then deleted with a null pointer rather than a stale one.
        cleanups.push_back([r] { r->text = nullptr; });
        return r;
    }

    ToolItem* tool(App* a, const char* label, int precedence = precedenceUnset) {
        ToolItem* t = own(new ToolItem);
        t->itemId_ = text(label);
        t->label_ = text(label);
        t->precedence_ = precedence;
        t->functions_ = own(new ItemFuncList);
        if (a->toolItems_ == nullptr)
            a->toolItems_ = own(new ToolItemList);
        a->toolItems_->add(t);
        return t;
    }

    Enrollment* enrollment(App* a, int kind) {
        Enrollment* e = own(new Enrollment(kind));
        // Set by hand because the faked constructor does not store its argument.
        e->kind_ = kind;
        e->enrolledFields_ = own(new EnrolledFieldList);
        if (a->enrollments_ == nullptr)
            a->enrollments_ = own(new EnrollmentList);
        a->enrollments_->add(e);
        return e;
    }

    EnrolledField* field(Enrollment* e, QZwFieldId id) {
        EnrolledField* f = own(new EnrolledField(id));
        e->enrolledFields_->add(f);
        return f;
    }

    // A library list of bindings without values, freed at the end.
    QZwFieldBindList* bindings(std::vector<QZwFieldId> ids) {
        QZwFieldBindList* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
        list->count = static_cast<int>(ids.size());
        // One entry more than needed, so that an empty list still asks for a real block. The
        // zeroed entries start with a null field_val, which the cleanup accepts.
        list->fields = static_cast<QZwFieldBinding*>(calloc(ids.size() + 1, sizeof(QZwFieldBinding)));
        for (size_t i = 0; i < ids.size(); ++i)
            list->fields[i].field_id = ids[i];
        // Frees values a test has put in since, so those must come from malloc. The count is read
        // at that moment, and a string goes before the value that points to it.
        cleanups.push_back([list] {
            for (int i = 0; i < list->count; ++i) {
                if (list->fields[i].field_val != nullptr && list->fields[i].field_val->field_type == qzwStringField)
                    free(list->fields[i].field_val->un.string_val);
                free(list->fields[i].field_val);
            }
            free(list->fields);
            free(list);
        });
        return list;
    }

    std::vector<std::function<void()>> cleanups;
};
