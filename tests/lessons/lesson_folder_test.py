#!/usr/bin/env python3
"""Where the program finds its lessons and how --lessons lists them, run as a user runs them:
the built program, and copies of it in folders made to hold lessons in one place, the other or
both (the program finds the folder from its own file).

Usage: lesson_folder_test.py DIVESIM LESSONS_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

divesim, lessons_dir = (os.path.abspath(a) for a in sys.argv[1:3])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(program, *arguments, cwd):
    return subprocess.run([program, *arguments], cwd=cwd, capture_output=True, timeout=60)


def title_of(path):
    with open(path, encoding="utf-8") as lesson:
        return lesson.read().splitlines()[1].removeprefix("# title: ")


def listing(entries):
    """--lessons as it must read: each name, two blanks past the longest name, the title."""
    widest = max(len(name) for name, _ in entries)
    return "".join(f"{name.ljust(widest + 2)}{title}\n" for name, title in entries)


def write_lesson(folder, name, title):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".keys"), "w", encoding="utf-8") as lesson:
        lesson.write(f"divesim-key-log 1\n# title: {title}\n# What to watch. And more.\n#\n"
                     "page 1 space\npage 2 space\ntick 5 left\n")


def program_in(folder):
    """A copy of the program in `folder` (a hard link where it can be), which looks for its
    lessons from there."""
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, "divesim")
    try:
        os.link(divesim, copy)
    except OSError:
        shutil.copy2(divesim, copy)
    return copy


def data_rows(result):
    return result.stdout.count(b"\r\n") - 1 if result.returncode == 0 else -1


with tempfile.TemporaryDirectory() as work:
    # The lessons that come with it, listed exactly: the names in order, the titles in a column.
    names = sorted(f[:-5] for f in os.listdir(lessons_dir) if f.endswith(".keys"))
    listed = run(divesim, "--lessons", cwd=work)
    expected = listing([(n, title_of(os.path.join(lessons_dir, n + ".keys"))) for n in names])
    check(listed.returncode == 0 and listed.stdout.decode() == expected,
          f"--lessons: status {listed.returncode}\n{listed.stdout.decode()!r}\nnot\n{expected!r}")

    # A lesson by its name, with ".keys" or without, from a folder that holds no such file; a
    # file of that name, when there is one, comes first.
    by_name = run(divesim, "--replay", "stop-at-100", "--data", "-", cwd=work)
    by_file_name = run(divesim, "--replay", "stop-at-100.keys", "--data", "-", cwd=work)
    check(data_rows(by_name) > 1000, f"--replay stop-at-100: {by_name.stderr!r}")
    check(by_file_name.returncode == 0 and by_file_name.stdout == by_name.stdout,
          f"--replay stop-at-100.keys: status {by_file_name.returncode} {by_file_name.stderr!r}")
    with open(os.path.join(work, "stop-at-100.keys"), "w", encoding="ascii") as own:
        own.write("divesim-key-log 1\npage 1 space\npage 2 space\ntick 7 left\n")
    own = run(divesim, "--replay", "stop-at-100.keys", "--data", "-", cwd=work)
    check(data_rows(own) == 7, f"a file stop-at-100.keys here: {data_rows(own)} rows")
    os.remove(os.path.join(work, "stop-at-100.keys"))

    # Titles are cut after 100 characters, with "..." to say so; one of exactly 100 is whole.
    # Control characters show as '?'.
    beside = os.path.join(work, "titles")
    program = program_in(beside)
    longest = "L" * 99 + "M"
    write_lesson(os.path.join(beside, "lessons"), "a", longest)
    write_lesson(os.path.join(beside, "lessons"), "bb", longest + "N")
    write_lesson(os.path.join(beside, "lessons"), "long-name", "Tab\there")
    listed = run(program, "--lessons", cwd=work)
    expected = listing([("a", longest), ("bb", longest + "..."), ("long-name", "Tab?here")])
    check(listed.returncode == 0 and listed.stdout.decode() == expected,
          f"titles: status {listed.returncode}\n{listed.stdout.decode()!r}\nnot\n{expected!r}")

    # Installed, ../share/divesim/lessons is the folder, even with a lessons/ beside the program
    # (as a build folder has); the lessons of the other folder are not found.
    installed = os.path.join(work, "installed")
    program = program_in(os.path.join(installed, "bin"))
    write_lesson(os.path.join(installed, "share", "divesim", "lessons"), "shared", "Shared")
    write_lesson(os.path.join(installed, "bin", "lessons"), "beside", "Beside")
    listed = run(program, "--lessons", cwd=work)
    check(listed.returncode == 0 and listed.stdout.decode() == listing([("shared", "Shared")]),
          f"both folders: status {listed.returncode} {listed.stdout.decode()!r}")
    check(data_rows(run(program, "--replay", "shared", "--data", "-", cwd=work)) == 5,
          "--replay shared, from ../share/divesim/lessons")
    other = run(program, "--replay", "beside", "--data", "-", cwd=work)
    check(other.returncode == 2 and b"no lesson of that name" in other.stderr,
          f"--replay beside: status {other.returncode} {other.stderr!r}")
    # Without it, lessons/ beside the program is the folder.
    shutil.rmtree(os.path.join(installed, "share"))
    listed = run(program, "--lessons", cwd=work)
    check(listed.returncode == 0 and listed.stdout.decode() == listing([("beside", "Beside")]),
          f"lessons/ beside: status {listed.returncode} {listed.stdout.decode()!r}")
    # With neither, --lessons says so in one line and fails.
    shutil.rmtree(os.path.join(installed, "bin", "lessons"))
    listed = run(program, "--lessons", cwd=work)
    check(listed.returncode == 1 and listed.stdout == b"" and
          listed.stderr.decode().startswith("divesim: no lessons folder") and
          listed.stderr.decode().count("\n") == 1,
          f"no folder: status {listed.returncode} {listed.stderr!r}")

for failure in failures:
    print("FAILED:", failure)
print(f"lesson folder: {len(failures)} failures")
sys.exit(1 if failures else 0)
