%{
// The registration grammar. The actions hand each construct to the meaning
// functions of the parse (regparse); error recovery points are the statement
// lists (error ';'), the empty-able blocks (error '}') and the whole input.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "appmgr/Rules.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "registration/Parser.h"
#include "ParseInternal.h"

// The trace goes to standard output.
#define YYFPRINTF(stream, ...) fprintf(stdout, __VA_ARGS__)
// A fixed stack of 500 entries: a deeper construct ends the parse.
#define YYINITDEPTH 500
#define YYMAXDEPTH 500

static void zrregerror(const char* message) {
    // A read failure was this input's error; the grammar only meets the
    // end it left, which is no fault of the text.
    if (scannerInputFailed()) return;
    // Bison names an exhausted stack "memory exhausted".
    if (strcmp(message, "memory exhausted") == 0) message = "yacc stack overflow";
    reportSyntaxError(message);
}
%}

%define api.prefix {zrreg}
%define api.token.prefix {T_}
%define parse.trace

%union {
    int num;
    char* str;
    FunctionKeyword* fn;
    ItemFunction* item;
    RuleNode* node;
    XPoint pt;
}

%token OP_AND OP_OR OP_ASSIGN OP_EQUAL OP_NOT OP_NOT_EQUAL COLON SEMICOLON LANGLE RANGLE AT_SIGN
%token LCURL RCURL LPAREN RPAREN COMMA LEXERR
%token <fn> FUNCTION
%token <num> INTVAL
%token <str> IDENTIFIER STRING MNEMONIC ACCELERATOR
%token ACTION ADD APPLICATION ARC BOOLEAN BUS BITMAP CALLBACKARGS CAPABILITIES CAPABILITY COMMAND COMPOUND CONFIGURATION CONNECT CONNECTIONVARIETY COPYRIGHT CURSORSIZE DASH DEFAULTLAYOUT DEFAULTSTATUSSOURCE DEFAULTVALUE DESCRIBE DESCRIPTION DRAGDROP DRAGBITMAP DOUBLECLICK EDIT EDITONCREATION EDITPOLICY EDITPOSITION ENROLL ENUMERATION FIELD FILEBASE FLAGS GEOMETRY GLOBAL GIF HEX ICONVARIETY IPADDR IF IMMEDIATEVERIFY INITIALVERIFY INTEGER INTEGER32 INTEGERDISPLAYPOLICY LABEL LINESTYLE LINEDASHPATTERN LIST LISTDISPLAYPOLICY LISTSELECTIONPOLICY LOCATE LABELCOLOR MAXSELECTED MENU MENUBAR MINSELECTED MULTIPLE NAME NAMEFIELD NODISPLAY NOEDIT NONE OBJECT OBJECTMENU OCTAL OFF ON ORIGIN POINTTOPOINT RING ROTATION ROWCOLUMN SCALE SECURITY SEGMENT SELECTIONLISTBOX SELECTIONRULE SELECTIONMECHANISM SINGLE SINGLECLICK SIZE SOLID STAR STRINGTYPE SYMBOL SYMBOLCLASS SYMBOLTYPE TO TOOL TYPE UNSIGNED VARIETY VERSION XHELPDIRECTORY XHELPFILE XHELPINDEX F_INITIAL F_SHARED F_RESTART 

%type <str> StringOrIdentifier AppName AppParent MenuID Mnemonic Accelerator Label Bitmap Pathname
%type <str> FunctionArg ShellCommand ToolID ActionID CapabilityFieldName FieldEnrollName SymClassName
%type <str> SymbolName FieldRegisterName EnumName NameField
%type <num> Precedence Operator OnOff IconSpecifier SelectionSpecifier EditPolicy ListDisplayPolicy
%type <num> ListSelectionPolicy IntegerDisplayPolicy Variety StatusSource LayoutName FieldTypeName
%type <num> EmptyBlock DescriptionBlock CopyrightBlock ConfigBlock
%type <item> Function
%type <node> Expression BooleanExpression
%type <pt> Point Origin Size Rotation

%destructor { free($$); } <str>
%destructor { regparse::deleteTree($$); } <node>
%destructor { regparse::deleteFunction($$); } <item>

