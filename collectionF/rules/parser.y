%{
// The rule grammar: comparisons of object fields, subnets, collections and
// node lists joined by and/or (equal precedence, left to right) and negated
// by not. Field and value checks against the object database record an
// error code in _zrCollectionErrno and let the parse go on.
#include <cstdlib>
#include <cstring>

#include "zrcollection.h"
#include "zrrule.h"
#include "qzwdb.h"
#include "safe_regex.h"

int zrrulelex(void);
static void zrruleerror(const char*) { _zrCollectionErrno = 20; }

static int isEnum, isInt, isBool, isRegEx;
static QZwFieldId fieldId;

static RuleTree* leaf(RuleNode& n);
static RuleTree* joined(int op, RuleTree* l, RuleTree* r);
static QZwFieldId attribute(const char* name, int byId);
static RuleTree* comparison(QZwFieldId fid, int op, int kind, char* text, int num);
static char* stripQuotes(char* s);
%}

%define api.prefix {zrrule}
%union {
    int num;
    char* str;
    RuleTree* tree;
    unsigned int fid;
}

%token NE_OP EQ_OP NOTLIKE_OP LIKE_OP LT_OP GT_OP LE_OP GE_OP NOT_OP AND_OP OR_OP
%token LPAREN RPAREN IN_LIST IN_SUBNET IN_COLLECTION
%token <num> NUMBER BOOLEAN
%token <str> STRING IDENT
%type <tree> expr term factor
%type <num> comparator
%type <fid> attribute
%destructor { free($$); } <str>
%destructor { delete $$; } <tree>
%start rule

%%
rule: expr                      { delete _ruletree; _ruletree = $1; }
    ;
expr: expr AND_OP term          { $$ = joined(kohAND, $1, $3); }
    | expr OR_OP term           { $$ = joined(kohOR, $1, $3); }
    | term                      { $$ = $1; }
    ;
term: NOT_OP factor             { $$ = joined(kohNOT, $2, nullptr); }
    | factor                    { $$ = $1; }
    ;
factor: attribute comparator STRING  { $$ = comparison($1, $2, STRING, $3, 0); }
    | attribute comparator IDENT     { $$ = comparison($1, $2, IDENT, $3, 0); }
    | attribute comparator NUMBER    { $$ = comparison($1, $2, NUMBER, nullptr, $3); }
    | attribute comparator BOOLEAN   { $$ = comparison($1, $2, BOOLEAN, nullptr, $3); }
    | IN_SUBNET IDENT           {
          RuleNode n;
          n.nodeType = kohOPERAND;
          n.operandType = kohSUBNET;
          int dots = 0;
          for (const char* p = $2; *p; ++p) dots += *p == '.';
          size_t len = std::strlen($2);
          size_t pad = dots <= 2 ? size_t(3 - dots) : 0;
          n.text = static_cast<char*>(malloc(len + pad + 1));
          std::memcpy(n.text, $2, len);
          std::memset(n.text + len, '.', pad);
          n.text[len + pad] = 0;
          free($2);
          $$ = leaf(n);
      }
    | IN_COLLECTION IDENT       { RuleNode n; n.nodeType = kohOPERAND; n.operandType = kohCOLLECTION; n.text = $2; $$ = leaf(n); }
    | IN_COLLECTION STRING      { RuleNode n; n.nodeType = kohOPERAND; n.operandType = kohCOLLECTION; n.text = stripQuotes($2); $$ = leaf(n); }
    | IN_LIST STRING            { RuleNode n; n.nodeType = kohOPERAND; n.operandType = kohNODELIST; n.text = stripQuotes($2); $$ = leaf(n); }
    | IN_LIST IDENT             { RuleNode n; n.nodeType = kohOPERAND; n.operandType = kohNODELIST; n.text = $2; $$ = leaf(n); }
    | LPAREN expr RPAREN        { $$ = $2; }
    ;
comparator: NE_OP   { $$ = kohNE; isRegEx = 0; }
    | EQ_OP         { $$ = kohEQ; isRegEx = 0; }
    | LT_OP         { $$ = kohLT; isRegEx = 0; }
    | GT_OP         { $$ = kohGT; isRegEx = 0; }
    | LE_OP         { $$ = kohLE; isRegEx = 0; }
    | GE_OP         { $$ = kohGE; isRegEx = 0; }
    | NOTLIKE_OP    { $$ = kohNOTLIKE; isRegEx = 1; }
    | LIKE_OP       { $$ = kohLIKE; isRegEx = 1; }
    ;
attribute: IDENT    { $$ = attribute($1, 0); free($1); }
    | STRING        { char* s = stripQuotes($1); $$ = attribute(s, 0); free(s); }
    | NUMBER        { char buf[16]; snprintf(buf, sizeof buf, "%d", $1); $$ = attribute(buf, 1); }
    ;
