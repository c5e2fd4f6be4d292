// Objects of the object database by their full distinguished name.
#include "qzwfdn.h"

#include <cstdio>
#include <cstdlib>

#include "qzcdnstr.h"
#include "qztl.h"

QZwSymbolId QZwFDNLastSymbolId = 0;

namespace {

constexpr QZwFieldId kSelectionField = QZW_SELECTION_NAME_FIELD_ID;
constexpr QZwFieldId kNameField = QZW_OSI_NAME_FIELD_ID;
constexpr QZwFieldId kSyntaxField = QZW_SYNTAX_LIST_FIELD_ID;

// The printed pair of fdn; false (with the message) when it does not print.
bool printFdn(QZcObject* fdn, QZwFieldBinding** name, QZwFieldBinding** syntax) {
    int error = 0;
    if (QZcObjectToStringDn(fdn, name, syntax, &error) == 0) return true;
    std::fprintf(stderr, " Error in QZc call: %d\n", error);
    return false;
}

const char* nameText(const QZwFieldBinding* name) { return name->field_val->un.string_val; }

void storeFailed(const char* where) { std::fprintf(stderr, "ERROR IN FILE %s.\n", where); }

}  // namespace

QZwObjectId _QZwDbFDNToObjectId(QZwDatabaseVersion dbId, QZcObject* fdn) {
    if (!fdn) {
        _QZwError = QZW_ERR_NO_VALUE;
        return 0;
    }
    QZwFieldBinding *name = nullptr, *syntax = nullptr;
    if (!printFdn(fdn, &name, &syntax)) return 0;
    const QZwObjectId id = _QZwDbNameToObjectId(dbId, kNameField, nameText(name));
    _QZwError = id ? QZW_ERR_NONE : QZW_ERR_NO_SUCH_OBJECT;
    return id;
}

QZwObjectId QZwDbFDNToObjectId(QZcObject* fdn) { return _QZwDbFDNToObjectId(0, fdn); }

QZcObject* _QZwDbObjectIdToFDN(QZwDatabaseVersion dbId, QZwObjectId objectId) {
    char* selection = _QZwDbGetFieldStringValue(dbId, objectId, kSelectionField);
    if (!selection) {
        _QZwError = QZW_ERR_NO_SUCH_OBJECT;
        return nullptr;
    }
    std::free(selection);
    char* text = _QZwDbGetFieldStringValue(dbId, objectId, kNameField);
    if (!text) {
        _QZwError = QZW_ERR_NO_VALUE;
        return nullptr;
    }
    QZwFieldValue* syntaxValue = _QZwDbGetFieldValue(dbId, objectId, kSyntaxField);
    if (!syntaxValue) {
        std::fprintf(stderr, "Database error in _QZwDbObjectIdToFDN\n");
        std::free(text);
        return nullptr;
    }
    QZwFieldValue nameValue{};
    nameValue.field_type = qzwStringField;
    nameValue.un.string_val = text;
    QZwFieldBinding name{kNameField, &nameValue};
    QZwFieldBinding syntax{kSyntaxField, syntaxValue};
    int error = 0;
    QZcObject* fdn = StringDnToQZcObject(&name, &syntax, &error);
    std::free(text);
    QZwDbFreeFieldValue(syntaxValue);
    if (!fdn) {
        std::fprintf(stderr, "ERROR .\n");
        return nullptr;
    }
    _QZwError = QZW_ERR_NONE;
    return fdn;
}

QZcObject* QZwDbObjectIdToFDN(QZwObjectId objectId) { return _QZwDbObjectIdToFDN(0, objectId); }

QZwObjectId QZwDbCreateObjectByFDN(QZcObject* fdn) {
    if (!fdn) {
        _QZwError = QZW_ERR_NO_VALUE;
        return 0;
    }
    QZwFieldBinding *name = nullptr, *syntax = nullptr;
    if (!printFdn(fdn, &name, &syntax)) return 0;
    if (QZwDbNameToObjectId(kNameField, nameText(name)) != 0) {
        _QZwError = QZW_ERR_NAME_IN_USE;
        return 0;
    }
    if (QZwError() != QZW_ERR_NO_SUCH_OBJECT) return 0;
    char* selection = QZwDbGetUniqObjectName(kNameField, nameText(name));
    if (!selection) return 0;
    const QZwObjectId id = QZwDbCreateObjectBySelectionName(selection);
    std::free(selection);
    if (id == 0) {
        _QZwError = QZW_ERR_NAME_IN_USE;
        return 0;
    }
    // Another process may have named its object so since the look-up: the
    // name field's uniqueness refuses the second, which then takes its own
    // object away rather than leave one without its name.
    if (QZwDbSetFieldStringValue(id, kNameField, nameText(name)) < 0 ||
        QZwDbSetFieldValue(id, kSyntaxField, syntax->field_val) < 0) {
        storeFailed("createFDN");
        QZwDbDeleteObject(id);
        _QZwError = QZW_ERR_NAME_IN_USE;
        return 0;
    }
    return id;
}

int QZwDbSetFDN(QZwObjectId obj_id, QZcObject* fdn) {
    char* selection = QZwDbObjectIdToSelectionName(obj_id);
    if (!selection) {
        _QZwError = QZW_ERR_NO_SUCH_OBJECT;
        return -1;
    }
    std::free(selection);
    QZwFieldBinding *name = nullptr, *syntax = nullptr;
    if (!printFdn(fdn, &name, &syntax)) return -1;
    const QZwObjectId holder = QZwDbNameToObjectId(kNameField, nameText(name));
    if (holder != 0 && holder != obj_id) {
        _QZwError = QZW_ERR_NAME_IN_USE;
        return -1;
    }
    if (QZwDbSetFieldStringValue(obj_id, kNameField, nameText(name)) < 0 ||
        QZwDbSetFieldValue(obj_id, kSyntaxField, syntax->field_val) < 0) {
        storeFailed("setFDN");
        return -1;
    }
    return 0;
}

QZwSymbolId QZwCreateSymbolByFDN(const QZwMapInfo* map, QZwSubmapId submapId, QZcObject* fdn,
                                 const char* symbolType, const char* label, QZwStatusType status,
                                 int statusSource, const QZwSymbolPosition* symbolPosition, unsigned int flags) {
    QZuTraceS(85, 1, "qzw", 1, 0, "Calling QZwCreateSymbolByFDN");
    QZwObjectId object = QZwDbFDNToObjectId(fdn);
    if (object == 0) object = QZwDbCreateObjectByFDN(fdn);
    if (object == 0) {
        QZuTraceS(85, QZTL_ERRORKIND, "qzw", 1, 0, "QZwCreateSymbolByFDN: Cannot create object.");
        return 0;
    }
    // One icon of the object by id on the submap by id, placed by position:
    // the map library's single-symbol request is exactly that.
    const QZwSymbolId symbol =
        QZwCreateSymbol(map, submapId, object, symbolType, label, status, statusSource, symbolPosition, flags);
    QZwFDNLastSymbolId = symbol;
    return symbol;
}