%left OP_AND OP_OR
%precedence OP_NOT

%start Registration

%%

/* ---- top level and shared rules ---- */

Registration: Application | Symbols | Fields | StringExpression | %empty | error ;

ErrorStmt: error SEMICOLON ;

StringOrIdentifier: STRING | IDENTIFIER ;

EmptyBlock: LCURL RCURL { $$ = 1; } | error RCURL { $$ = 1; } ;

Pathname: STRING ;

StringExpression: { regparse::expressionStart(); } Expression { regparse::expressionEnd($2); } ;

/* ---- applications ---- */

Application: { regparse::appStart(); } APPLICATION AppName AppParent { regparse::appOpen($3, $4); $3 = nullptr; $4 = nullptr; } AppBlock
             { regparse::appEnd(); } ;

AppName: StringOrIdentifier ;

AppParent: COLON AppName { $$ = $2; } | %empty { $$ = nullptr; } ;

AppBlock: EmptyBlock | LCURL AppStmts RCURL ;

AppStmts: AppStmt | ErrorStmt | AppStmts AppStmt | AppStmts ErrorStmt ;

AppStmt: Description | VerificationKey | HelpDirectory | Naming | Command | Version | Copyright | MenuBar
       | ObjectMenu | Tool | Menu | Action | Enrollment | SEMICOLON ;

Description: DESCRIPTION DescriptionBlock { regparse::setDescription($2); } ;

DescriptionBlock: EmptyBlock { $$ = 1; } | LCURL DescriptionText RCURL { $$ = 0; } ;

DescriptionText: { regparse::linesStart(); } Strings ;

Strings: STRING { regparse::pushLine($1); }
       | STRING COMMA { regparse::pushLine($1); }
       | STRING COMMA Strings { regparse::pushLine($1); } ;

Copyright: COPYRIGHT CopyrightBlock { regparse::setCopyright($2); } ;

CopyrightBlock: EmptyBlock { $$ = 1; } | LCURL CopyrightText RCURL { $$ = 0; } ;

CopyrightText: { regparse::linesStart(); } Strings ;

VerificationKey: STRING SEMICOLON { regparse::setVerificationKey($1); } ;

HelpDirectory: XHELPDIRECTORY Pathname SEMICOLON { regparse::setHelpDirectory($2); } ;

Naming: NAMEFIELD { regparse::namesStart(); } NameFields SEMICOLON { regparse::namesEnd(); } ;

NameFields: NameField { regparse::nameField($1); } | NameFields COMMA NameField { regparse::nameField($3); } ;

NameField: StringOrIdentifier ;

Command: COMMAND { regparse::commandNew(); } ProcessFlags STRING SEMICOLON { regparse::commandEnd($4); }
       | COMMAND STRING SEMICOLON { regparse::commandNew(); regparse::commandEnd($2); } ;

ProcessFlags: ProcFlag | ProcessFlags ProcFlag ;

ProcFlag: F_INITIAL { regparse::commandFlag(1); }
        | F_SHARED { regparse::commandFlag(2); }
        | F_RESTART { regparse::commandFlag(4); } ;

Version: VERSION STRING SEMICOLON { regparse::setVersion($2); } ;

/* ---- menus, menu items and tools ---- */

MenuBar: MENUBAR Precedence MenuID Mnemonic { regparse::menuBarOpen($2, $3, $4); $3 = nullptr; $4 = nullptr; } MenuBlock
         { regparse::menuBarEnd(); } ;

ObjectMenu: OBJECTMENU { regparse::objectMenuOpen(); } MenuBlock { regparse::objectMenuEnd(); } ;

Menu: MENU MenuID { regparse::menuOpen($2); $2 = nullptr; } MenuBlock { regparse::menuEnd(); } ;

MenuID: StringOrIdentifier ;

MenuBlock: EmptyBlock | LCURL MenuStmts RCURL ;

MenuStmts: MenuItem | ErrorStmt | MenuStmts MenuItem | MenuStmts ErrorStmt ;

MenuItem: Precedence Label { lookForAccelerator = 1; } Mnemonic Accelerator Function SEMICOLON
          { regparse::menuItem($1, $2, Parser::current->bitmapLabel, $4, $5, $6); }
        | SEMICOLON ;

