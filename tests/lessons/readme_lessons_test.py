#!/usr/bin/env python3
"""The README's table of lessons names every lesson of data/lessons, and every number a row
gives is one its lesson's own words give (its title, description or captions), which the
lessons' test reads from the lesson's replay: so the README's numbers are the replay's too.

Usage: readme_lessons_test.py README LESSONS_DIR
"""

import os
import re
import sys

readme, lessons_dir = sys.argv[1:3]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def numbers(text):
    """The numbers written in `text`, without those that name a bucket ("5-minute", "5-, 10-")
    or stand inside a word ("generous-at-40")."""
    return {m.group(0) for m in re.finditer(r"(?<![A-Za-z0-9.-])\d+(?:\.\d+)?(?![\d-])", text)}


def lesson_words(path):
    """The title, description and captions of a lesson, as one text."""
    with open(path, encoding="utf-8") as lesson:
        lines = lesson.read().splitlines()
    words = [lines[1].removeprefix("# title: ")]
    for line in lines[2:]:
        if not line.startswith("#") or line.strip() == "#":
            break
        words.append(line[1:].strip())
    words += [line.split(": ", 1)[1] for line in lines if line.startswith("# caption tick ")]
    return " ".join(words)


with open(readme, encoding="utf-8") as file:
    text = file.read()
section = text[text.index("### Lessons"):text.index("```sh\ndivesim --lessons")]
rows = re.findall(r"^\| `([a-z0-9-]+)` \| (.*) \|$", section, re.MULTILINE)
names = sorted(f[:-5] for f in os.listdir(lessons_dir) if f.endswith(".keys"))
check(sorted(name for name, _ in rows) == names, f"the README lists {[n for n, _ in rows]}")
for name, row in rows:
    path = os.path.join(lessons_dir, name + ".keys")
    if not os.path.exists(path):
        continue
    said = numbers(lesson_words(path))
    for number in sorted(numbers(row) - said):
        check(False, f"{name}: the README's {number!r} is none of its lesson's numbers ({row})")
    # The row begins with the lesson's title.
    with open(path, encoding="utf-8") as lesson:
        title = lesson.read().splitlines()[1].removeprefix("# title: ")
    check(row.startswith(title + ":"), f"{name}: the row does not begin with {title!r}")

for failure in failures:
    print("FAILED:", failure)
print(f"README lessons: {len(failures)} failures")
sys.exit(1 if failures else 0)
