#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzutil.h"
#include "qzwdb.h"

int Printed = 0;
QZwFieldId selFid = 0;

const char* const VOutput::kObjectIDFieldName = "OBJECT ID";

const char* escapeText(const char* text, int mode) {
    if (!text) return "";
    if (mode != kEscapeHtml && mode != kEscapeQuoted) return text;
    static std::string out;
    out.clear();
    out.reserve(2 * strlen(text) + 8);
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            out += mode == kEscapeHtml ? "<br>\n" : "\\\n";
        } else if (*p == '\'' && mode == kEscapeQuoted) {
            out += "\\'";
        } else {
            out += *p;
        }
    }
    return out.c_str();
}

namespace {

void printText(const char* text) {
    if (!text || !*text) return;
    fputs(text, stdout);
    Printed = 1;
}

// Deletes every element of a composite's list; the composite owns them.
class TOutputListDeleter : public VOutputListIterator {
public:
    bool Visit(VOutput* element) override {
        delete element;
        return true;
    }
};

}  // namespace

// ---- TStringOutput -----------------------------------------------------------------

TStringOutput::TStringOutput(const char* text) : ivText(strdup_new(text ? text : "")) {}
TStringOutput::~TStringOutput() { free(ivText); }
void TStringOutput::Print(QZwObjectId, int mode) { printText(escapeText(ivText, mode)); }

// ---- TFieldOutput ------------------------------------------------------------------

TFieldOutput::TFieldOutput(QZwFieldInfo* fieldInfo) : ivInfo(fieldInfo), ivEnums(nullptr), ivValues(nullptr) {
    ivEnumBuf[0] = 0;
    if (ivInfo && ivInfo->field_type == qzwEnumField) ivEnums = QZwDbGetEnumConstants(ivInfo->field_id);
}

TFieldOutput::~TFieldOutput() {
    ReleaseValues();
    QZwDbFreeFieldInfo(ivInfo);
    if (ivEnums) QZwDbFreeEnumConstants(ivEnums);
}

void TFieldOutput::ReleaseValues() {
    if (ivValues) QZwDbFreeObjectFieldList(ivValues);
    ivValues = nullptr;
    ivIndex.clear();
}

const char* TFieldOutput::GetFieldName() { return ivInfo ? ivInfo->field_name : nullptr; }

void TFieldOutput::GetValues(const QZwObjectIdList* objects) {
    ReleaseValues();
    if (!ivInfo || !objects) return;
    ivValues = QZwDbGetFieldValuesByObjects(objects, ivInfo->field_id);
    if (!ivValues) return;
    for (int i = 0; i < ivValues->count; ++i) {
        QZwObjectField& pair = ivValues->objects[i];
        if (ivInfo->field_id == selFid && !pair.field_value) {
            // Every object has a selection name; a missing one means the
            // batch read raced with a change, so ask once more on its own.
            pair.field_value = QZwDbGetFieldValue(pair.object_id, selFid);
            if (!pair.field_value)
                fprintf(stderr,
                        "INFO: Getting object field values, GetValues could not retrieve a selection name for "
                        "object identifier %d. The object may be in the process of being deleted.\n",
                        static_cast<int>(pair.object_id));
        }
        ivIndex.emplace(pair.object_id, i);
    }
}

void TFieldOutput::Print(QZwObjectId objectId, int mode) {
    auto at = ivIndex.find(objectId);
    if (at == ivIndex.end()) return;
    PrintValue(ivValues->objects[at->second].field_value, mode, nullptr, nullptr);
}

void TFieldOutput::PrintValue(const QZwFieldValue* value, int mode, const char* elementBegin,
                              const char* elementEnd) {
    if (!value) return;
    if (!value->is_list) {
        switch (value->field_type) {
        case qzwIntField:
            printf("%d", value->un.int_val);
            Printed = 1;
            break;
        case qzwBooleanField:
            fputs(value->un.bool_val ? "True" : "False", stdout);
            Printed = 1;
            break;
        case qzwStringField:
            printText(escapeText(value->un.string_val, mode));
            break;
        case qzwEnumField:
            printText(GetEnumName(value->un.enum_val));
            break;
        default:
            break;
        }
        return;
    }
    const QZwListFieldValue* list = value->un.list_val;
    if (!list || !list->list) return;
    for (int i = 0; i < list->count; ++i) {
        printText(elementBegin);
        PrintElement(value->field_type, &list->list[i], mode);
        printText(elementEnd);
    }
}

void TFieldOutput::PrintElement(int fieldType, const QZwListFieldEntry* entry, int mode) {
    switch (fieldType) {
    case qzwIntField:
        printf("%d ", entry->un.int_val);
        Printed = 1;
        break;
    case qzwBooleanField:
        fputs(entry->un.bool_val ? "True " : "False ", stdout);
        Printed = 1;
        break;
    case qzwStringField: {
        const char* text = escapeText(entry->un.string_val, mode);
        if (*text) {
            fputs(text, stdout);
            if (mode == kEscapeHtml) fputs("<br>\n", stdout);
            Printed = 1;
        }
        break;
    }
    case qzwEnumField:
        printText(GetEnumName(entry->un.enum_val));
        break;
    default:
        break;
    }
}

const char* TFieldOutput::GetEnumName(int index) {
    snprintf(ivEnumBuf, sizeof ivEnumBuf, "%d", index);
    if (ivEnums && ivEnums->names && index >= 0 && index < ivEnums->count && ivEnums->names[index])
        return ivEnums->names[index];
    return ivEnumBuf;
}

// ---- TOIDField, TFakeField -----------------------------------------------------------

