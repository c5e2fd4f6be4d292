#!/usr/bin/env python3
"""Writes the recording fake of one public header from castxml's description.

usage: genfake.py CASTXML_OUTPUT HEADER_INCLUDE_NAME HEADER_PATH OUT_CPP

Every out-of-line function, member function, constructor and destructor the
header declares gets a body that records the call and answers the scripted
value; every variable it declares (globals, static members) gets a
zero-initialised definition. Inline members stay the header's own.
"""
import os
import sys
import xml.etree.ElementTree as ET


def main():
    xml_path, include_name, header_path, out_path = sys.argv[1:5]
    root = ET.parse(xml_path).getroot()
    byid = {e.get("id"): e for e in root}
    header_real = os.path.realpath(header_path)
    file_ids = {e.get("id") for e in root.iter("File") if os.path.realpath(e.get("name")) == header_real}

    def qualified(e):
        parts = []
        ctx = byid.get(e.get("context"))
        while ctx is not None and ctx.get("name") not in ("::", None):
            parts.append(ctx.get("name"))
            ctx = byid.get(ctx.get("context"))
        prefix = "::".join(reversed(parts))
        return (prefix + "::" + e.get("name")) if prefix else e.get("name")

    def split_cv(tid):
        quals = ""
        while True:
            e = byid.get(tid)
            if e is not None and e.tag == "CvQualifiedType":
                quals += ("c" if e.get("const") == "1" else "") + ("v" if e.get("volatile") == "1" else "")
                tid = e.get("type")
            elif e is None and tid and tid[-1] in "cvr":
                quals += tid[-1]
                tid = tid[:-1]
            else:
                return tid, quals

    def spell(tid, inner=""):
        tid, quals = split_cv(tid)
        e = byid[tid]
        tag = e.tag
        cv = ("const " if "c" in quals else "") + ("volatile " if "v" in quals else "")
        if tag in ("PointerType", "ReferenceType", "RValueReferenceType"):
            mark = {"PointerType": "*", "ReferenceType": "&", "RValueReferenceType": "&&"}[tag]
            target = byid[split_cv(e.get("type"))[0]]
            decl = mark + (cv.strip() + " " if cv else "") + inner
            if target.tag in ("FunctionType", "ArrayType"):
                decl = "(" + decl + ")"
            return spell(e.get("type"), decl)
        if tag == "ArrayType":
            size = e.get("max")
            n = "" if size in (None, "") else str(int(size.rstrip("u")) + 1)
            return spell(e.get("type"), inner + "[" + n + "]")
        if tag == "FunctionType":
            args = [spell(a.get("type")) for a in e.findall("Argument")]
            if e.find("Ellipsis") is not None:
                args.append("...")
            return spell(e.get("returns"), inner + "(" + ", ".join(args) + ")")
        if tag == "ElaboratedType":
            return (cv + spell(e.get("type"), inner)).strip()
        if tag == "FundamentalType":
            name = e.get("name")
        else:
            name = qualified(e)
        return (cv + name + (" " + inner if inner else "")).strip()

    def params(fn):
        out = []
        for i, a in enumerate(fn.findall("Argument")):
            out.append((spell(a.get("type"), "a%d" % i), "a%d" % i, spell(a.get("type"))))
        return out

    def points_at_typedef(tid):
        # A pointer to a typedef'd type (Xt's Boolean*): recorded by address,
        # since the fake cannot tell a one-byte flag from a string.
        e = byid[split_cv(tid)[0]]
        if e.tag != "PointerType":
            return False
        return byid[split_cv(e.get("type"))[0]].tag == "Typedef"

    def call_expr(name, ret, fn, self):
        ps = params(fn)
        types = "".join(", " + t for (_, _, t) in ps)
        args = "".join(", " + n for (_, n, _) in ps)
        mask = 0
        for i, a in enumerate(fn.findall("Argument")):
            if points_at_typedef(a.get("type")):
                mask |= 1 << i
        if mask:
            return "qzfake::invokeRecording<%#xUL, %s%s>(\"%s\", %s%s)" % (mask, ret, types, name, self, args)
        return "qzfake::invoke<%s%s>(\"%s\", %s%s)" % (ret, types, name, self, args)

    def base_inits(cls):
        inits = []
        for b in cls.findall("Base"):
            base = byid[b.get("type")]
            ctors = [byid[m] for m in base.get("members", "").split() if byid[m].tag == "Constructor"]
            if not ctors or any(len(c.findall("Argument")) == 0 for c in ctors):
                continue
            user = [c for c in ctors if c.get("artificial") != "1"] or ctors
            pick = min(user, key=lambda c: len(c.findall("Argument")))
            args = []
            for a in pick.findall("Argument"):
                args.append("qzfake::baseArgument<%s>()" % spell(a.get("type")))
            inits.append("%s(%s)" % (qualified(base), ", ".join(args)))
        return inits

    with open(header_path) as f:
        header_lines = f.read().split("\n")

    def no_return(e):
        # castxml does not report [[noreturn]]: read the declaration's line.
        line = int(e.get("line", "0"))
        return 0 < line <= len(header_lines) and "[[noreturn]]" in header_lines[line - 1]

    # The class's own code reads its private fields, the fake none of them:
    # with every member defined here, clang would call each one unused. The
    # first member body the fake writes for a class names them once.
    unnamed_fields = {}
    for f in root.iter("Field"):
        if f.get("file") in file_ids and f.get("access") == "private" and f.get("name"):
            unnamed_fields.setdefault(f.get("context"), []).append(f.get("name"))

    def name_fields(fn):
        fields = unnamed_fields.pop(fn.get("context"), [])
        return "".join("    (void)this->%s;\n" % n for n in fields)

    lines = ["// Generated from %s: do not edit." % include_name,
             "#include \"%s\"" % include_name,
             "#include \"qzguitest_fakes.h\"", ""]
    for e in root:
        if e.get("file") not in file_ids or e.get("artificial") == "1" or e.get("inline") == "1":
            continue
        if e.get("access") in ("private", "protected") and e.tag == "Variable":
            continue
        # A class's private helpers belong to its code: no caller outside it
        # reaches them, and their types may be ones the header only names.
        if (e.get("access") == "private" and e.tag in ("Method", "OperatorMethod")
                and e.get("virtual") != "1"):
            continue
        tag = e.tag
        if e.get("pure_virtual") == "1" or e.get("deleted") == "1" or e.get("defaulted") == "1":
            continue
        if tag == "Variable":
            if e.get("extern") != "1" and e.get("static") != "1":
                continue
            t = byid[split_cv(e.get("type"))[0]]
            if t.tag == "ReferenceType":
                # A global bound to another store. The headers bind such a
                # global to the static member of the same name and type
                # ("one store"): the fake does the same, so a test setting
                # either sees it through the other. Only a global without
                # such a member gets a zero-initialised store of its own.
                target = spell(t.get("type"))
                members = [m for m in root.iter("Variable")
                           if m.get("file") in file_ids and m.get("static") == "1"
                           and m.get("name") == e.get("name") and m is not e
                           and byid.get(m.get("context")) is not None
                           and byid[m.get("context")].tag in ("Class", "Struct")
                           and spell(m.get("type")) == target]
                if len(members) == 1:
                    store = qualified(members[0])
                else:
                    store = "qzfake_store_" + e.get("name")
                    lines.append("static %s{};" % spell(t.get("type"), store))
                lines.append("%s = %s;" % (spell(e.get("type"), qualified(e)), store))
                continue
            if e.get("init") is not None and e.get("static") == "1":
                continue
            lines.append("%s{};" % spell(e.get("type"), qualified(e)))
            continue
        if tag not in ("Function", "Method", "Constructor", "Destructor", "OperatorMethod", "OperatorFunction"):
            continue
        name = qualified(e)
        if tag in ("OperatorMethod", "OperatorFunction"):
            name = name.rsplit("::", 1)
            name = (name[0] + "::operator" + name[1]) if len(name) == 2 else "operator" + name[0]
        ps = params(e)
        plist = ", ".join(d for (d, _, _) in ps)
        if e.find("Ellipsis") is not None:
            plist += (", " if plist else "") + "..."
        member = tag in ("Method", "Constructor", "Destructor", "OperatorMethod")
        static = e.get("static") == "1"
        self = "this" if member and not static else "nullptr"
        const = " const" if e.get("const") == "1" else ""
        if tag == "Constructor":
            cls = byid[e.get("context")]
            inits = base_inits(cls)
            sig = "%s(%s)" % (name, plist)
            if inits:
                sig += " : " + ", ".join(inits)
            lines.append("%s {\n%s    %s;\n}" % (sig, name_fields(e), call_expr(name, "void", e, self)))
            continue
        if tag == "Destructor":
            cls = byid[e.get("context")]
            dname = qualified(cls) + "::~" + cls.get("name")
            lines.append("%s() {\n%s    %s;\n}" % (dname, name_fields(e), call_expr(dname, "void", e, self)))
            continue
        ret = spell(e.get("returns"))
        sig = spell(e.get("returns"), "%s(%s)%s" % (name, plist, const))
        body = call_expr(name, ret, e, self)
        fields = name_fields(e) if self == "this" else ""
        if no_return(e):
            lines.append("%s {\n%s    %s;\n    throw qzfake::NoReturn{\"%s\"};\n}" % (sig, fields, body, name))
            continue
        lines.append("%s {\n%s    %s%s;\n}" % (sig, fields, "" if ret == "void" else "return ", body))
    lines.append("")
    tmp = out_path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines))
    # An unchanged fake keeps its time stamp, so nothing depending on it rebuilds.
    if os.path.exists(out_path) and open(out_path).read() == "\n".join(lines):
        os.unlink(tmp)
    else:
        os.replace(tmp, out_path)


if __name__ == "__main__":
    main()
