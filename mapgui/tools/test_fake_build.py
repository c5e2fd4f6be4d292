#!/usr/bin/env python3
"""Builds a scratch tree with the map program's fake machinery and checks that
a changed header regenerates its fake (and only its fake), and that a test
asking for one header both real and faked is refused.

usage: test_fake_build.py SOURCE_ROOT CMAKE
"""
import os
import shutil
import subprocess
import sys
import tempfile

src, cmake = sys.argv[1], sys.argv[2]

PROJECT = """cmake_minimum_required(VERSION 3.18)
project(fakecheck CXX)
set(CMAKE_CXX_STANDARD 17)
function(qz_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINKS})
endfunction()
add_library(qzguitest_fakes STATIC %(src)s/tests/support/qzguitest_fakes.cpp)
target_include_directories(qzguitest_fakes PUBLIC %(src)s/tests/support)
add_library(mapgui_includes INTERFACE)
target_include_directories(mapgui_includes INTERFACE ${CMAKE_SOURCE_DIR}/tree)
set(MAPGUI_ROOT ${CMAKE_SOURCE_DIR}/tree)
set(MAPGUI_DIRS model)
include(%(src)s/mapgui/cmake/MapGui.cmake)
if(PLANT_BOTH)
  mapgui_library(mapgui_model HEADERS model/Thing.h SOURCES ${CMAKE_SOURCE_DIR}/thing.cpp)
endif()
mapgui_fakes(model)
if(PLANT_BOTH)
  mapgui_gtest(both SOURCES ${CMAKE_SOURCE_DIR}/main.cpp REAL mapgui_model FAKES model/Thing.h)
endif()
"""


def run(args, cwd, ok=True):
    r = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if ok and r.returncode != 0:
        print(r.stdout)
        sys.exit("failed: %s" % " ".join(args))
    return r


def main():
    top = tempfile.mkdtemp(prefix="fakecheck")
    try:
        os.makedirs(os.path.join(top, "tree", "model"))
        with open(os.path.join(top, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT % {"src": src})
        thing = os.path.join(top, "tree", "model", "Thing.h")
        other = os.path.join(top, "tree", "model", "Other.h")
        with open(thing, "w") as f:
            f.write("#pragma once\nint one(int x);\n")
        with open(other, "w") as f:
            f.write("#pragma once\nclass Other { public: void run(); };\n")
        with open(os.path.join(top, "thing.cpp"), "w") as f:
            f.write('#include "model/Thing.h"\nint one(int x) { return x; }\n')
        with open(os.path.join(top, "main.cpp"), "w") as f:
            f.write("int main() { return 0; }\n")
        build = os.path.join(top, "build")
        run([cmake, "-S", top, "-B", build], top)
        run([cmake, "--build", build, "--target", "mapgui_model_fake"], top)
        fakes = os.path.join(build, "mapgui", "fakes", "model")
        thing_fake = os.path.join(fakes, "Thing_fake.cpp")
        other_fake = os.path.join(fakes, "Other_fake.cpp")
        text = open(thing_fake).read()
        if "one(" not in text or "two(" in text:
            sys.exit("first fake wrong:\n" + text)
        other_stamp = os.stat(other_fake).st_mtime_ns

        # Everything built so far is made ten seconds older, so the edit
        # below is newer without waiting for the clock.
        for d, _, files in os.walk(top):
            for n in files:
                p = os.path.join(d, n)
                st = os.stat(p)
                os.utime(p, ns=(st.st_atime_ns - 10**10, st.st_mtime_ns - 10**10))
        other_stamp = os.stat(other_fake).st_mtime_ns
        with open(thing, "a") as f:
            f.write("int two();\n")
        out = run([cmake, "--build", build, "--target", "mapgui_model_fake"], top).stdout
        if "two(" not in open(thing_fake).read():
            sys.exit("changed header did not regenerate its fake:\n" + out)
        if os.stat(other_fake).st_mtime_ns != other_stamp:
            sys.exit("an unchanged header's fake was regenerated")
        out = run([cmake, "--build", build, "--target", "mapgui_model_fake"], top).stdout
        if "Generating the fake" in out:
            sys.exit("a build with nothing changed regenerated fakes:\n" + out)

        r = run([cmake, "-S", top, "-B", os.path.join(top, "build2"), "-DPLANT_BOTH=ON"], top, ok=False)
        if r.returncode == 0 or "model/Thing.h is both real and faked" not in r.stdout:
            sys.exit("a test with a header both real and faked was not refused:\n" + r.stdout)
        print("ok")
    finally:
        shutil.rmtree(top)


main()
