#!/usr/bin/env python3
"""The program's --data, --plot, --report and --lessons as a user runs them, read back as a
spreadsheet would read the CSV (Python's csv module) and as xmllint reads the SVG; and the
README's report of a lesson, which must be the program's.

Usage: dive_files_test.py DIVESIM XMLLINT LESSONS_DIR README
"""

import csv
import io
import os
import subprocess
import sys
import tempfile

divesim, xmllint, lessons_dir, readme_path = (os.path.abspath(a) for a in sys.argv[1:5])
failures = []

HEADER = ["tick", "elapsed_min", "depth_ft", "ambient_atm", "tension_5min_atm",
          "tension_10min_atm", "tension_20min_atm", "tension_40min_atm", "tension_80min_atm",
          "tension_120min_atm", "time_left_min", "stop_depth_ft"]


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*arguments, cwd):
    return subprocess.run([divesim, *arguments], cwd=cwd, capture_output=True, timeout=60)


def one_line(stream):
    text = stream.decode("utf-8", "replace")
    return text.endswith("\n") and text.count("\n") == 1


def spreadsheet_rows(data, what):
    """The CSV's records as the csv module reads them, after checking every line ends in CR LF."""
    lines = data.split(b"\r\n")
    check(lines[-1] == b"", f"{what}: the last line does not end in CR LF")
    check(all(b"\n" not in line for line in lines), f"{what}: a line ends in a bare LF")
    records = list(csv.reader(io.StringIO(data.decode("ascii"), newline="")))
    check(records and records[0] == HEADER, f"{what}: header {records[:1]}")
    for number, record in enumerate(records[1:], start=1):
        check(len(record) == len(HEADER), f"{what}: row {number} has {len(record)} fields")
        check(record[0] == str(number), f"{what}: row {number} is tick {record[0]}")
        for field in record[1:10]:
            float(field)  # every number column reads as a number
        check((record[10] == "") != (record[11] == ""),
              f"{what}: row {number} has both or neither of minutes left and stop depth")
    return records[1:]


