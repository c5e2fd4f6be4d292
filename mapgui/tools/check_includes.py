#!/usr/bin/env python3
"""Checks the map program's include rule.

usage: check_includes.py MAPGUI_DIR
       check_includes.py --self-test MAPGUI_DIR

A public header (mapgui/<dir>/<Name>.h) may include another map-program
directory's header only when that header is a leaf or the pair is a listed
edge (a base class); leaves include nothing of other directories. No file
outside a directory includes that directory's src/ headers. Exits 1 and names
every offending line otherwise.
"""
import os
import re
import shutil
import sys
import tempfile

DIRS = ["model", "layout", "widgets", "classes", "appmgr", "registration", "dialogs", "objdialogs"]
LEAVES = {"model/HashList.h", "model/ModelTypes.h", "model/Helpers.h", "model/Globals.h",
          "layout/MapDbRecords.h", "layout/TreeLayout.h", "classes/EuiResources.h",
          "classes/PtrList.h", "classes/Catalog.h"}
LAYOUT_KINDS = {"layout/SeqSubmap.h", "layout/RowSubmap.h", "layout/CircleSubmap.h", "layout/GraphSubmap.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def is_leaf(h):
    return h in LEAVES or h.startswith("widgets/")


def allowed(src, target):
    """May public header src include target (both "dir/Name.h")?"""
    sdir, tdir = src.split("/")[0], target.split("/")[0]
    if is_leaf(src):
        return tdir == sdir and is_leaf(target)
    if tdir == sdir or is_leaf(target):
        return True
    if src in LAYOUT_KINDS and target == "model/Submap.h":
        return True
    if sdir == "objdialogs" and target == "dialogs/Dialog.h":
        return True
    if src == "registration/MetaSymbols.h" and target in ("model/SymbolClass.h", "model/SymbolType.h"):
        return True
    return False


def check(root):
    problems = []
    for dirpath, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            parts = rel.split(os.sep)
            public = len(parts) == 2 and parts[0] in DIRS and name.endswith(".h")
            with open(path, errors="replace") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    inc = m.group(1)
                    ip = inc.split("/")
                    if ip[0] not in DIRS:
                        continue
                    if len(ip) >= 3 and ip[1] == "src" and parts[0] != ip[0]:
                        problems.append("%s:%d: %s is private to %s/" % (rel, n, inc, ip[0]))
                        continue
                    if public and len(ip) == 2 and not allowed("/".join(parts), inc):
                        problems.append("%s:%d: %s may not include %s" % (rel, n, "/".join(parts), inc))
    return problems


def self_test(root):
    """A copy of the tree with one planted include must be rejected."""
    tmp = tempfile.mkdtemp(prefix="mapgui-includes")
    try:
        copy = os.path.join(tmp, "mapgui")
        shutil.copytree(root, copy, ignore=shutil.ignore_patterns("tests", "*.txt"))
        plants = [("model/Helpers.h", "classes/ZrInterface.h"),    # a leaf reaching out
                  ("classes/ZrInterface.h", "model/Atlas.h"),       # not a leaf, not an edge
                  ("appmgr/PathManager.h", "classes/src/Private.h")]
        for host, inc in plants:
            path = os.path.join(copy, host)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "a") as f:
                f.write('\n#include "%s"\n' % inc)
            found = check(copy)
            if not any(host in p and inc in p for p in found):
                print("planted include %s in %s was not rejected" % (inc, host))
                return 1
            with open(path) as f:
                text = f.read()
            with open(path, "w") as f:
                f.write(text.replace('\n#include "%s"\n' % inc, ""))
        if check(copy):
            print("the tree with the plants removed is still rejected")
            return 1
        return 0
    finally:
        shutil.rmtree(tmp)


def main():
    args = sys.argv[1:]
    if args and args[0] == "--self-test":
        return self_test(args[1])
    problems = check(args[0])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