Precedence: LANGLE INTVAL RANGLE { regparse::checkPrecedence($2); $$ = $2; } | %empty { $$ = -1; } ;

Label: STRING { Parser::current->bitmapLabel = 0; $$ = $1; }
     | Bitmap { Parser::current->bitmapLabel = 1; $$ = $1; } ;

Bitmap: AT_SIGN Pathname { $$ = $2; } ;

Mnemonic: MNEMONIC | %empty { $$ = nullptr; } ;

Accelerator: ACCELERATOR | %empty { $$ = nullptr; } ;

Function: OP_NOT ShellCommand { $$ = regparse::shellFunction($2); }
        | FUNCTION FunctionArg { $$ = regparse::namedFunction($1, $2); } ;

FunctionArg: StringOrIdentifier | %empty { $$ = nullptr; } ;

ShellCommand: STRING ;

Tool: TOOL Precedence ToolID { regparse::toolOpen($2, $3); $3 = nullptr; } ToolBlock { regparse::toolEnd(); } ;

ToolBlock: LCURL ToolStmts RCURL ;

ToolID: StringOrIdentifier ;

ToolStmts: ErrorStmt | ToolStmt | ToolStmts ToolStmt | ToolStmts ErrorStmt ;

ToolStmt: Icon | LabelColor | DragBitmap | SelectionMechanism | ActionSpecification | SEMICOLON ;

Icon: ICONVARIETY IconSpecifier StringOrIdentifier { regparse::toolIcon($2, $3); } ;

IconSpecifier: BITMAP { $$ = 2; } | GIF { $$ = 1; } | SOLID { $$ = 0; } ;

LabelColor: LABELCOLOR StringOrIdentifier { regparse::toolLabelColor($2); } ;

DragBitmap: DRAGBITMAP StringOrIdentifier { regparse::toolDragBitmap($2); } ;

SelectionMechanism: SELECTIONMECHANISM { regparse::mechanismClear(); } SelectionSpecifierList ;

SelectionSpecifierList: SelectionSpecifierList COMMA SelectionSpecifier { regparse::mechanismSet($3); }
                      | SelectionSpecifier { regparse::mechanismSet($1); } ;

SelectionSpecifier: SINGLECLICK { $$ = 1; } | DOUBLECLICK { $$ = 2; } | DRAGDROP { $$ = 4; } ;

ActionSpecification: ACTION StringOrIdentifier { regparse::toolAction($2); } ;

/* ---- actions and selection rules ---- */

Action: ACTION ActionID { regparse::actionOpen($2); $2 = nullptr; } ActionBlock { regparse::actionEnd(); } ;

ActionID: StringOrIdentifier ;

ActionBlock: EmptyBlock | LCURL ActionStmts RCURL ;

ActionStmts: ActionStmt | ErrorStmt | ActionStmts ActionStmt | ActionStmts ErrorStmt ;

ActionStmt: SelectionRule | Naming | MinSelected | MaxSelected | Security | CallbackArgs | Command | ActionHelp
          | SEMICOLON ;

SelectionRule: SELECTIONRULE Expression SEMICOLON { regparse::selectionRule($2); } ;

Expression: Expression OP_AND Expression { $$ = regparse::andNode($1, $3); }
          | Expression OP_OR Expression { $$ = regparse::orNode($1, $3); }
          | OP_NOT Expression { $$ = regparse::notNode($2); }
          | LPAREN Expression RPAREN { $$ = $2; }
          | BooleanExpression ;

BooleanExpression: INTVAL { $$ = regparse::constantNode($1); }
                 | CapabilityFieldName { $$ = regparse::fieldNode($1); }
                 | CapabilityFieldName Operator STRING { $$ = regparse::compareString($1, $2, $3); }
                 | CapabilityFieldName Operator INTVAL { $$ = regparse::compareInteger($1, $2, $3); } ;

CapabilityFieldName: StringOrIdentifier ;

Operator: OP_EQUAL { $$ = 0; } | OP_NOT_EQUAL { $$ = 1; } ;

Security: SECURITY SEMICOLON { regparse::security(); } ;

