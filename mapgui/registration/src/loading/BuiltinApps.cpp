// The two applications the map program registers for itself, so that every
// map has the pages of general attributes and of capabilities: each enrols
// for adding, describing and connecting every object, with the fields of the
// object database that carry the general or the capability flag.
#include <stdlib.h>
#include <string.h>

#include <new>

#include "appmgr/AppManager.h"
#include "appmgr/Rules.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "qzcat.h"
#include "registration/App.h"
#include "registration/Enrollment.h"

namespace {

// Bits of the field's flags, each tested on its own: a field with flags 0x14 has both and can
// appear on both pages.
enum { generalField = 0x10, capabilityField = 0x4 };

// The name is tested for null before strstr reads it. The two texts are looked for anywhere in the
// name, so a longer name containing one of them is left out too.
bool isGeneralPageField(Field* field) {
    if ((field->flags() & generalField) == 0 || field->name() == nullptr)
        return false;
    return strstr(field->name(), "Symbol List") == nullptr && strstr(field->name(), "XXMAP Gen SAPs Used List") == nullptr;
}

bool isCapabilityPageField(Field* field) { return (field->flags() & capabilityField) != 0; }

// Adds one enrolled field for every chosen field to both enrolments; false
// when memory runs out.
bool enrolFields(Enrollment* describe, Enrollment* connect, bool (*chosen)(Field*), int editPolicy) {
    FieldList* fields = atlas->fieldList();
    // No field list counts as success: the application is then registered with enrolments that
    // have no fields.
    if (fields == nullptr)
        return true;
    bool good = true;
    FieldListIter it(fields);
    for (Field* f = it++; f != nullptr && good; f = it++) {
        if (!chosen(f))
            continue;
        EnrolledField* one = new (std::nothrow) EnrolledField(f->fieldId());
        EnrolledField* two = new (std::nothrow) EnrolledField(f->fieldId());
        // Either allocation may have failed alone; deleting a null pointer does nothing, so both
        // deletes cover each case. Fields added in earlier rounds stay in the enrolments, which
        // addBuiltin deletes on failure.
        if (one == nullptr || two == nullptr) {
            delete one;
            delete two;
            good = false;
            break;
        }
        one->setEditPolicy(editPolicy);
        two->setEditPolicy(editPolicy);
        describe->enrolledFields()->add(one);
        connect->enrolledFields()->add(two);
    }
    // The break above also leads here, so the list is released on failure as well as on success.
    delete fields;
    return good;
}

App* addBuiltin(AppManager* manager, const char* envName, const char* catalogName, const char* helpFile,
                bool (*chosen)(Field*), int editPolicy) {
    if (manager->findApp(catalogName) != nullptr)
        return nullptr;
    App* app = manager->createBuiltinApp(envName, catalogName);
    if (app == nullptr)
        return nullptr;
    Rule* always = manager->trueRule();
    Enrollment* describe = new (std::nothrow) Enrollment(EnrollAddDescribe);
    Enrollment* connect = new (std::nothrow) Enrollment(EnrollConnect);
    // Everything the later steps dereference is checked here, before the first use.
    bool good = always != nullptr && describe != nullptr && connect != nullptr && describe->enrolledFields() != nullptr &&
                connect->enrolledFields() != nullptr && atlas != nullptr;
    if (good) {
        // One Rule object is shared by both enrolments, so the failure path below leaves it alone.
        describe->rule = always;
        connect->rule = always;
        connect->secondRule = always;
        good = enrolFields(describe, connect, chosen, editPolicy);
    }
    if (good) {
        describe->helpFile_ = strdup(helpFile);
        connect->helpFile_ = strdup(helpFile);
        good = describe->helpFile_ != nullptr && connect->helpFile_ != nullptr;
    }
    // Up to this point the enrolments and the application are not linked to one another, so each
    // is deleted by itself. Linking must stay after this block.
    if (!good) {
        delete describe;
        delete connect;
        delete app;
        return nullptr;
    }
    describe->application_ = app;
    connect->application_ = app;
    app->addEnrollment(describe);
    app->addEnrollment(connect);
    if (manager->appList() == nullptr || manager->appList()->add(app) == nullptr)
        return nullptr;
    return app;
}

}  // namespace

// Makes the record but does not register it; addBuiltin does that once the enrolments are
// complete. It needs an application marked as the program's own in the registry already, which is
// why loadApplications calls the built-in ones after filling it.
App* AppManager::createBuiltinApp(const char* envName, const char* defaultName) {
    App* own = nullptr;
    if (appList() != nullptr) {
        AppListIter it(appList());
        for (App* a = it++; a != nullptr && own == nullptr; a = it++)
            if (a->isOwnApp())
                own = a;
    }
    if (own == nullptr)
        return nullptr;
    const char* name = envName != nullptr ? getenv(envName) : nullptr;
    // An environment variable set to an empty text counts as unset, so the application never gets
    // an empty name from it.
    if (name == nullptr || name[0] == '\0')
        name = defaultName;
    App* app = new (std::nothrow) App;
    if (app == nullptr)
        return nullptr;
    app->setName(name);
    app->setFlags(appBuiltin);
    return app;
}

// The general page's fields are enrolled with fieldEdit, those of the capabilities page below with
// fieldNoEdit.
App* AppManager::addGeneralAttributesApp() {
    return addBuiltin(this, "QZwGeneralApp", _qzwMsg(6, 1, "General Attributes"), "Dialogs/genattr.dbx",
                      isGeneralPageField, fieldEdit);
}

App* AppManager::addCapabilitiesApp() {
    return addBuiltin(this, "QZwCapApp", _qzwMsg(6, 2, "Capabilities"), "Dialogs/capattr.dbx",
                      isCapabilityPageField, fieldNoEdit);
}
