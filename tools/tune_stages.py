#!/usr/bin/env python3
"""Tunes the drafted stages' move budgets against the bot.

Drafts the stages (tools/make_stages.py), lets the bot play each one on its own
over several seeds (`pralinor --autoplay`, no difficulty assist, so this is the
first-try clear rate), and moves each stage's budget towards the clear rate the
campaign curve asks of it: a gentle stage should be cleared almost always, a
hard one about half the time. A budget stays within make_stages.MOVES_CAP: a
stage that needs more gets smaller goals, and one whose goals are as small as
they go is drafted afresh (another variant). The changes go to
tools/stage_tuning.json, which make_stages.py applies; after the last round the
stages are drafted into Data/LevelDatas with them.

    tools/tune_stages.py [--range 11-300] [--seeds 8] [--rounds 3] [--mechanics ready]
"""
import argparse
import json
import math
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

TUNING = os.path.join(HERE, "stage_tuning.json")
LINE = re.compile(r"^level (\d+): (clear|fail) .*moves (\d+)/(\d+)")


def target_rate(d):
    return 0.97 - 0.5 * d


def base_budget(n, fams, themes, mech, entry):
    """The stage's drafted budget before its moves delta."""
    rnd = make_stages.draft_random(n, entry)
    st = make_stages.Stage(n, fams.get(n, "Normal"), themes.get(n, "Default"), mech, rnd, dict(entry, moves=0))
    return st.build()["moveLimit"]


def retune(entry, limit, rate, want, used):
    """The stage's new tuning entry from one round's clear rate, or None if it stays."""
    cap = make_stages.MOVES_CAP
    e = dict(entry)
    if rate < want - 0.12:
        step = max(2, int(math.ceil(limit * min(0.35, (want - rate) * 0.6))))
        if limit + step <= cap:
            e["moves"] = e.get("moves", 0) + step
        else:  # at the cap: smaller goals, then another draft
            e["moves"] = e.get("moves", 0) + cap - limit
            goals = e.get("goals", 1.0)
            if goals > 0.35:
                e["goals"] = round(max(0.3, goals * (0.8 if rate > 0 else 0.65)), 3)
            else:
                e["variant"] = e.get("variant", 0) + 1
    elif rate >= min(1.0, want + 0.2) and want < 0.9:  # easier than the curve asks
        if e.get("goals", 1.0) < 1.0:  # shrunk too far: some of the goals back first
            e["goals"] = round(min(1.0, e["goals"] * 1.15), 3)
        else:
            e["moves"] = e.get("moves", 0) - max(1, min(3, (limit - used) // 2))
    else:
        return None
    return e


def trial_root(work):
    """A resource root that is the repository's but for its own level folder."""
    res = os.path.join(work, "res")
    shutil.rmtree(res, ignore_errors=True)
    os.makedirs(os.path.join(res, "Data", "LevelDatas"))
    for name in os.listdir(ROOT):
        if name not in ("Data", "build") and not name.startswith("."):
            os.symlink(os.path.join(ROOT, name), os.path.join(res, name))
    for name in os.listdir(os.path.join(ROOT, "Data")):
        if name != "LevelDatas":
            os.symlink(os.path.join(ROOT, "Data", name), os.path.join(res, "Data", name))
    levels = os.path.join(ROOT, "Data", "LevelDatas")
    for name in os.listdir(levels):
        src = os.path.join(levels, name)
        if os.path.isdir(src):
            os.symlink(src, os.path.join(res, "Data", "LevelDatas", name))
        elif not re.match(r"^\d+\.txt$", name):
            shutil.copy(src, os.path.join(res, "Data", "LevelDatas", name))
    return res


def play(binary, res, work, rng, seed):
    data = os.path.join(work, f"data{seed}")
    shutil.rmtree(data, ignore_errors=True)
    out = subprocess.run([binary, "--autoplay", rng, "--seed", str(seed), "--res", res, "--data-dir", data],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=3600).stdout
    results = {}
    for line in out.splitlines():
        m = LINE.match(line)
        if m:
            results[int(m.group(1))] = (m.group(2) == "clear", int(m.group(3)), int(m.group(4)))
    return results


def save(tune, fams, themes, mech):
    """Writes the tuning, each moves delta held to what keeps the budget within the cap."""
    out = {}
    for n, e in sorted(tune.items()):
        e = dict(e)
        if e.get("moves", 0) > 0:
            e["moves"] = min(e["moves"], make_stages.MOVES_CAP - base_budget(n, fams, themes, mech, e))
        e = {k: v for k, v in e.items() if v != {"moves": 0, "goals": 1.0, "variant": 0}[k]}
        if e:
            out[str(n)] = e["moves"] if list(e) == ["moves"] else e
        tune[n] = e
    with open(TUNING + ".tmp", "w") as f:
        json.dump(out, f, indent=0)
        f.write("\n")
    os.replace(TUNING + ".tmp", TUNING)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--range", default="11-300")
    ap.add_argument("--seeds", type=int, default=8)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--mechanics", default="ready")
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "test", "app", "pralinor"))
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "tune"))
    args = ap.parse_args()
    first, last = make_stages.parse_range(args.range)
    os.makedirs(args.work, exist_ok=True)
    res = trial_root(args.work)
    tune = make_stages.load_tuning(TUNING)
    themes, fams = make_stages.special_themes(), make_stages.world_families()
    mech = make_stages.parse_mechanics(args.mechanics)
    save(tune, fams, themes, mech)
    draft = [sys.executable, os.path.join(HERE, "make_stages.py"), "--range", args.range, "--mechanics", args.mechanics]
    for rnd in range(args.rounds):
        subprocess.run(draft + ["--out", os.path.join(res, "Data", "LevelDatas"), "--tune", TUNING], check=True,
                       stdout=subprocess.DEVNULL)
        with ThreadPoolExecutor(args.jobs) as pool:
            runs = list(pool.map(lambda s: play(args.bin, res, args.work, args.range, s), range(1, args.seeds + 1)))
        changed, never = 0, []
        for n in range(first, last + 1):
            got = [r[n] for r in runs if n in r]
            if not got:
                continue
            rate = sum(c for c, _, _ in got) / len(got)
            if rate == 0:
                never.append(n)
            want = target_rate(make_stages.difficulty(n, themes.get(n, "Default")))
            e = retune(tune.get(n, {}), got[0][2], rate, want, max(m for _, m, _ in got))
            if e is not None:
                tune[n] = e
                changed += 1
        total = sum(sum(c for c, _, _ in r.values()) for r in runs)
        plays = sum(len(r) for r in runs)
        print(f"round {rnd + 1}: first-try clear rate {total / max(1, plays):.2f}, {changed} stages retuned, "
              f"never cleared: {' '.join(map(str, never)) or 'none'}", flush=True)
        save(tune, fams, themes, mech)
        if not changed:
            break
    subprocess.run(draft + ["--tune", TUNING], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
