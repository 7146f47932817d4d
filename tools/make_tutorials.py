#!/usr/bin/env python3
"""Writes the tutorial pages of the mechanics' first stages into Data/Tutorial/TutorialDatas.json.

Each mechanic of the campaign plan (tools/make_stages.py --plan) that is in the
drafts gets a page on the stage that introduces it: its text row of
Table/Text.txt, and the cells of that stage's board that hold the new thing
uncovered (no touch points, so the page ends with Next), or the goals when the
new thing only drops in. Pages not made here (the boosters') are kept; run it
again after the stages are redrafted, as the cells follow the level files.

    tools/make_tutorials.py
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import make_stages  # noqa: E402

DATA = os.path.join(ROOT, "Data", "Tutorial", "TutorialDatas.json")
TEXT = os.path.join(ROOT, "Table", "Text.txt")
FIRST_ROW = 504
MAX_CELLS = 12
W = 9


def layers(level, i):
    return [p["panelType"] for p in level["panels"][i]["panelDatas"]]


def grades(level, i, kind):
    return [p["grade"] for p in level["panels"][i]["panelDatas"] if p["panelType"] == kind]


def playable(level, i):
    return "Default_Empty" not in layers(level, i)


def top_row(level):
    tops = {}
    for i in range(W * W):
        if playable(level, i):
            tops.setdefault(i % W, i // W)
    return [x + W * y for x, y in sorted(tops.items())]


def beside_holes(level):
    out = []
    for i in range(W * W):
        if not playable(level, i):
            continue
        x, y = i % W, i // W
        near = [(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))]
        if any(0 <= a < W and 0 <= b < W and not playable(level, a + W * b) for a, b in near):
            out.append(i)
    return out


def with_layer(*kinds):
    return lambda level: [i for i in range(W * W) if any(k in layers(level, i) for k in kinds)]


def with_item(*kinds):
    return lambda level: [i for i in range(W * W) if level["items"][i] in kinds]


def both(a, b):
    return lambda level: sorted(set(a(level)) | set(b(level)))


def sideways(level):
    return [i for i in range(W * W) if playable(level, i) and level["DropDirs"] and
            any(d in ("L", "R") for d in level["DropDirs"][i])]


def thick_biscuits(level):
    return [i for i in range(W * W) if any(g >= 2 for g in grades(level, i, "Biscuit"))]


GOALS = "goals"  # the page shows the goals instead of cells

# mechanic -> its text row and the cells its page uncovers
PAGES = {
    "shapes": (FIRST_ROW + 0, beside_holes),
    "special_line": (FIRST_ROW + 1, GOALS),
    "special_bomb": (FIRST_ROW + 2, GOALS),
    "ice": (FIRST_ROW + 3, with_layer("IceBlock")),
    "biscuit": (FIRST_ROW + 4, with_layer("Biscuit")),
    "jam": (FIRST_ROW + 5, with_layer("Jam")),
    "cage": (FIRST_ROW + 6, with_layer("LicoriceCage")),
    "cupcake": (FIRST_ROW + 7, with_layer("CupCake")),
    "portals": (FIRST_ROW + 8, with_layer("BluePortal", "PinkPortal")),
    "timebomb": (FIRST_ROW + 9, with_item("TimeBomb")),
    "mission_candy": (FIRST_ROW + 10, both(with_layer("MissionGoal"), with_item("MissonCandy1"))),
    "gravity": (FIRST_ROW + 11, sideways),
    "candyball": (FIRST_ROW + 12, GOALS),
    "spiral": (FIRST_ROW + 13, GOALS),
    "biscuit_thick": (FIRST_ROW + 14, thick_biscuits),
    "rockcandy": (FIRST_ROW + 15, with_layer("RockCandy")),
    "candybox": (FIRST_ROW + 16, with_layer("CandyBox")),
    "colorchanger": (FIRST_ROW + 17, with_layer("ColorChanger")),
    "generator": (FIRST_ROW + 18, with_layer("Generator_Sprial")),
    "jellybear": (FIRST_ROW + 19, both(with_layer("JellyBearStart"), with_item("JellyBear"))),
    "surpriseballoon": (FIRST_ROW + 20, top_row),
    "swirlycandy": (FIRST_ROW + 21, top_row),
    "candymon": (FIRST_ROW + 22, with_item("CandyMon")),
    "candymine": (FIRST_ROW + 23, with_item("CandyMine")),
    "belts": (FIRST_ROW + 24, with_layer("ConveyerBelt")),
    "chocolate": (FIRST_ROW + 25, with_layer("Chocolate", "Chocolate_Generator")),
    "syrup": (FIRST_ROW + 26, both(with_layer("Syrup"), with_item("JuiceBottle"))),
    "candytree": (FIRST_ROW + 27, with_layer("CandyTree_A", "CandyTree_B", "CandyTree_C", "CandyTree_D")),
    "magicpotion": (FIRST_ROW + 28, with_layer("MagicPotion")),
    "giantpastry": (FIRST_ROW + 29, with_layer("GiantPastry_A", "GiantPastry_B", "GiantPastry_C", "GiantPastry_D")),
    "artifact": (FIRST_ROW + 30, with_layer("Artifact2X2_A", "Artifact2X2_B", "Artifact2X2_C", "Artifact2X2_D")),
}


def text_rows():
    rows = {}
    with open(TEXT, encoding="utf-8-sig") as f:
        for line in f:
            parts = line.rstrip("\n").split("|")
            if parts and parts[0].isdigit():
                rows[int(parts[0])] = parts[1:]
    return rows


def page_for(stage, page, row, cells):
    p = {"m_Stage": stage, "m_Page": page, "m_TextTableIndex": row}
    if cells == GOALS:
        p["m_TalkBox_Hight"] = 0
        p["List_MaskTarget"] = [{"touch": False, "arrow": True, "type": 1, "index": 0, "bound": [260, 140]}]
        return p
    # the talk box stands clear of the cells shown: over the goals when they lie low
    low = sum(1 for i in cells if i // W >= 4) * 2 >= len(cells)
    p["m_TalkBox_Hight"] = 420 if low else -480
    p["List_MaskBoard"] = [{"coordinate": [i % W, i // W], "touch": False} for i in cells]
    return p


def main():
    with open(DATA, encoding="utf-8-sig") as f:
        data = json.load(f)
    rows = text_rows()
    kept = [p for p in data["pages"] if p.get("m_TextTableIndex", 0) < FIRST_ROW]
    targets = [t for t in data["tutorialTargets"]
               if any(p["m_Stage"] == t["Stage"] and p["m_Page"] == t["Page"] for p in kept)]
    pages = list(kept)
    problems = []
    for stage, mech, _ in make_stages.PLAN:
        if mech not in make_stages.READY or mech not in PAGES:
            continue
        row, find = PAGES[mech]
        if len(rows.get(row, [])) != 11 or not all(rows[row]):
            problems.append(f"text row {row} ({mech}) is missing or has an empty column")
            continue
        with open(os.path.join(ROOT, "Data", "LevelDatas", f"{stage}.txt"), encoding="utf-8-sig") as f:
            level = json.load(f)
        cells = find if find == GOALS else find(level)[:MAX_CELLS]
        if not cells:
            problems.append(f"stage {stage} shows no {mech}: its page is left out")
            continue
        page = 1 + max([p["m_Page"] for p in pages if p["m_Stage"] == stage], default=-1)
        pages.append(page_for(stage, page, row, cells))
        if cells == GOALS:
            targets.append({"Stage": stage, "Page": page, "Index": 0, "Obj": "uiMission"})
    pages.sort(key=lambda p: (p["m_Stage"], p["m_Page"]))
    targets.sort(key=lambda t: (t["Stage"], t["Page"], t["Index"]))
    out = ['{', f' "_about": {json.dumps(data["_about"], ensure_ascii=False)},',
           f' "itemUnlockLevels": {json.dumps(data["itemUnlockLevels"])},', ' "tutorialTargets": [']
    out.append(",\n".join("  " + json.dumps(t, ensure_ascii=False) for t in targets))
    out += [' ],', ' "pages": [']
    out.append(",\n".join("  " + json.dumps(p, ensure_ascii=False) for p in pages))
    out += [' ]', '}']
    with open(DATA + ".tmp", "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    os.replace(DATA + ".tmp", DATA)
    for p in problems:
        print(p, file=sys.stderr)
    print(f"wrote {len(pages) - len(kept)} mechanic pages into {DATA}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