MinSelected: MINSELECTED INTVAL SEMICOLON { regparse::minSelected($2); } ;

MaxSelected: MAXSELECTED INTVAL SEMICOLON { regparse::maxSelected($2); } ;

CallbackArgs: CALLBACKARGS STRING { regparse::callbackArgs($2); } ;

/* What the writer saves of an action's help file reads back. */
ActionHelp: XHELPFILE Pathname SEMICOLON { regparse::helpFile($2); } ;

/* ---- enrolments ---- */

Enrollment: ENROLL AddDescribe | ENROLL Connect | ENROLL Config ;

AddDescribe: ADD { regparse::enrollKind(0); } AddDescribeBlock
           | DESCRIBE { regparse::enrollKind(1); } AddDescribeBlock
           | ADD COMMA DESCRIBE { regparse::enrollKind(2); } AddDescribeBlock
           | DESCRIBE COMMA ADD { regparse::enrollKind(2); } AddDescribeBlock ;

AddDescribeBlock: EmptyBlock | LCURL EnrollAddRules RCURL ;

EnrollAddRules: Rule | ErrorStmt | EnrollAddRules Rule | EnrollAddRules ErrorStmt ;

Connect: CONNECT { regparse::enrollKind(3); } ConnectBlock ;

ConnectBlock: EmptyBlock | LCURL EnrollConRules RCURL ;

EnrollConRules: ConnectRule | ErrorStmt | EnrollConRules ConnectRule | EnrollConRules ErrorStmt ;

Config: CONFIGURATION { regparse::enrollKind(4); regparse::configOpen(); } ConfigBlock
        { regparse::configEnd($3); } ;

ConfigBlock: EmptyBlock { $$ = 1; }
           | LCURL { regparse::bindingsStart(); } FieldEnrolls RCURL { $$ = 0; } ;

Rule: IF Expression { regparse::ruleOpen($2); $2 = nullptr; } FieldEnrollsBlock { regparse::ruleEnd(); } ;

ConnectRule: IF Expression COMMA Expression { regparse::connectRuleOpen($2, $4); $2 = nullptr; $4 = nullptr; } FieldEnrollsBlock
             { regparse::ruleEnd(); } ;

FieldEnrollsBlock: EmptyBlock | LCURL FieldEnrolls RCURL ;

FieldEnrolls: FieldEnrollment | ErrorStmt | FieldEnrolls FieldEnrollment | FieldEnrolls ErrorStmt ;

FieldEnrollment: RuleGlobal
               | FIELD FieldEnrollName { regparse::fieldEnrollOpen($2); $2 = nullptr; } FieldEnrollmentBlock
                 { regparse::fieldEnrollEnd(); } ;

RuleGlobal: Scale | RuleOptions | EnrollHelp | SEMICOLON ;

EnrollHelp: XHELPFILE Pathname SEMICOLON { regparse::helpFile($2); }
          | XHELPINDEX Pathname SEMICOLON { regparse::helpIndex($2); } ;

RuleOptions: INITIALVERIFY OnOff SEMICOLON { regparse::initialVerify($2); } ;

OnOff: ON { $$ = 1; } | OFF { $$ = 0; } ;

FieldEnrollName: StringOrIdentifier ;

FieldEnrollmentBlock: EmptyBlock | LCURL FieldEnrollStmts RCURL ;

FieldEnrollStmts: FieldEnrollStmt | ErrorStmt | FieldEnrollStmts FieldEnrollStmt | FieldEnrollStmts ErrorStmt ;

FieldEnrollStmt: FieldOptions | FieldLabel | FieldGeometry | FieldEditPolicy | FieldListDisplayPolicy
               | FieldListSelectionPolicy | FieldIntegerDisplayPolicy | FieldEditPosition | FieldDefaultValue
               | SEMICOLON ;

FieldOptions: NODISPLAY OnOff SEMICOLON { regparse::noDisplay($2); }
            | IMMEDIATEVERIFY OnOff SEMICOLON { regparse::immediateVerify($2); } ;

FieldLabel: LABEL STRING SEMICOLON { regparse::fieldLabel($2); } ;

