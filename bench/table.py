#!/usr/bin/env python3
"""Writes the table at the top of bench/README.md from one run of the benchmarks.

Usage: table.py RESULTS_DIR README [COMMIT]

RESULTS_DIR holds one Google Benchmark JSON file per program (<program>.json, as
`--benchmark_out` writes it). Each row of the table is ours beside its comparator in
that run: the median of the row's repetitions with the least and the most, the ratio
of the medians, the aim and whether the run met it. The table replaces the lines
between the two marker lines of the README; everything else stays as it is. A row
whose benchmarks did not run (a filtered run, a size left out) says so.
"""

import datetime
import json
import os
import re
import statistics
import sys

BEGIN = "<!-- table: written by scripts/bench.sh from its run; do not edit -->"
END = "<!-- end of table -->"

# The rows: (label, kind, arguments). Benchmarks are named "program:name/args".
#   ratio:  ours, comparator label, comparator, the ratio's upper bound, the aim's text
#   time:   ours, comparator label, comparator, the time's upper bound in seconds, text
#   growth: [(what, big, small, big's count, small's count, big's base, small's base)],
#           the bound of (big / count) / (small / count), text; a base, when given,
#           divides its benchmark first (a tick against its plain loop)
#   pairs:  [(ours, comparator)], comparator label, the bound of each ratio, text
TD = "text_document_bench:"
PK = "pack_bench:"
GM = "game_bench:"
CB = "combat_bench:"
PF = "path_file_bench:"
PS = "path_search_bench:"
LB = "lists_bench:"
ROWS = [
    ("text load, 1,000 blocks", "ratio",
     (TD + "BM_TextLoad/1000", "nlohmann/json", TD + "BM_NlohmannParse/1000", 1.0,
      "faster than nlohmann/json")),
    ("text load, 10,000 blocks", "ratio",
     (TD + "BM_TextLoad/10000", "nlohmann/json", TD + "BM_NlohmannParse/10000", 1.0,
      "faster than nlohmann/json")),
    ("text load, 100,000 blocks", "ratio",
     (TD + "BM_TextLoad/100000", "nlohmann/json", TD + "BM_NlohmannParse/100000", 1.0,
      "faster than nlohmann/json")),
    ("text load, 100,000 blocks", "ratio",
     (TD + "BM_TextLoad/100000", "RapidJSON", TD + "BM_RapidJsonParse/100000", 3.0,
      "within 3× RapidJSON")),
    ("binary load, 100,000 blocks", "ratio",
     (TD + "BM_BinaryLoad/100000", "RapidJSON", TD + "BM_RapidJsonParse/100000", 1.0,
      "faster than RapidJSON")),
    ("loads' time per block, 100,000 against 1,000", "growth",
     ([("text", TD + "BM_TextLoad/100000", TD + "BM_TextLoad/1000", 100000, 1000, None, None),
       ("binary", TD + "BM_BinaryLoad/100000", TD + "BM_BinaryLoad/1000", 100000, 1000, None,
        None)], 1.5, "within 1.5×")),
    ("pack 50,000 records", "time",
     (PK + "BM_Pack/50000", "RapidJSON on them", PK + "BM_RapidJsonParseWalk/50000", 5.0,
      "under 5 s")),
    ("load the base files of 50,000 records", "time",
     (PK + "BM_LoadBaseFiles/50000", "RapidJSON on them", PK + "BM_RapidJsonParseWalk/50000",
      1.0, "under 1 s")),
    ("game start, 50,000 records (wall)", "time",
     (GM + "BM_GameStart/50000", "reading the base files' bytes",
      GM + "BM_ReadBaseFileBytes/50000", 0.5, "under 0.5 s")),
    ("game start, 50,000 records (wall)", "ratio",
     (GM + "BM_GameStart/50000", "reading the base files' bytes",
      GM + "BM_ReadBaseFileBytes/50000", 10.0, "within 10× reading the bytes")),
    ("save a slot, 50,000 records", "time",
     (GM + "BM_SaveSlot/50000", "reading the base files' bytes",
      GM + "BM_ReadBaseFileBytes/50000", 0.1, "under 100 ms")),
    ("load a slot, 50,000 records", "time",
     (GM + "BM_LoadSlot/50000", "reading the base files' bytes",
      GM + "BM_ReadBaseFileBytes/50000", 0.2, "under 200 ms")),
    ("one frame, 50,000 records", "time",
     (GM + "BM_GameFrame/50000", "", None, None, "")),
    ("tick, 1,000 idle", "time",
     (CB + "TickIdle/1000", "`Touch`", CB + "Touch/1000", 0.005, "under 5 ms")),
    ("tick, 1,000 idle, no sight rays", "time",
     (CB + "TickIdleNoRays/1000", "`Touch`", CB + "Touch/1000", 0.005, "under 5 ms")),
    ("tick, 1,000 in combat", "time",
     (CB + "TickCombat/1000", "`TouchCombat`", CB + "TouchCombat/1000", 0.005, "under 5 ms")),
    ("tick, 1,000 in combat, no sight rays", "time",
     (CB + "TickCombatNoRays/1000", "`TouchCombat`", CB + "TouchCombat/1000", 0.005,
      "under 5 ms")),
    ("tick per character, 5,000 against 1,000 (each against its plain loop)", "growth",
     ([(kind, CB + tick + "/5000", CB + tick + "/1000", 1, 1, CB + touch + "/5000",
        CB + touch + "/1000")
       for kind, tick, touch in (("idle", "TickIdle", "Touch"),
                                 ("idle, no rays", "TickIdleNoRays", "Touch"),
                                 ("combat", "TickCombat", "TouchCombat"),
                                 ("combat, no rays", "TickCombatNoRays", "TouchCombat"))],
      1.3, "within 1.3×")),
    ("path grid load, 100,000 cells", "ratio",
     (PF + "BM_GridLoad/100000", "RapidJSON on the grid", PF + "BM_RapidJsonParse/100000", 1.0,
      "faster than RapidJSON")),
    ("path grid load's time per cell, 100,000 against 1,000", "growth",
     ([("", PF + "BM_GridLoad/100000", PF + "BM_GridLoad/1000", 100000, 1000, None, None)],
      1.5, "within 1.5×")),
    ("route search, 512 × 512, four pairs", "pairs",
     ([(PS + "BM_Ours/%d" % i, PS + "BM_Textbook/%d" % i) for i in range(4)], "textbook A*",
      1.0, "no slower than the textbook A*")),
    ("a model's unique name, free one and make one, 40,000 against 1,000", "growth",
     ([("", LB + "UniqueNameChurn/40000", LB + "UniqueNameChurn/1000", 1, 1, None, None)],
      1.5, "within 1.5×")),
]


