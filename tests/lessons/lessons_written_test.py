#!/usr/bin/env python3
"""Each lesson scripts/lessons writes is in data/lessons byte for byte, so that a lesson edited
by hand is edited in its plan too. (A lesson recorded and edited by hand, with no plan there, may
stand beside them.)

Usage: lessons_written_test.py SCRIPT LESSONS_DIR
"""

import os
import subprocess
import sys
import tempfile

script, lessons_dir = sys.argv[1:3]
failures = []

with tempfile.TemporaryDirectory() as work:
    made = subprocess.run([sys.executable, script, work], capture_output=True, text=True,
                          timeout=60)
    if made.returncode != 0:
        failures.append(f"{script}: status {made.returncode} {made.stderr}")
    written = sorted(f for f in os.listdir(work) if f.endswith(".keys"))
    kept = sorted(f for f in os.listdir(lessons_dir) if f.endswith(".keys"))
    if not set(written) <= set(kept):
        failures.append(f"the script writes {written}, data/lessons holds {kept}")
    for name in sorted(set(written) & set(kept)):
        with open(os.path.join(work, name), "rb") as a, \
                open(os.path.join(lessons_dir, name), "rb") as b:
            if a.read() != b.read():
                failures.append(f"{name} is not what {os.path.basename(script)} writes")

for failure in failures:
    print("FAILED:", failure)
print(f"lessons written: {len(failures)} failures")
sys.exit(1 if failures else 0)
