#!/usr/bin/env python3
"""The web site's lessons/index.json as cmake/lesson_index.cmake makes it: read back with Python's
json module, for the lessons of data/lessons and for headings that JSON must escape; and a
lesson without a heading stops the build.

Usage: lesson_index_test.py CMAKE SCRIPT LESSONS_DIR
"""

import json
import os
import subprocess
import sys
import tempfile

cmake, script, lessons_dir = sys.argv[1:4]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def index_of(folder, output):
    return subprocess.run([cmake, f"-DLESSONS={folder}", f"-DOUTPUT={output}", "-P", script],
                          capture_output=True, text=True, timeout=60)


def heading(text):
    """The heading as the lessons' convention reads it (src/lessons/lessons.hpp)."""
    lines = text.replace("\r\n", "\n").split("\n")
    title = lines[1].removeprefix("# title: ").strip()
    words = []
    for line in lines[2:]:
        if not line.startswith("#") or line.strip() == "#":
            break
        words.append(line[1:].strip())
    return title, " ".join(words)


with tempfile.TemporaryDirectory() as work:
    # The lessons that come with the program, by name, each as its file's heading.
    made = index_of(lessons_dir, os.path.join(work, "index.json"))
    check(made.returncode == 0, f"data/lessons: {made.stderr}")
    with open(os.path.join(work, "index.json"), encoding="utf-8") as file:
        index = json.load(file)
    names = sorted(f[:-5] for f in os.listdir(lessons_dir) if f.endswith(".keys"))
    check([entry["name"] for entry in index] == names, f"names {[e['name'] for e in index]}")
    for entry in index:
        check(sorted(entry) == ["description", "name", "title"], f"{entry['name']}: {sorted(entry)}")
        with open(os.path.join(lessons_dir, entry["name"] + ".keys"), encoding="utf-8") as lesson:
            title, description = heading(lesson.read())
        check((entry["title"], entry["description"]) == (title, description),
              f"{entry['name']}: {entry['title']!r} {entry['description']!r}")

    # Headings with what JSON and CMake's lists must both get right.
    tricky = os.path.join(work, "tricky")
    os.mkdir(tricky)
    with open(os.path.join(tricky, "a.keys"), "w", encoding="utf-8", newline="") as lesson:
        lesson.write('divesim-key-log 1\r\n# title:  A "quoted"; \\ title\t \r\n'
                     "# One; two.\r\n#   Three \u2014 four.\r\n#\r\n# not this\r\npage 1 space\r\n")
    with open(os.path.join(tricky, "b.keys"), "w", encoding="utf-8") as lesson:
        lesson.write("divesim-key-log 1\n# title: B\n# Only one line\npage 1 space\n")
    made = index_of(tricky, os.path.join(work, "tricky.json"))
    check(made.returncode == 0, f"tricky: {made.stderr}")
    with open(os.path.join(work, "tricky.json"), encoding="utf-8") as file:
        check(json.load(file) == [
            {"name": "a", "title": 'A "quoted"; \\ title',
             "description": "One; two. Three \u2014 four."},
            {"name": "b", "title": "B", "description": "Only one line"},
        ], "tricky headings")

    # No heading, no index.
    bare = os.path.join(work, "bare")
    os.mkdir(bare)
    with open(os.path.join(bare, "c.keys"), "w", encoding="utf-8") as lesson:
        lesson.write("divesim-key-log 1\n# A comment, no title.\npage 1 space\n")
    made = index_of(bare, os.path.join(work, "bare.json"))
    check(made.returncode != 0 and "c.keys:2: a lesson begins with the line" in made.stderr,
          f"a lesson without a title: status {made.returncode} {made.stderr!r}")
    check(not os.path.exists(os.path.join(work, "bare.json")), "an index was written anyway")

for failure in failures:
    print("FAILED:", failure)
print(f"lesson index: {len(failures)} failures")
sys.exit(1 if failures else 0)