def load_results(folder):
    """{program:name/args: [seconds of each repetition]}; wall time where the run asked
    for it, processor time otherwise."""
    times = {}
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".json"):
            continue
        program = file[:-len(".json")]
        with open(os.path.join(folder, file), encoding="utf-8") as stream:
            data = json.load(stream)
        for run in data.get("benchmarks", []):
            if run.get("run_type") != "iteration" or run.get("error_occurred"):
                continue
            name = run.get("run_name", run["name"])
            real = "/real_time" in name
            name = re.sub(r"/(repeats|min_warmup_time|min_time|iterations):[^/]*", "", name)
            name = name.replace("/real_time", "")
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
            seconds = (run["real_time"] if real else run["cpu_time"]) * scale
            times.setdefault(program + ":" + name, []).append(seconds)
    return times


def show_time(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6), ("ns", 1e-9)):
        if seconds >= scale or unit == "ns":
            value = seconds / scale
            text = "%.3g" % value
            if "e" in text:
                text = "%.0f" % value
            return "%s %s" % (text, unit)
    return "%g s" % seconds


def show_ratio(ratio):
    if ratio is None:
        return ""
    return "{:,.0f}".format(ratio) if ratio >= 100 else "%.3g" % ratio


def spread(runs):
    """The median of the runs, with the least and the most when there were several."""
    median = statistics.median(runs)
    if len(runs) < 2:
        return show_time(median)
    return "%s (%s to %s)" % (show_time(median), show_time(min(runs)), show_time(max(runs)))