FieldGeometry: GEOMETRY INTVAL COMMA INTVAL SEMICOLON { regparse::geometry($2, $4, 0, 0); }
             | GEOMETRY INTVAL COMMA INTVAL COMMA INTVAL COMMA INTVAL SEMICOLON
               { regparse::geometry($2, $4, $6, $8); } ;

FieldEditPolicy: EDITPOLICY EditPolicy SEMICOLON { regparse::editPolicy($2); } ;

EditPolicy: EDIT { $$ = 0; } | NOEDIT { $$ = 1; } | EDITONCREATION { $$ = 2; } ;

FieldListDisplayPolicy: LISTDISPLAYPOLICY ListDisplayPolicy SEMICOLON { regparse::listDisplayPolicy($2); } ;

ListDisplayPolicy: SELECTIONLISTBOX { $$ = 0; } ;

FieldListSelectionPolicy: LISTSELECTIONPOLICY ListSelectionPolicy SEMICOLON
                          { regparse::listSelectionPolicy($2); } ;

ListSelectionPolicy: NONE { $$ = 0; } | SINGLE { $$ = 1; } | MULTIPLE { $$ = 2; } ;

FieldIntegerDisplayPolicy: INTEGERDISPLAYPOLICY IntegerDisplayPolicy SEMICOLON
                           { regparse::integerDisplayPolicy($2); } ;

IntegerDisplayPolicy: HEX { $$ = 2; } | OCTAL { $$ = 3; } | INTEGER { $$ = 0; } | UNSIGNED { $$ = 1; }
                    | IPADDR { $$ = 4; } ;

FieldEditPosition: EDITPOSITION INTVAL SEMICOLON { regparse::editPosition($2); } ;

FieldDefaultValue: DEFAULTVALUE StringOrIdentifier SEMICOLON { regparse::defaultString($2); }
                 | DEFAULTVALUE INTVAL SEMICOLON { regparse::defaultInteger($2); } ;

/* ---- symbol registrations ---- */

Symbols: Symbol | Symbols Symbol ;

Symbol: SymbolClass | SymbolType ;

SymbolClass: SYMBOLCLASS SymClassName { regparse::classOpen($2); $2 = nullptr; } SymClassBlock { regparse::classEnd(); } ;

SymClassName: StringOrIdentifier ;

SymClassBlock: EmptyBlock | LCURL SymClassStmts RCURL ;

SymClassStmts: SymClassStmt | ErrorStmt | SymClassStmts SymClassStmt | SymClassStmts ErrorStmt ;

SymClassStmt: Scale | Shape | VarietyStmt | Capabilities | DefaultStatusSource | Layout | SEMICOLON ;

Scale: SCALE INTVAL SEMICOLON { regparse::scale($2); } ;

Shape: Arc | Segment ;

Arc: ARC Origin Size Rotation SEMICOLON { regparse::arc($2, $3, $4); } ;

Origin: ORIGIN Point { $$ = $2; } ;

Point: LPAREN INTVAL COMMA INTVAL RPAREN { $$.x = static_cast<short>($2); $$.y = static_cast<short>($4); } ;

Size: SIZE Point { $$ = $2; } ;

Rotation: ROTATION INTVAL { $$.x = 0; $$.y = static_cast<short>($2); }
        | ROTATION INTVAL COMMA INTVAL { $$.x = static_cast<short>($2); $$.y = static_cast<short>($4); } ;

Segment: SEGMENT { regparse::pointsStart(); } Segments SEMICOLON { regparse::segment(); } ;

Segments: SegmentPoint | SegmentPoint TO Segments | %empty ;

SegmentPoint: Point { regparse::point($1); } ;

VarietyStmt: VARIETY Variety SEMICOLON { regparse::variety($2); } ;

Variety: ICONVARIETY { $$ = 0; } | CONNECTIONVARIETY { $$ = 1; } ;

DefaultStatusSource: DEFAULTSTATUSSOURCE StatusSource SEMICOLON { regparse::statusSource($2); } ;

StatusSource: COMPOUND { $$ = 2; } | OBJECT { $$ = 1; } | SYMBOL { $$ = 3; } ;

SymbolType: SYMBOLTYPE SymClassName COLON SymbolName { regparse::typeStart(); } SymBlock
            { regparse::typeEnd($2, $4); } ;