%%

static char* stripQuotes(char* s) {
    size_t n = std::strlen(s);
    if (n >= 2) {
        std::memmove(s, s + 1, n - 2);
        s[n - 2] = 0;
    } else {
        s[0] = 0;
    }
    return s;
}

static void treeFailed(const RuleTree& t) {
    _zrCollectionErrno = t.GetStatus() == BBlCol::StatusPoolExhausted() ? 2 : 19;
}

static RuleTree* leaf(RuleNode& n) {
    RuleTree* t = new RuleTree;
    if (!t) {
        _zrCollectionErrno = 2;
        return nullptr;
    }
    if (!t->AddAsRoot(&n)) treeFailed(*t);
    return t;
}

static RuleTree* joined(int op, RuleTree* l, RuleTree* r) {
    RuleNode n;
    n.nodeType = kohOPERATOR;
    n.operatorType = op;
    RuleTree* t = leaf(n);
    if (t) {
        if (l && !t->AttachAsLeftChild(*l)) treeFailed(*t);
        if (r && !t->AttachAsRightChild(*r)) treeFailed(*t);
    }
    delete l;
    delete r;
    return t;
}

static QZwFieldId attribute(const char* name, int byId) {
    isEnum = isInt = isBool = 0;
    QZwFieldId fid = 0;
    if (byId) {
        fid = static_cast<QZwFieldId>(std::atoi(name));
        char* fname = QZwDbFieldIdToFieldName(fid);
        if (!fname) {
            _zrCollectionErrno = 24;
            return fid;
        }
        free(fname);
    } else {
        fid = QZwDbFieldNameToFieldId(name);
        if (!fid) {
            _zrCollectionErrno = 24;
            return 0;
        }
    }
    QZwFieldInfo* info = QZwDbGetFieldInfo(fid);
    if (!info) {
        _zrCollectionErrno = 24;
        return fid;
    }
    if (info->field_flags & QZW_LIST_FIELD) {
        _zrCollectionErrno = 24;
    } else if (info->field_type == qzwEnumField) {
        isEnum = 1;
        fieldId = fid;
    } else if (!byId && info->field_type == qzwIntField) {
        isInt = 1;
    } else if (!byId && info->field_type == qzwBooleanField) {
        isBool = 1;
    }
    QZwDbFreeFieldInfo(info);
    return fid;
}

static RuleTree* comparison(QZwFieldId fid, int op, int kind, char* text, int num) {
    RuleNode n;
    n.nodeType = kohOPERAND;
    n.operandType = kohATTRIBUTE;
    n.compareOp = op;
    n.attributeId = fid;
    QZwFieldValue& v = n.fieldValue;
    v.is_list = 0;
    if (text && kind == STRING) stripQuotes(text);
    if (text && isRegEx) {
        v.field_type = qzwStringField;
        unsigned char table[8];
        int pos = 0;
        if (zrReadAddressPattern(text, &pos, table) == 0) {
            v.un.string_val = static_cast<char*>(malloc(8));
            std::memcpy(v.un.string_val, table, 8);
            n.patternText = text;
            text = nullptr;
        } else {
            n.regex = static_cast<regex_t*>(malloc(sizeof(regex_t)));
            const char* why = nullptr;
            if (qzRegcomp(n.regex, text, REG_EXTENDED | REG_NOSUB, &why) != 0) {
                free(n.regex);
                n.regex = nullptr;
                _zrCollectionErrno = 19;
                _zrRuleSetPatternFault(text, why);
            }
            v.un.string_val = text;
            text = nullptr;
        }
    } else if (text) {
        if (isEnum) {
            v.field_type = qzwEnumField;
            v.un.enum_val = QZwDbGetEnumValue(fieldId, text);
        } else if (isInt) {
            v.field_type = qzwIntField;
            v.un.int_val = std::atoi(text);
        } else if (isBool) {
            v.field_type = qzwBooleanField;
            if (!strcmp(text, "true") || !strcmp(text, "TRUE") || !strcmp(text, "True"))
                v.un.bool_val = 1;
            else if (!strcmp(text, "false") || !strcmp(text, "FALSE") || !strcmp(text, "False"))
                v.un.bool_val = 0;
            else {
                v.un.bool_val = 0;
                _zrCollectionErrno = 20;
            }
        } else {
            v.field_type = qzwStringField;
            v.un.string_val = text;
            text = nullptr;
        }
    } else if (kind == NUMBER) {
        v.field_type = isEnum ? qzwEnumField : qzwIntField;
        v.un.int_val = num;
    } else {
        v.field_type = qzwBooleanField;
        v.un.bool_val = num;
    }
    free(text);
    n.value = &n.fieldValue;
    isRegEx = isEnum = isInt = isBool = 0;
    return leaf(n);
}