def row(label, kind, args, times):
    """One table line: label, ours, comparator, ratio, aim, met."""
    def median(key):
        return statistics.median(times[key]) if key in times else None

    if kind in ("ratio", "time"):
        ours, comparator_label, comparator, bound, aim = args
        if ours not in times or (comparator and comparator not in times):
            return [label, "not run", comparator_label, "", aim, ""]
        ratio = median(ours) / median(comparator) if comparator else None
        shown = "%s %s" % (comparator_label, show_time(median(comparator))) if comparator else ""
        met = ""
        if bound is not None:
            value = ratio if kind == "ratio" else median(ours)
            met = "yes" if value <= bound else "no"
        return [label, spread(times[ours]), shown, show_ratio(ratio), aim, met]
    if kind == "growth":
        parts, bound, aim = args
        shown = []
        values = []
        for what, big, small, big_count, small_count, big_base, small_base in parts:
            keys = [k for k in (big, small, big_base, small_base) if k]
            if any(k not in times for k in keys):
                shown.append(("%s " % what if what else "") + "not run")
                continue
            big_time = median(big) / big_count / (median(big_base) if big_base else 1)
            small_time = median(small) / small_count / (median(small_base) if small_base else 1)
            value = big_time / small_time
            values.append(value)
            shown.append(("%s " % what if what else "") + "%.2f×" % value)
        met = ("yes" if all(v <= bound for v in values) else "no") if values else ""
        return [label, ", ".join(shown), "", "", aim, met]
    if kind == "pairs":
        pairs, comparator_label, bound, aim = args
        ran = [(o, c) for o, c in pairs if o in times and c in times]
        if not ran:
            return [label, "not run", comparator_label, "", aim, ""]
        ours = [median(o) for o, _ in ran]
        theirs = [median(c) for _, c in ran]
        ratios = [o / c for o, c in zip(ours, theirs)]
        return [label, "%s to %s" % (show_time(min(ours)), show_time(max(ours))),
                "%s %s to %s" % (comparator_label, show_time(min(theirs)), show_time(max(theirs))),
                "%s to %s" % (show_ratio(min(ratios)), show_ratio(max(ratios))), aim,
                "yes" if all(r <= bound for r in ratios) else "no"]
    raise ValueError(kind)


def table(times, commit):
    repetitions = min((len(r) for r in times.values()), default=0)
    lines = [BEGIN, "",
             "Written by `bash scripts/bench.sh` on %s%s, release build: each row's median of "
             "%s repetitions (the least to the most in brackets), processor time per operation "
             "except the rows marked wall; the ratio is of the medians."
             % (datetime.date.today().isoformat(), " at " + commit if commit else "",
                "at least %d" % repetitions if repetitions > 1 else "its"),
             "",
             "| benchmark | ours | comparator | ratio | aim | met |",
             "|---|---:|---|---:|---|---|"]
    for label, kind, args in ROWS:
        lines.append("| " + " | ".join(row(label, kind, args, times)) + " |")
    lines += ["", END]
    return lines


def main(argv):
    if len(argv) < 3 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) > 1 and argv[1] in ("-h", "--help") else 2
    times = load_results(argv[1])
    if not times:
        print("table.py: no benchmark results in %s" % argv[1], file=sys.stderr)
        return 1
    with open(argv[2], encoding="utf-8") as stream:
        text = stream.read().split("\n")
    if BEGIN not in text or END not in text:
        print("table.py: %s has no table markers" % argv[2], file=sys.stderr)
        return 1
    start, end = text.index(BEGIN), text.index(END)
    written = text[:start] + table(times, argv[3] if len(argv) > 3 else "") + text[end + 1:]
    temporary = argv[2] + ".tmp"
    with open(temporary, "w", encoding="utf-8") as stream:
        stream.write("\n".join(written))
        stream.flush()
        os.fsync(stream.fileno())
    os.replace(temporary, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
