#!/usr/bin/env python3
"""The chart as a handout, read back from the SVG the program writes for every lesson, for two
lessons compared and for a lesson compared with a file: the contrast of every curve, mark and
text computed from the SVG's own colours, the printed size of its smallest text from its own
font sizes and width, line widths, and the boxes of its texts, no two of which may overlap.
Then --compare as a user runs it, and the combinations it is refused in.

Usage: chart_test.py DIVESIM XMLLINT LESSONS_DIR
"""

import itertools
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

divesim, xmllint, lessons_dir = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []
SVG = "{http://www.w3.org/2000/svg}"

# Printed to the width of a portrait A4 or Letter page within its margins, text at least 9 pt.
PRINTED_WIDTH_MM = 180.0
SMALLEST_TEXT_MM = 9 * 25.4 / 72
# WCAG 2.1: non-text contrast (1.4.11) and text contrast (1.4.3).
CURVE_CONTRAST = 3.0
TEXT_CONTRAST = 4.5
THINNEST_LINE = 1.5
# Shapes that carry meaning, and their drawn width must be seen; grid lines are the one help to
# the eye that may be fainter.
DRAWN = {"curve", "brim", "latch", "leader", "caption-line", "legend"}


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*arguments, cwd):
    return subprocess.run([divesim, *arguments], cwd=cwd, capture_output=True, timeout=60)


def one_line(stream):
    text = stream.decode("utf-8", "replace")
    return text.endswith("\n") and text.count("\n") == 1


def luminance(colour):
    """The relative luminance of #rrggbb, as WCAG 2.1 defines it."""
    channels = [int(colour[i:i + 2], 16) / 255 for i in (1, 3, 5)]
    linear = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]