with tempfile.TemporaryDirectory() as work:
    # --lessons: one line a lesson, its name and then its title.
    listed = run("--lessons", cwd=work)
    check(listed.returncode == 0, f"--lessons: status {listed.returncode} {listed.stderr!r}")
    names = sorted(f[:-5] for f in os.listdir(lessons_dir) if f.endswith(".keys"))
    lines = listed.stdout.decode().splitlines()
    check(len(lines) == len(names), f"--lessons lists {len(lines)} lines for {len(names)} lessons")
    for name, line in zip(names, lines):
        with open(os.path.join(lessons_dir, name + ".keys"), encoding="utf-8") as lesson:
            title = lesson.read().splitlines()[1].removeprefix("# title: ")
        check(line.split(None, 1) == [name, title], f"--lessons line {line!r} for {name}")

    # A lesson by its name, where no file of that name is: its whole dive, to the pause at 1667.
    data, plot = os.path.join(work, "d.csv"), os.path.join(work, "p.svg")
    report = os.path.join(work, "r.md")
    made = run("--replay", "stop-at-100", "--data", data, "--plot", plot, "--report", report,
               cwd=work)
    check(made.returncode == 0 and made.stdout == b"" and made.stderr == b"",
          f"--data --plot --report: status {made.returncode} {made.stderr!r}")
    with open(data, "rb") as file:
        rows = spreadsheet_rows(file.read(), "stop-at-100")
    check(len(rows) == 1667, f"stop-at-100 has {len(rows)} rows, not 1667")
    if rows:
        check(rows[-1][2] == "30" and rows[-1][10] == "" and rows[-1][11] == "0",
              f"stop-at-100 ends at {rows[-1]}")
    linted = subprocess.run([xmllint, "--noout", plot], capture_output=True)
    check(linted.returncode == 0, f"xmllint: {linted.stderr!r}")
    # The report, headed by the lesson's title; its stop and its length are the CSV's.
    with open(report, encoding="utf-8") as file:
        report_lines = file.read().splitlines()
    check(report_lines[:1] == ["# Key moments: Held at 100 ft until a stop is needed"],
          f"report heading {report_lines[:1]}")
    cells = {line.split(" | ")[0].removeprefix("| "): line.removesuffix(" |").split(" | ")[1:]
             for line in report_lines[4:]}
    stop_row = next((row for row in rows if row[11] != ""), None)
    check(stop_row is not None and cells.get("Stop first needed") ==
          [stop_row[0], stop_row[1], stop_row[11] + " ft"],
          f"report stop {cells.get('Stop first needed')}, the CSV's first stop row {stop_row}")
    check(rows and cells.get("Dive length") == [rows[-1][0], rows[-1][1], ""],
          f"report length {cells.get('Dive length')}")

    # In metres and bar: the header says so, the minutes stay, the depths are converted.
    metric = run("--replay", "stop-at-100", "--data", "-", "--units", "metric", cwd=work)
    metric_records = list(csv.reader(io.StringIO(metric.stdout.decode("ascii"), newline="")))
    check(metric.returncode == 0 and metric_records[:1] == [[
        name.replace("_ft", "_m").replace("_atm", "_bar") for name in HEADER]],
        f"--units metric: status {metric.returncode}, header {metric_records[:1]}")
    check(len(metric_records) == len(rows) + 1 and metric_records[-1][1] == rows[-1][1]
          and metric_records[-1][2] == "9.144" and metric_records[-1][11] == "0",
          f"--units metric ends at {metric_records[-1:]}")
    # The README shows the report of stop-at-100 as the program writes it, heading aside.
    feet_report = run("--replay", "stop-at-100", "--report", "-", cwd=work)
    with open(readme_path, encoding="utf-8") as readme:
        shown = readme.read().partition("report of `stop-at-100` (`divesim --replay")[2]
    shown_table = shown.split("\n\n", 2)[1] if shown.count("\n\n") >= 2 else ""
    check(feet_report.returncode == 0 and shown_table != "" and
          feet_report.stdout.decode("utf-8").split("\n\n", 1)[-1] == shown_table + "\n",
          f"the README's report of stop-at-100 is not the program's: {shown_table[:200]!r}")
    metric_report = run("--replay", "stop-at-100", "--report", "-", "--units", "metric", cwd=work)
    check(metric_report.returncode == 0 and
          b"| Stop first needed | 1412 | 23.533333 | 3.048 m |\n" in metric_report.stdout,
          f"--report - --units metric: {metric_report.returncode} {metric_report.stdout[-300:]!r}")

    # Up to a tick, to standard output.
    upto = run("--replay", "stop-at-100", "--data", "-", "--at-tick", "600", cwd=work)
    check(upto.returncode == 0, f"--at-tick 600: status {upto.returncode} {upto.stderr!r}")
    check(len(spreadsheet_rows(upto.stdout, "--at-tick 600")) == 600, "--at-tick 600 rows")

    # A file of the lesson's name comes first.
    with open(os.path.join(work, "stop-at-100"), "w", encoding="ascii") as own:
        own.write("divesim-key-log 1\npage 1 space\npage 2 space\ntick 9 left\n")
    own_rows = run("--replay", "stop-at-100", "--data", "-", cwd=work)
    check(len(spreadsheet_rows(own_rows.stdout, "own file")) == 9, "a file named like a lesson")

    # Refusals: one line each, the right status, and no output file left behind. (The file
    # stop-at-100 here is the log replayed from now on.)
    refusals = [
        (["--replay", "no-such-lesson", "--data", "x.csv"], 2,
         "divesim: no file 'no-such-lesson' and no lesson of that name"),
        (["--replay", "stop-at-100", "--data", "stop-at-100"], 2, "divesim: "),
        (["--replay", "stop-at-100", "--plot", work], 1, "divesim: "),
        (["--replay", "stop-at-100", "--report", "stop-at-100"], 2, "divesim: "),
        (["--replay", "stop-at-100", "--report", work], 1, "divesim: "),
        (["--replay", "stop-at-100", "--report", "x.md", "--units", "inches"], 2,
         "divesim: --units takes 'feet' or 'metric', not 'inches'"),
        (["--replay", "stop-at-100", "--data", "late.csv", "--at-tick", "99999"], 2,
         "divesim: stop-at-100: the log ends in the pause that tick 9 began"),
    ]
    for arguments, status, start in refusals:
        refused = run(*arguments, cwd=work)
        check(refused.returncode == status and refused.stderr.decode().startswith(start)
              and one_line(refused.stderr),
              f"{arguments}: status {refused.returncode}, {refused.stderr!r}")
    # Standard output that is the replayed log itself (>> stop-at-100) is refused too.
    with open(os.path.join(work, "stop-at-100"), "ab") as appended:
        into_log = subprocess.run([divesim, "--replay", "stop-at-100", "--data", "-"], cwd=work,
                                  stdout=appended, stderr=subprocess.PIPE, timeout=60)
    check(into_log.returncode == 2 and one_line(into_log.stderr),
          f"--data - into the log: status {into_log.returncode}, {into_log.stderr!r}")
    for left in ("x.csv", "late.csv", "x.md"):
        check(not os.path.exists(os.path.join(work, left)), f"{left} was written")
    with open(os.path.join(work, "stop-at-100"), encoding="ascii") as own:
        check(own.read().startswith("divesim-key-log 1\n"), "the log was written over")

for failure in failures:
    print("FAILED:", failure)
print(f"dive files: {len(failures)} failures")
sys.exit(1 if failures else 0)
