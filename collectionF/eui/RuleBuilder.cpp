/*
 * Translates between the rule dialog's settings and rule text, in both directions. Going out, each
 * definition line becomes a term in parentheses, and composeDialogRule joins up to four of them as
 * two pairs. Coming back, the text is parsed into a tree, Shape copies that into linked nodes, and
 * the leaves, the NOTs above them and the AND/OR nodes are read off. dialogStateOfRule relies on
 * the limits that check_rule enforces, so a rule has to pass that test first. The tree behind
 * dialogStateOfRule is shared by the process, while check_rule uses one of its own.
 */
#include "RuleBuilder.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "qzwdb.h"

namespace {

// The parsed rule while it is looked at or shown; it lives for the process
// and each filling of the dialog replaces its content.
RuleTree& globalTree() {
    static RuleTree tree;
    return tree;
}

// A rule tree copied into linked nodes, so the walks below can move up and
// down freely; the data stay in the tree the shape was made from.
struct Node {
    const RuleNode* d = nullptr;
    Node* l = nullptr;
    Node* r = nullptr;
    Node* p = nullptr;
};

// Owns the nodes it hands out, so their pointers end with it. The tree must outlive it as well,
// because each node's data pointer leads into the tree. An empty tree gives a null root and empty
// walks.
class Shape {
public:
    explicit Shape(const RuleTree& tree) {
        if (!tree.IsEmpty() && tree.SetCursorToRoot()) root_ = grab(tree, nullptr);
    }
    Node* root() const { return root_; }
    const std::vector<Node*>& preorder() const { return pre_; }
    std::vector<Node*> postorder() const {
        std::vector<Node*> out;
        post(root_, out);
        return out;
    }
    // Leaves come out from left to right, as preorder visits the left side first;
    // dialogStateOfRule assigns definitions by that order.
    std::vector<Node*> leaves() const {
        std::vector<Node*> out;
        for (Node* n : pre_)
            if (!n->l && !n->r) out.push_back(n);
        return out;
    }

private:
    // Copies the node under the tree's cursor and then its subtrees. Each successful step down is
    // followed by a step up, so the cursor is back on the same node afterwards; without that the
    // step to the right child would start from the wrong place.
    Node* grab(const RuleTree& tree, Node* parent) {
        nodes_.push_back(std::make_unique<Node>());
        Node* n = nodes_.back().get();
        RuleNode* data = nullptr;
        tree.PointToCurrent(data);
        n->d = data;
        n->p = parent;
        pre_.push_back(n);
        if (tree.SetCursorToLeftChild()) {
            n->l = grab(tree, n);
            tree.SetCursorToParent();
        }
        if (tree.SetCursorToRightChild()) {
            n->r = grab(tree, n);
            tree.SetCursorToParent();
        }
        return n;
    }
    static void post(Node* n, std::vector<Node*>& out) {
        if (!n) return;
        post(n->l, out);
        post(n->r, out);
        out.push_back(n);
    }
    // Held by pointer, so that growth of the vector does not move nodes that others already link
    // to.
    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<Node*> pre_;
    Node* root_ = nullptr;
};

bool isOperator(const Node* n, int op) {
    return n && n->d && n->d->nodeType == kohOPERATOR && n->d->operatorType == op;
}
bool isAndOr(const Node* n) { return isOperator(n, kohAND) || isOperator(n, kohOR); }
bool isNot(const Node* n) { return isOperator(n, kohNOT); }
// A NOT has a single operand, which may hang on either side.
Node* operand(const Node* n) { return n->l ? n->l : n->r; }

// The NOT nodes directly above a leaf, one after the other.
int notChain(const Node* leaf) {
    int k = 0;
    // Stops at the first AND/OR: in !(a && !b) the count is 0 for a and 1 for b.
    for (const Node* p = leaf->p; p && isNot(p); p = p->p) ++k;
    return k;
}

// A rule parsed into the tree; an unreadable rule leaves it empty or partial,
// which the fit test refuses.
void parse(const char* rule, RuleTree& tree) {
    // The parse code is not looked at: a rule the parser cannot read whole
    // simply does not fit the dialog.
    (void)zrRuleParse(rule, tree);
}

std::string trimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// A line without a colon counts as header from end to end.
std::string header(const std::string& line) {
    size_t colon = line.find(':');
    return trimLeft(colon == std::string::npos ? line : line.substr(0, colon));
}

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

const char* comparisonText(int op) {
    switch (op) {
    case kohNE: return "!=";
    case kohEQ: return "=";
    case kohLT: return "<";
    case kohGT: return ">";
    case kohLE: return "<=";
    case kohGE: return ">=";
    case kohNOTLIKE: return "!~";
    case kohLIKE: return "~";
    default: return "=";
    }
}

// Takes over a malloc'd text: copies it, then frees it; null becomes empty.
std::string owned(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

}  // namespace

// Whatever matches no prefix, an empty line included, counts as an attribute. The prefixes must
// stay the same as the headers create_definition writes.
DefinitionKind definitionKind(const std::string& line) {
    std::string h = header(line);
    if (startsWith(h, "Node List")) return defNodeList;
    if (startsWith(h, "Subnet")) return defSubnet;
    if (startsWith(h, "Kohort")) return defKohort;
    return defAttribute;
}

std::string definitionBody(const std::string& line) {
    size_t colon = line.find(':');
    return trimLeft(colon == std::string::npos ? std::string() : line.substr(colon + 1));
}

// An attribute's body is already rule syntax and is taken as it is; the other kinds need their
// keyword in front. "Kohort: Web" with the flag set becomes (!(IN_COLLECTION Web)).
std::string make_one_rule(bool notFlag, const std::string& line) {
    std::string body = definitionBody(line);
    std::string rule;
    switch (definitionKind(line)) {
    case defNodeList: rule = "IN  " + body; break;
    case defSubnet: rule = "IN_SUBNET " + body; break;
    case defKohort: rule = "IN_COLLECTION " + body; break;
    default: rule = body; break;
    }
    return notFlag ? "(!(" + rule + "))" : "(" + rule + ")";
}

// 'A' joins with &&, any other letter with ||. The outer parentheses let the result be nested in
// another rule without a change of meaning.
std::string combine_rules(const std::string& rule1, const std::string& rule2, char op, bool notFlag) {
    std::string joined = rule1 + (op == 'A' ? " && " : " || ") + rule2;
    return notFlag ? "(!(" + joined + "))" : "(" + joined + ")";
}

std::string make_pair_rule(bool groupNot, bool not1, const std::string& line1, char op, bool not2,
                           const std::string& line2) {
    return combine_rules(make_one_rule(not1, line1), make_one_rule(not2, line2), op, groupNot);
}

// Definitions 0 and 1 are the top pair, 2 and 3 the bottom pair. Hence i / 2 is the pair of
// definition i, and pair * 2 is the index of that pair's AND/OR box; box 1 stands between the
// pairs.
std::string composeDialogRule(const RuleDialogState& given) {
    // A copy, because the case of three definitions exchanges the halves.
    RuleDialogState s = given;
    auto present = [&s](int i) { return !s.defs[i].empty(); };
    auto letter = [&s](int box) { return s.isAnd[box] ? 'A' : 'O'; };
    // Works on a rule that already has its parentheses: a lone definition x with both NOTs set
    // becomes (!(!(x))).
    auto negated = [](bool groupNot, const std::string& rule) { return groupNot ? "(!" + rule + ")" : rule; };
    int count = 0;
    for (int i = 0; i < 4; ++i) count += present(i) ? 1 : 0;
    switch (count) {
    case 1: {
        int i = present(0) ? 0 : present(1) ? 1 : present(2) ? 2 : 3;
        return negated(s.groupNot[i / 2], make_one_rule(s.nots[i], s.defs[i]));
    }
    case 2: {
        // a takes the first index present and b the second, so when they lie in different pairs, a
        // is in the top one.
        int a = -1, b = -1;
        for (int i = 0; i < 4; ++i)
            if (present(i)) (a < 0 ? a : b) = i;
        if (a / 2 == b / 2) {
            int pair = a / 2;
            return make_pair_rule(s.groupNot[pair], s.nots[a], s.defs[a], letter(pair * 2), s.nots[b], s.defs[b]);
        }
        // One definition in each half: the boxes inside the pairs have nothing to join, so only
        // the middle one counts, and each group NOT falls on its single definition.
        return combine_rules(negated(s.groupNot[0], make_one_rule(s.nots[a], s.defs[a])),
                             negated(s.groupNot[1], make_one_rule(s.nots[b], s.defs[b])), letter(1), false);
    }
    case 3: {
        // With the full pair at the bottom, the halves change places together with their NOTs and
        // their letters, so that the code below finds the pair in front. The rule keeps its
        // meaning, since AND and OR do not depend on the order of their sides; the middle letter
        // stays.
        if (present(2) && present(3)) {
            for (int i = 0; i < 2; ++i) {
                std::swap(s.defs[i], s.defs[i + 2]);
                std::swap(s.nots[i], s.nots[i + 2]);
            }
            std::swap(s.groupNot[0], s.groupNot[1]);
            std::swap(s.isAnd[0], s.isAnd[2]);
        }
        std::string top = make_pair_rule(s.groupNot[0], s.nots[0], s.defs[0], letter(0), s.nots[1], s.defs[1]);
        int single = present(2) ? 2 : 3;
        std::string bottom = negated(s.groupNot[1], make_one_rule(s.nots[single], s.defs[single]));
        return combine_rules(top, bottom, letter(1), false);
    }
    case 4:
        return combine_rules(make_pair_rule(s.groupNot[0], s.nots[0], s.defs[0], letter(0), s.nots[1], s.defs[1]),
                             make_pair_rule(s.groupNot[1], s.nots[2], s.defs[2], letter(2), s.nots[3], s.defs[3]),
                             letter(1), false);
    default:
        return std::string();
    }
}

// Judges by the shape of the parsed tree: the number of leaves, the operators, the depth above
// each leaf and where the NOTs stand.
int check_rule(const char* rule) {
    if (!rule || !*rule) return 0;
    RuleTree tree;
    parse(rule, tree);
    if (tree.IsEmpty()) return -1;
    Shape shape(tree);
    std::vector<Node*> leaves = shape.leaves();
    if (leaves.size() > 4) return -1;
    int andOr = 0, nots = 0;
    for (Node* n : shape.preorder()) {
        if (n->l || n->r) {
            if (n->d->nodeType != kohOPERATOR || n->d->operatorType == kohNULLoperator) return -1;
            if (isAndOr(n)) ++andOr;
            if (isNot(n) && ++nots > 5) return -1;
            continue;
        }
        // An empty text (also an address pattern whose first octet starts at
        // 0) can only be shown for the kinds that carry their text elsewhere.
        const QZwFieldValue* v = n->d->value;
        if (v && !v->is_list && v->field_type == qzwStringField && v->un.string_val && v->un.string_val[0] == 0 &&
            n->d->operandType != kohCOLLECTION && n->d->operandType != kohNODELIST)
            return -1;
    }
    // Indexed by the number of leaves. Joining n leaves takes n - 1 AND/OR nodes, and the rest of
    // the allowance is for NOTs: two leaves, one AND/OR and up to four NOTs make 7.
    static const struct {
        size_t maxNodes;
        int andOr;
    } limits[5] = {{0, 0}, {3, 0}, {7, 1}, {10, 2}, {13, 3}};
    size_t count = shape.preorder().size();
    // The refusal of more than four leaves above keeps this index inside the table.
    if (leaves.empty() || count > limits[leaves.size()].maxNodes || andOr != limits[leaves.size()].andOr) return -1;
    for (Node* leaf : leaves) {
        // A leaf can have its own and its group's NOT above it, and its pair's and the middle
        // AND/OR. A chain such as ((a && b) && c) && d puts three of these above a and is refused,
        // as it does not fall into two pairs.
        int n = 0, a = 0;
        for (Node* p = leaf->p; p; p = p->p) {
            n += isNot(p) ? 1 : 0;
            a += isAndOr(p) ? 1 : 0;
        }
        if (n > 2 || a > 2) return -1;
    }
    int before = 0;
    for (Node* n : shape.postorder()) {
        if (isNot(n) && before > 1) return -1;
        if (isAndOr(n)) ++before;
    }
    // From three leaves on the root has to be the middle AND/OR, and the dialog has no NOT over
    // the whole rule.
    if (leaves.size() >= 3 && isNot(shape.root())) return -1;
    return 1;
}

// Sets only what the rule calls for, so s should come in with its default values.
bool dialogStateOfRule(const char* rule, RuleDialogState& s) {
    RuleTree& tree = globalTree();
    parse(rule, tree);
    Shape shape(tree);
    std::vector<Node*> leaves = shape.leaves();
    auto setDef = [&s](int i, const Node* leaf, bool notFlag) {
        s.defs[i] = create_definition(*leaf->d);
        s.nots[i] = notFlag;
    };
    auto letterOf = [](const Node* n) { return isOperator(n, kohAND); };
    switch (leaves.size()) {
    case 1: {
        size_t nodes = shape.preorder().size();
        // A single leaf has nothing but NOTs above it: two nodes mean the definition's own NOT,
        // three mean the group's as well.
        if (nodes == 3) s.groupNot[0] = true;
        setDef(0, leaves[0], nodes >= 2);
        return true;
    }
    case 2: {
        Node* op = nullptr;
        for (Node* n : shape.preorder())
            if (isAndOr(n)) {
                op = n;
                break;
            }
        bool isAnd = letterOf(op);
        int c1 = notChain(leaves[0]), c2 = notChain(leaves[1]);
        // Two NOTs on one leaf can only be shown as its own plus a group's, so the definitions go
        // to different pairs, 0 and 2, joined by the middle box. Otherwise both fit into the top
        // pair, and a root other than the AND/OR is the NOT around that pair.
        if (c1 == 2 || c2 == 2) {
            setDef(0, leaves[0], c1 >= 1);
            setDef(2, leaves[1], c2 >= 1);
            s.groupNot[0] = c1 == 2;
            s.groupNot[1] = c2 == 2;
            s.isAnd[1] = isAnd;
        } else {
            setDef(0, leaves[0], c1 == 1);
            setDef(1, leaves[1], c2 == 1);
            s.groupNot[0] = op != shape.root();
            s.isAnd[0] = isAnd;
        }
        return true;
    }
    case 3: {
        Node* root = shape.root();
        s.isAnd[1] = letterOf(root);
        // A side's letter: its AND/OR node, also under one NOT.
        auto side = [](Node* n, bool& group, int& letter) {
            letter = -1;
            if (!n) return;
            if (isAndOr(n)) {
                letter = isOperator(n, kohAND) ? 1 : 0;
            } else if (isNot(n)) {
                group = true;
                Node* o = operand(n);
                if (isAndOr(o)) letter = isOperator(o, kohAND) ? 1 : 0;
            }
        };
        bool topGroup = false, bottomGroup = false;
        int top = -1, bottom = -1;
        side(root->l, topGroup, top);
        side(root->r, bottomGroup, bottom);
        // No letter on the left means a lone leaf there: a && (b || c) gives top -1 and bottom 0,
        // so a goes to definition 0 and the pair to 2 and 3. Otherwise the pair takes 0 and 1 and
        // the lone leaf 2.
        if (top < 0) {
            setDef(0, leaves[0], notChain(leaves[0]) >= 1);
            setDef(2, leaves[1], notChain(leaves[1]) >= 1);
            setDef(3, leaves[2], notChain(leaves[2]) >= 1);
            s.groupNot[1] = bottomGroup;
            // For the lone leaf the first NOT is its own and only a second one is the group's;
            // side() reports a group at the first, so its flag is not used here.
            s.groupNot[0] = notChain(leaves[0]) == 2;
        } else {
            setDef(0, leaves[0], notChain(leaves[0]) >= 1);
            setDef(1, leaves[1], notChain(leaves[1]) >= 1);
            setDef(2, leaves[2], notChain(leaves[2]) >= 1);
            s.groupNot[0] = topGroup;
            s.groupNot[1] = notChain(leaves[2]) == 2;
        }
        // A letter of -1 leaves the default AND in a box that joins nothing.
        if (top >= 0) s.isAnd[0] = top == 1;
        if (bottom >= 0) s.isAnd[2] = bottom == 1;
        return true;
    }
    case 4: {
        Node* root = shape.root();
        s.isAnd[1] = letterOf(root);
        auto side = [](Node* n, bool& group) {
            if (isNot(n)) {
                group = true;
                return isOperator(operand(n), kohAND);
            }
            return isOperator(n, kohAND);
        };
        bool topGroup = false, bottomGroup = false;
        s.isAnd[0] = side(root->l, topGroup);
        s.isAnd[2] = side(root->r, bottomGroup);
        for (int i = 0; i < 4; ++i) setDef(i, leaves[i], isNot(leaves[i]->p));
        s.groupNot[0] = topGroup;
        s.groupNot[1] = bottomGroup;
        return true;
    }
    default:
        return false;
    }
}

// The counterpart of make_one_rule: writes a leaf as a line with the header that definitionKind
// looks for. An operand of another type gives an empty line, which counts as an absent definition.
std::string create_definition(const RuleNode& node) {
    switch (node.operandType) {
    case kohATTRIBUTE: {
        std::string field = owned(QZwDbFieldIdToFieldName(node.attributeId));
        const QZwFieldValue& v = node.value ? *node.value : node.fieldValue;
        std::string quoted = "'" + field + "'";
        switch (v.field_type) {
        case qzwIntField:
            return "Int attr:  " + quoted + comparisonText(node.compareOp) + std::to_string(v.un.int_val);
        case qzwBooleanField:
            return "Bool attr:  " + quoted + "=" + (v.un.bool_val ? "True" : "False");
        case qzwStringField: {
            bool like = node.compareOp == kohLIKE || node.compareOp == kohNOTLIKE;
            // For ~ and !~ without the regex mark the pattern's text is preferred to the stored
            // string value.
            const char* raw = like && !node.regex && node.patternText ? node.patternText : v.un.string_val;
            std::string text = raw ? raw : "";
            std::string lead = trimLeft(text);
            // Text that begins with a quote is kept; otherwise quotes are put around it, so web
            // becomes 'web' and an empty text becomes ''.
            if (lead.empty() || (lead[0] != '\'' && lead[0] != '"')) text = "'" + text + "'";
            return "String attr:  " + quoted + comparisonText(node.compareOp) + text;
        }
        case qzwEnumField:
            return "List attr:  " + quoted + "=" + "'" + owned(QZwDbGetEnumName(node.attributeId, v.un.enum_val)) +
                   "'";
        default:
            return "String attr:  " + quoted + comparisonText(node.compareOp) + "''";
        }
    }
    case kohSUBNET:
        return std::string("Subnet: ") + (node.text ? node.text : "");
    case kohCOLLECTION:
        return std::string("Kohort: ") + (node.text ? node.text : "");
    case kohNODELIST: {
        std::string text = trimLeft(node.text ? node.text : "");
        // A list that begins with a quote is passed on as stored, leading blanks included; only an
        // unquoted one is wrapped.
        if (!text.empty() && text[0] == '\'') return "Node List: " + std::string(node.text);
        return "Node List: '" + text + "'";
    }
    default:
        return std::string();
    }
}