SymbolName: StringOrIdentifier ;

SymBlock: EmptyBlock | LCURL SymStmts RCURL ;

SymStmts: SymStmt | ErrorStmt | SymStmts SymStmt | SymStmts ErrorStmt ;

SymStmt: FileBase | CursorSize | Layout | Capabilities | DefaultStatusSource | LineStmts | SEMICOLON ;

FileBase: FILEBASE StringOrIdentifier SEMICOLON { regparse::fileBase($2); } ;

CursorSize: CURSORSIZE INTVAL { regparse::cursorSize($2); } ;

LineStmts: LineStyle | LineDashPattern ;

LineStyle: LINESTYLE SOLID SEMICOLON { regparse::lineStyle(0); }
         | LINESTYLE DASH SEMICOLON { regparse::lineStyle(1); } ;

LineDashPattern: LINEDASHPATTERN { regparse::dashesStart(); } DashLengths SEMICOLON ;

DashLengths: DashLength | DashLength COMMA DashLengths ;

DashLength: INTVAL { regparse::dash($1); } ;

Layout: DEFAULTLAYOUT LayoutName SEMICOLON { regparse::layout($2); } ;

LayoutName: RING { $$ = 5; } | BUS { $$ = 3; } | STAR { $$ = 4; } | POINTTOPOINT { $$ = 1; }
          | ROWCOLUMN { $$ = 2; } | NONE { $$ = 0; } ;

Capabilities: CAPABILITIES CapabilityBlock ;

CapabilityBlock: EmptyBlock | LCURL CapabilityStmts RCURL ;

CapabilityStmts: CapabilityStmt | ErrorStmt | CapabilityStmts CapabilityStmt | CapabilityStmts ErrorStmt ;

CapabilityStmt: CapabilityFieldName SEMICOLON { regparse::capabilityFlag($1); }
              | CapabilityFieldName OP_ASSIGN StringOrIdentifier SEMICOLON { regparse::capabilityText($1, $3); }
              | CapabilityFieldName OP_ASSIGN INTVAL SEMICOLON { regparse::capabilityInteger($1, $3); } ;

/* ---- field registrations ---- */

Fields: Field | Fields Field ;

Field: FIELD FieldRegisterName { regparse::fieldOpen($2); $2 = nullptr; } FieldBlock { regparse::fieldEnd(); } ;

FieldRegisterName: StringOrIdentifier ;

FieldBlock: EmptyBlock | LCURL FieldDefStmts RCURL ;

FieldDefStmts: FieldDefStmt | ErrorStmt | FieldDefStmts FieldDefStmt | FieldDefStmts ErrorStmt ;

FieldDefStmt: FieldType | FieldFlags | FieldEnumeration | SEMICOLON ;

FieldType: TYPE FieldTypeName SEMICOLON { regparse::fieldType($2); } ;

FieldTypeName: BOOLEAN { $$ = 2; } | STRINGTYPE { $$ = 3; } | ENUMERATION { $$ = 4; } | INTEGER32 { $$ = 1; } ;

FieldFlags: FLAGS FieldFlagStmts SEMICOLON ;

FieldFlagStmts: FieldFlag | FieldFlag COMMA FieldFlagStmts | %empty ;

/* Taken as each flag is read, so its messages come in file order. */
FieldFlag: LIST { regparse::fieldFlag(1); } | NAME { regparse::fieldFlag(2); } | LOCATE { regparse::fieldFlag(8); }
         | GLOBAL { regparse::fieldFlag(16); } | CAPABILITY { regparse::fieldFlag(4); } ;

FieldEnumeration: ENUMERATION { regparse::enumCheck(); } EnumDefs SEMICOLON ;

EnumDefs: EnumDef | EnumDefs COMMA EnumDef ;

EnumDef: EnumName { regparse::enumName($1); } ;

EnumName: StringOrIdentifier ;

%%

// The grammar's name of a token kind (tracing, test drivers).
const char* zrregTokenName(int token) {
    if (token == 0) return "END";
    const char* name = yytname[YYTRANSLATE(token)];
    return name != nullptr ? name : "?";
}