def contrast(a, b):
    lighter, darker = sorted((luminance(a), luminance(b)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def em_width(text):
    """The chart's own reckoning of a line's width, in em (src/outputs/dive_plot.hpp)."""
    width = 0.0
    for c in text:
        if ord(c) >= 0x80 or c in "mwMW":
            width += 1.0
        elif "A" <= c <= "Z":
            width += 0.8
        elif "a" <= c <= "z":
            width += 0.62
        elif "0" <= c <= "9":
            width += 0.64
        elif c in " .,:;'!|":
            width += 0.4
        else:
            width += 0.84
    return width


def text_box(element, root_size):
    """The box a <text> takes: left, top, right, bottom."""
    size = float(element.get("font-size", root_size))
    text = "".join(element.itertext())
    width = em_width(text) * size * (1.1 if element.get("font-weight") == "bold" else 1.0)
    x, y = float(element.get("x")), float(element.get("y"))
    anchor = element.get("text-anchor", "start")
    left = x - {"start": 0.0, "middle": width / 2, "end": width}[anchor]
    return left, y - 0.95 * size, left + width, y + 0.25 * size


def overlap(a, b):
    return min(a[2], b[2]) - max(a[0], b[0]) > 0 and min(a[3], b[3]) - max(a[1], b[1]) > 0


def mark_shape(element):
    """What a mark looks like without its colour and place: its tag and its corners."""
    if element.tag == SVG + "circle":
        return ("circle", element.get("r"))
    numbers = [float(n) for n in re.findall(r"-?[0-9.]+", element.get("d"))]
    corners = list(zip(numbers[0::2], numbers[1::2]))
    x0, y0 = corners[0]
    return ("path", tuple((round(x - x0, 1), round(y - y0, 1)) for x, y in corners))


def read_chart(svg, what):
    """Checks the chart as a handout; returns its root element."""
    root = ElementTree.fromstring(svg)
    ground = [e for e in root.iter(SVG + "rect") if e.get("class") == "ground"]
    check(len(ground) == 1, f"{what}: {len(ground)} grounds")
    ground_colour = ground[0].get("fill") if ground else "#ffffff"
    width = float(root.get("viewBox").split()[2])
    root_size = float(root.get("font-size"))
    texts = list(root.iter(SVG + "text"))
    check(texts, f"{what}: no text")
    smallest = min(float(t.get("font-size", root_size)) for t in texts)
    printed = smallest * PRINTED_WIDTH_MM / width
    check(printed >= SMALLEST_TEXT_MM,
          f"{what}: its smallest text prints {printed:.2f} mm high, under 9 pt")
    for element in root.iter():
        kind = element.get("class", "")
        if element.tag == SVG + "text":
            check(element.get("transform") is None, f"{what}: a turned text the boxes miss")
            colour = element.get("fill", "#000000")
            check(contrast(colour, ground_colour) >= TEXT_CONTRAST,
                  f"{what}: text {''.join(element.itertext())!r} in {colour}")
            halo = element.get("stroke")
            check(halo in (None, ground_colour), f"{what}: a text edged in {halo}")
            continue
        if kind in ("grid", "ground") or element.tag in (SVG + "svg", SVG + "title",
                                                         SVG + "desc"):
            continue
        for paint in ("stroke", "fill"):
            colour = element.get(paint)
            if colour and colour != "none":
                check(contrast(colour, ground_colour) >= CURVE_CONTRAST,
                      f"{what}: a {kind or element.tag} in {colour}")
        if kind in DRAWN:
            check(float(element.get("stroke-width", "1")) >= THINNEST_LINE,
                  f"{what}: a {kind} {element.get('stroke-width')} wide")
    boxes = [(text_box(t, root_size), "".join(t.itertext())) for t in texts]
    for (a, a_text), (b, b_text) in itertools.combinations(boxes, 2):
        check(not overlap(a, b), f"{what}: the texts {a_text!r} and {b_text!r} overlap")
    # The compartments, by their marks: one shape a colour, no two alike.
    shapes = {}
    for element in root.iter():
        if element.get("class") == "mark":
            shapes.setdefault(element.get("fill"), set()).add(mark_shape(element))
    check(len(shapes) == 6, f"{what}: marks in {len(shapes)} colours")
    check(all(len(s) == 1 for s in shapes.values()), f"{what}: a colour with two shapes")
    check(len({next(iter(s)) for s in shapes.values()}) == len(shapes),
          f"{what}: two compartments with one shape")
    return root


def texts_of(root):
    return ["".join(t.itertext()) for t in root.iter(SVG + "text")]


def curves(root, colour):
    return [e for e in root.iter(SVG + "polyline") if e.get("stroke") == colour]


with tempfile.TemporaryDirectory() as work:
    names = sorted(f[:-5] for f in os.listdir(lessons_dir) if f.endswith(".keys"))
    check(len(names) >= 8, f"only {len(names)} lessons")
    for name in names:
        plot = os.path.join(work, name + ".svg")
        made = run("--replay", name, "--plot", plot, cwd=work)
        check(made.returncode == 0 and made.stderr == b"",
              f"{name}: status {made.returncode} {made.stderr!r}")
        linted = subprocess.run([xmllint, "--noout", plot], capture_output=True)
        check(linted.returncode == 0, f"{name}: xmllint {linted.stderr!r}")
        with open(plot, "rb") as file:
            svg = file.read()
        check(len(svg) < 200 * 1024, f"{name}: {len(svg)} bytes")
        root = read_chart(svg, name)
        with open(os.path.join(lessons_dir, name + ".keys"), encoding="utf-8") as lesson:
            title = lesson.read().splitlines()[1].removeprefix("# title: ")
        check(title in texts_of(root), f"{name}: not headed by its title")
        check(len(curves(root, "#000000")) >= 3, f"{name}: depth, minutes, 120 min")

    # Two lessons by name, and a lesson with a file: both named, the second dashed.
    own = os.path.join(work, "own dive.keys")
    with open(own, "w", encoding="ascii") as log:
        log.write("divesim-key-log 1\npage 1 space\npage 2 space\n"
                  + "".join(f"tick {t} down\n" for t in range(3, 83, 2)) + "tick 1500 left\n")
    for first, second, second_name in [
            ("deep-then-shallow", "shallow-then-deep", "Shallow first, then deep"),
            ("stop-at-100", own, "own dive.keys")]:
        plot = os.path.join(work, "compared.svg")
        made = run("--replay", first, "--compare", second, "--plot", plot, cwd=work)
        what = f"{first} with {os.path.basename(second)}"
        check(made.returncode == 0 and made.stderr == b"",
              f"{what}: status {made.returncode} {made.stderr!r}")
        linted = subprocess.run([xmllint, "--noout", plot], capture_output=True)
        check(linted.returncode == 0, f"{what}: xmllint {linted.stderr!r}")
        with open(plot, "rb") as file:
            root = read_chart(file.read(), what)
        shown = texts_of(root)
        check(any(t.endswith(second_name) and t.startswith("dashed: ") for t in shown),
              f"{what}: the second dive is not named: {shown[:3]}")
        check(any(t.startswith("solid: ") for t in shown), f"{what}: the first is not named")
        depth = curves(root, "#000000")
        check(any(c.get("stroke-dasharray") == "8 4" for c in depth)
              and any(c.get("stroke-dasharray") is None for c in depth),
              f"{what}: not one solid and one dashed")
        check(sum(t.startswith("% of brim: ") for t in shown) == 2,
              f"{what}: not a share panel for each dive")

    # Captions close together: numbered over the time axis, listed below, no text on another.
    captioned = os.path.join(work, "captioned.keys")
    with open(captioned, "w", encoding="utf-8") as log:
        log.write("divesim-key-log 1\n# title: Captioned\n# Three captions.\n#\n"
                  "page 1 space\npage 2 space\n"
                  + "".join(f"tick {t} down\n" for t in range(3, 53, 2))
                  + "# caption tick 60: One minute in \u2014 the fast bucket climbs.\n"
                  + "# caption tick 60: A second caption at the same tick.\n"
                  + "# caption tick 61: " + "w" * 40 + " and a caption long enough to be"
                  + " wrapped onto a second line under the chart, as a teacher may write.\n"
                  + "tick 900 left\n")
    for arguments, what in [(["--replay", captioned], "captioned"),
                            (["--replay", captioned, "--compare", captioned], "captioned twice")]:
        plot = os.path.join(work, "captioned.svg")
        made = run(*arguments, "--plot", plot, cwd=work)
        check(made.returncode == 0, f"{what}: status {made.returncode} {made.stderr!r}")
        with open(plot, "rb") as file:
            root = read_chart(file.read(), what)
        shown = texts_of(root)
        count = 3 if what == "captioned" else 6
        numbers = sorted("".join(t.itertext()) for t in root.iter(SVG + "text")
                         if t.get("font-weight") == "bold" and "".join(t.itertext()).isdigit())
        check(numbers == sorted([str(n) for n in range(1, count + 1)] * 2),
              f"{what}: the captions' numbers, over the axis and in the list: {numbers}")
        check(len([e for e in root.iter() if e.get("class") == "caption-line"]) == count,
              f"{what}: not a line a caption")
        check("at 1:00 (tick 60): One minute in \u2014 the fast bucket climbs." in shown,
              f"{what}: the first caption is not listed")

    # Metres and bar: the same checks, and the chart says its units.
    plot = os.path.join(work, "metric.svg")
    made = run("--replay", "stop-at-100", "--units", "metric", "--plot", plot, cwd=work)
    check(made.returncode == 0, f"metric: status {made.returncode} {made.stderr!r}")
    with open(plot, "rb") as file:
        shown = texts_of(read_chart(file.read(), "metric"))
    for expected in ("Depth (m), and the stop depth once one is needed",
                     "Tension (bar), and each bucket's brim", "stop needed: 3.048 m", "50"):
        check(expected in shown, f"metric: no {expected!r}")
    check(not any("(ft)" in t or "(atm)" in t for t in shown), "metric: feet or atmospheres")

    # Refused: one line, status 2, and nothing written.
    plot = os.path.join(work, "refused.svg")
    for arguments, start in [
            (["--replay", "stop-at-100", "--compare", "no-stop-60"],
             "divesim: --compare goes with --plot"),
            (["--replay", "stop-at-100", "--compare", "no-stop-60", "--plot", plot, "--data", "-"],
             "divesim: --compare does not go with --data"),
            (["--replay", "stop-at-100", "--compare", "no-stop-60", "--plot", plot,
              "--screenshot", "x.png"], "divesim: --compare does not go with --screenshot"),
            (["--replay", "stop-at-100", "--compare", "no-such-lesson", "--plot", plot],
             "divesim: no file 'no-such-lesson' and no lesson of that name"),
            (["--replay", "stop-at-100", "--compare", own, "--plot", own], "divesim: "),
            (["--replay", "stop-at-100", "--compare", "no-stop-60", "--plot", plot,
              "--at-tick", "1700"], "divesim: "),
            (["--replay", "stop-at-100", "--compare", "--plot", plot], "divesim: "),
    ]:
        refused = run(*arguments, cwd=work)
        check(refused.returncode == 2 and refused.stderr.decode().startswith(start)
              and one_line(refused.stderr),
              f"{arguments}: status {refused.returncode}, {refused.stderr!r}")
        check(not os.path.exists(plot) and not os.path.exists(os.path.join(work, "x.png")),
              f"{arguments}: wrote a file")
    with open(own, encoding="ascii") as log:
        check(log.read().startswith("divesim-key-log 1\n"), "the compared log was written over")

for failure in failures:
    print("FAILED:", failure)
print(f"chart: {len(failures)} failures")
sys.exit(1 if failures else 0)
