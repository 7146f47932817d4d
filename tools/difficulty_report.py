#!/usr/bin/env python3
"""Writes docs/difficulty.md and docs/difficulty.svg: how hard each stage is.

The bot plays the campaign (`pralinor --campaign RANGE`) through the whole game
over several seeds, each seed on a fresh data folder, so a failed stage is
retried with the difficulty assist as a player would meet it. Per stage it
reports the clear rate (clears per attempt), the first-try clear rate, the
attempts, the moves used of the budget and the stars.

    tools/difficulty_report.py [--range 1-300] [--seeds 10] [--jobs 4]
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import make_stages  # noqa: E402

CLEAR = re.compile(r"^stage (\d+): clear after (\d+) attempts?, score (\d+), stars (\d), moves (\d+)/(\d+), "
                   r"(?:boosters \d+, )?frames (\d+)")
STUCK = re.compile(r"^stage (\d+): not cleared in (\d+) attempts")
WATCHDOG = re.compile(r"WATCHDOG")


def run_seed(binary, rng, seed, work, res):
    data = os.path.join(work, f"seed{seed}")
    shutil.rmtree(data, ignore_errors=True)
    cmd = [binary, "--campaign", rng, "--seed", str(seed), "--data-dir", data]
    if res:
        cmd += ["--res", res]
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=7200).stdout
    stages, stuck, watchdogs = {}, None, 0
    for line in out.splitlines():
        m = CLEAR.match(line)
        if m:
            n, att, score, stars, used, limit, frames = map(int, m.groups())
            stages[n] = {"attempts": att, "stars": stars, "used": used, "limit": limit}
        m = STUCK.match(line)
        if m:
            stuck = (int(m.group(1)), int(m.group(2)))
        if WATCHDOG.search(line):
            watchdogs += 1
    return {"seed": seed, "stages": stages, "stuck": stuck, "watchdogs": watchdogs}


def summarise(runs, first, last):
    rows = []
    for n in range(first, last + 1):
        played = [r["stages"][n] for r in runs if n in r["stages"]]
        stuck = [r["stuck"][1] for r in runs if r["stuck"] and r["stuck"][0] == n]
        attempts = sum(p["attempts"] for p in played) + sum(stuck)
        if not played and not stuck:
            rows.append({"stage": n, "seeds": 0})
            continue
        k = len(played)
        rows.append({
            "stage": n, "seeds": k + len(stuck), "cleared": k,
            "rate": k / attempts if attempts else 0.0,
            "first": sum(p["attempts"] == 1 for p in played) / (k + len(stuck)),
            "attempts": attempts / (k + len(stuck)),
            "used": sum(p["used"] for p in played) / k if k else 0.0,
            "limit": played[0]["limit"] if k else 0,
            "stars": sum(p["stars"] for p in played) / k if k else 0.0,
        })
    return rows


def svg(rows, themes, intros):
    """Difficulty (1 - clear rate) per stage as bars, its running mean as a line."""
    w, h, left, top, bottom = 1200, 360, 50, 20, 40
    n = len(rows)
    bw = (w - left - 10) / max(1, n)
    ph = h - top - bottom

    def y(v):
        return top + ph * (1 - v)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
           'font-family="sans-serif" font-size="11">',
           f'<rect width="{w}" height="{h}" fill="#fffdf8"/>']
    for v in (0, 0.25, 0.5, 0.75, 1):
        out.append(f'<line x1="{left}" x2="{w - 10}" y1="{y(v):.1f}" y2="{y(v):.1f}" stroke="#e6dccf"/>')
        out.append(f'<text x="{left - 6}" y="{y(v) + 4:.1f}" text-anchor="end" fill="#6b5b4b">{v:.2f}</text>')
    diffs = []
    for i, r in enumerate(rows):
        x = left + i * bw
        if not r["seeds"]:
            continue
        d = 1 - r["rate"]
        diffs.append((i, d))
        theme = themes.get(r["stage"], "Default")
        colour = {"Hell": "#d9534f", "Gold": "#e0a800"}.get(theme, "#8a7bd1")
        if r["cleared"] < r["seeds"]:
            colour = "#222"
        out.append(f'<rect x="{x:.2f}" y="{y(d):.2f}" width="{max(0.5, bw - 0.6):.2f}" height="{ph * d:.2f}" '
                   f'fill="{colour}"><title>stage {r["stage"]}: clear rate {r["rate"]:.2f}</title></rect>')
        if r["stage"] in intros:
            out.append(f'<circle cx="{x + bw / 2:.2f}" cy="{top + ph + 8}" r="2.5" fill="#3c8d5a"/>')
    # running mean over nine stages
    pts = []
    for k, (i, _) in enumerate(diffs):
        win = [d for _, d in diffs[max(0, k - 4):k + 5]]
        pts.append(f"{left + i * bw + bw / 2:.1f},{y(sum(win) / len(win)):.1f}")
    if pts:
        out.append(f'<polyline points="{" ".join(pts)}" fill="none" stroke="#2b6cb0" stroke-width="2"/>')
    for i, r in enumerate(rows):
        if r["stage"] % 25 == 0 or r["stage"] == rows[0]["stage"]:
            x = left + i * bw + bw / 2
            out.append(f'<text x="{x:.1f}" y="{h - 12}" text-anchor="middle" fill="#6b5b4b">{r["stage"]}</text>')
    out.append(f'<text x="{left}" y="{top - 6}" fill="#3b2f24">1 − clear rate per attempt (bars: ordinary, '
               '<tspan fill="#d9534f">Hell</tspan>, <tspan fill="#e0a800">Gold</tspan>; black: not cleared '
               'on every seed); blue: mean of nine; green dots: a mechanic\'s first stage</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def markdown(rows, runs, args, themes, intros, seconds):
    played = [r for r in rows if r["seeds"]]
    never = [r["stage"] for r in played if r["cleared"] == 0]
    stuck = [(r["seed"], r["stuck"]) for r in runs if r["stuck"]]
    lines = [
        "# Difficulty of the stages",
        "",
        f"Made by `tools/difficulty_report.py --range {args.range} --seeds {args.seeds}`: the bot plays the "
        "campaign through the whole game (world map, goal popup, level, result) on a fresh data folder per "
        "seed, so a failed stage is retried with the difficulty assist as a player meets it. Clear rate is "
        "clears per attempt; first try is the share of seeds that cleared at the first attempt; moves are "
        "those used by the clearing play, of the budget.",
        "",
        "![difficulty per stage](difficulty.svg)",
        "",
        f"- seeds: {args.seeds}; stages played: {len(played)}; wall time {seconds:.0f} s",
        f"- mean clear rate {sum(r['rate'] for r in played) / max(1, len(played)):.2f}, "
        f"mean first-try rate {sum(r['first'] for r in played) / max(1, len(played)):.2f}",
        f"- stages the bot never cleared: {', '.join(map(str, never)) or 'none'}",
        f"- campaign stops (stage not cleared within its attempts): "
        f"{', '.join(f'seed {s} at stage {st[0]}' for s, st in stuck) or 'none'}",
        f"- watchdog stops: {sum(r['watchdogs'] for r in runs)}",
        "",
        "| stage | theme | introduces | clear rate | first try | attempts | moves used / budget | stars |",
        "|---:|---|---|---:|---:|---:|---:|---:|",
    ]
    for r in rows:
        if not r["seeds"]:
            lines.append(f"| {r['stage']} | | | not reached | | | | |")
            continue
        lines.append(f"| {r['stage']} | {themes.get(r['stage'], '')} | {intros.get(r['stage'], '')} | "
                     f"{r['rate']:.2f} | {r['first']:.2f} | {r['attempts']:.1f} | "
                     f"{r['used']:.1f} / {r['limit']} | {r['stars']:.1f} |")
    lines += ["", "## Campaign plan", "",
              "The stage that introduces each mechanic (its tutorial stage), from `tools/make_stages.py --plan`. "
              "Mechanics marked *later* are not in the shipped drafts yet; `tools/make_stages.py --mechanics all` "
              "(or a list) drafts them in, and `tools/tune_stages.py` re-tunes the budgets.", "",
              "| stage | mechanic | what the player meets | in the drafts |", "|---:|---|---|---|"]
    for st, m, what in make_stages.PLAN:
        lines.append(f"| {st} | {m} | {what} | {'yes' if m in make_stages.READY else 'later'} |")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--range", default="1-300")
    ap.add_argument("--seeds", type=int, default=10)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "test", "app", "pralinor"))
    ap.add_argument("--res", help="resource root (default: the one built in)")
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "difficulty"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs"))
    ap.add_argument("--json", help="also write the per-stage figures here")
    args = ap.parse_args()
    import time
    t0 = time.time()
    first, last = make_stages.parse_range(args.range)
    os.makedirs(args.work, exist_ok=True)
    with ThreadPoolExecutor(args.jobs) as pool:
        runs = list(pool.map(lambda s: run_seed(args.bin, args.range, s, args.work, args.res),
                             range(1, args.seeds + 1)))
    rows = summarise(runs, first, last)
    themes = make_stages.special_themes()
    intros = {}
    for s, m, _ in make_stages.PLAN:
        if m in make_stages.READY and first <= s <= last:
            intros[s] = (intros[s] + ", " if s in intros else "") + m
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "difficulty.svg"), "w") as f:
        f.write(svg(rows, themes, intros))
    with open(os.path.join(args.out, "difficulty.md"), "w") as f:
        f.write(markdown(rows, runs, args, themes, intros, time.time() - t0))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(rows, f)
    bad = [r["stage"] for r in rows if r["seeds"] and r["cleared"] == 0]
    print(f"wrote {args.out}/difficulty.md; never cleared: {bad or 'none'}; "
          f"watchdog stops: {sum(r['watchdogs'] for r in runs)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