void TOIDField::Print(QZwObjectId objectId, int) {
    printf("%d", static_cast<int>(objectId));
    Printed = 1;
}

TFakeField::TFakeField(const char* fieldName, const char* text)
    : ivFieldName(strdup_new(fieldName ? fieldName : "")), ivText(strdup_new(text ? text : "")) {}
TFakeField::~TFakeField() {
    free(ivFieldName);
    free(ivText);
}
void TFakeField::Print(QZwObjectId, int) { printText(ivText); }

// ---- TCompositeOutput ----------------------------------------------------------------

TCompositeOutput::TCompositeOutput()
    : ivPieces(0), ivFakeCount(0), ivDefaults(nullptr), ivDefaultCount(0), ivValues(nullptr), ivValueCount(0) {}

TCompositeOutput::~TCompositeOutput() {
    TOutputListDeleter deleter;
    ivList.AllElementsDo(deleter);
    FreeValues(ivDefaults, ivDefaultCount);
    FreeValues(ivValues, ivValueCount);
}

void TCompositeOutput::FreeValues(char** values, int count) {
    if (!values) return;
    for (int i = 0; i < count; ++i) free(values[i]);
    free(values);
}

void TCompositeOutput::SetDefaults(char** values, int count) {
    FreeValues(ivDefaults, ivDefaultCount);
    ivDefaults = values;
    ivDefaultCount = values ? count : 0;
}

void TCompositeOutput::SetValues(char** values, int count) {
    FreeValues(ivValues, ivValueCount);
    ivValues = values;
    ivValueCount = values ? count : 0;
}

void TCompositeOutput::Print(QZwObjectId objectId, int mode) {
    TOutputListPrinter printer(objectId, mode);
    ivList.AllElementsDo(printer);
}

void TCompositeOutput::GetValues(const QZwObjectIdList* objects) {
    TOutputListGetValueIterator getter(objects);
    ivList.AllElementsDo(getter);
}

void TCompositeOutput::Finalize() {
    FlushText();
    TOutputListFinalizer finalizer;
    ivList.AllElementsDo(finalizer);
}

void TCompositeOutput::Append(VOutput* element) {
    if (!element) return;
    if (!ivList.AddAsLast(element)) {
        // No node for it: the element would be lost to the printing and to
        // the release alike.
        delete element;
        fprintf(stderr, "out of memory while building the output\n");
        exit(1);
    }
}

void TCompositeOutput::AddText(const char* text) {
    ivPending += text ? text : "";
    ++ivPieces;
}

void TCompositeOutput::FlushText() {
    if (ivPieces == 0) return;
    Append(new TStringOutput(ivPending.c_str()));
    ivPending.clear();
    ivPieces = 0;
}

void TCompositeOutput::AddField(const char* token) {
    size_t n = strlen_new(token);
    std::string name = n >= 2 ? std::string(token + 1, n - 2) : std::string();
    VOutput* element = CreateOutput(name.c_str(), kFieldKind);
    if (!element) element = CreateOutput(name.c_str(), kFakeFieldKind);
    FlushText();
    Append(element);
}

void TCompositeOutput::AddArgument(const char* token) {
    size_t n = strlen_new(token);
    std::string text = n >= 3 ? std::string(token + 2, n - 3) : std::string();
    VOutput* element = CreateOutput(text.c_str(), kArgumentKind);
    if (element) {
        FlushText();
        Append(element);
    } else {
        AddText(token);
    }
}

VOutput* TCompositeOutput::CreateOutput(const char* text, int kind) {
    switch (kind) {
    case kTextKind:
        return new TStringOutput(text);
    case kArgumentKind: {
        const char* p = text;
        while (*p == ' ') ++p;
        if (*p < '0' || *p > '9') return nullptr;
        errno = 0;
        long n = strtol(p, nullptr, 10);
        if (errno == ERANGE) return nullptr;
        const char* found = nullptr;
        if (n < ivValueCount && ivValues[n]) found = ivValues[n];
        else if (n < ivDefaultCount && ivDefaults[n]) found = ivDefaults[n];
        return found ? new TStringOutput(found) : nullptr;
    }
    case kFieldKind: {
        TOutputListFindFieldIterator finder(text);
        ivList.AllElementsDo(finder);
        if (strcmp(text, kObjectIDFieldName) == 0) return new TOIDField;
        if (finder.Result()) return new TFieldShadow(finder.Result());
        QZwFieldId id = QZwDbFieldNameToFieldId(text);
        if (id != 0) {
            if (QZwFieldInfo* info = QZwDbGetFieldInfo(id)) return new TFieldOutput(info);
        }
        if (const char* env = getenv(text)) return new TStringOutput(env);
        return nullptr;
    }
    case kFakeFieldKind: {
        char name[32];
        snprintf(name, sizeof name, "zrField%d", ivFakeCount++);
        return new TFakeField(name, text);
    }
    default:
        return nullptr;
    }
}

// ---- visitors --------------------------------------------------------------------------

bool TOutputListPrinter::Visit(VOutput* element) {
    element->Print(ivObjectId, ivMode);
    return true;
}

bool TOutputListGetValueIterator::Visit(VOutput* element) {
    element->GetValues(ivObjects);
    return true;
}

bool TOutputListFinalizer::Visit(VOutput* element) {
    element->Finalize();
    return true;
}

bool TOutputListFindFieldIterator::Visit(VOutput* element) {
    if (element->GetKind() != VOutput::kField) return true;
    const char* name = element->GetFieldName();
    if (strcmp(name ? name : "", ivName ? ivName : "") != 0) return true;
    ivResult = element->GetOutput();
    return false;
}
