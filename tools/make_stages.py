#!/usr/bin/env python3
"""Drafts campaign stages into Data/LevelDatas/N.txt from a campaign plan.

Each stage takes its goal family from the world data (the family the map shows),
its theme from the special-level table, a board shape, the mechanics introduced
so far and a difficulty from the campaign curve: rising over the campaign, a
hard stage closing each run of five, an easier one after it, special stages
(Hell hard, Gold gentle) where the table puts them. Mechanics listed as not
ready are left out of the drafts (a family that needs one falls back to the
plain colour goals) until `--mechanics all` or a list turns them on.

    tools/make_stages.py                       # stages 11-300, ready mechanics
    tools/make_stages.py --range 40-60 --mechanics all --out /tmp/levels
    tools/make_stages.py --plan                # print the campaign plan
"""
import argparse
import copy
import json
import math
import os
import random
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
W = H = 9
# the move budgets' band: a stage that needs more gets smaller goals instead
MOVES_MIN, MOVES_CAP = 10, 55
COLOURS = ["Red", "Yellow", "Green", "Blue", "Purple", "Orange"]

# Stage -> mechanic it introduces (its tutorial stage). The families' first
# stages follow the world data; the rest are spread between them.
PLAN = [
    (1, "colour", "collect pieces of a colour"),
    (3, "shapes", "boards with holes"),
    (11, "special_line", "make and fire line pieces (Special goals)"),
    (12, "special_bomb", "make and fire wrapped bombs"),
    (13, "ice", "ice blocks over pieces"),
    (14, "biscuit", "biscuits under pieces (Biscuit goals)"),
    (15, "special_rainbow", "rainbow pieces; special stage"),
    (16, "jam", "spread jam over the board (Jam goals)"),
    (18, "cage", "licorice cages lock pieces"),
    (20, "cupcake", "cupcakes block cells"),
    (21, "special_xbreaker", "X breakers and butterflies"),
    (23, "portals", "portals carry pieces"),
    (24, "timebomb", "time bombs count down"),
    (26, "mission_candy", "bring candies down to the goal (MissionCandy goals)"),
    (28, "gravity", "gravity other than down"),
    (29, "candyball", "candy balls drop in"),
    (31, "belts", "conveyor belts move pieces"),
    (33, "spiral", "spirals drop in"),
    (35, "biscuit_thick", "two-layer biscuits"),
    (37, "rockcandy", "rock candy takes hits of its colour"),
    (41, "chocolate", "chocolate spreads, and grows from generators (Chocolate goals)"),
    (43, "candybox", "candy boxes"),
    (47, "syrup", "syrup, worn away by juice bottles"),
    (49, "colorchanger", "colour changers"),
    (51, "generator", "generators drop special pieces"),
    (53, "candytree", "candy trees throw special pieces"),
    (56, "jellybear", "jelly bears to free (JellyBear goals)"),
    (58, "surpriseballoon", "surprise balloons"),
    (62, "magicpotion", "magic potions"),
    (64, "swirlycandy", "swirly candies"),
    (67, "giantpastry", "giant pastries"),
    (72, "candymon", "candy mon eats pieces"),
    (74, "candymine", "candy mines"),
    (76, "artifact", "dig out artifacts (Artifact goals)"),
]

# Mechanics that play correctly today; the rest are drafted only when asked.
READY = {"colour", "shapes", "ice", "cage", "cupcake", "biscuit", "biscuit_thick", "jam", "special_line",
         "special_bomb", "mission_candy", "portals", "gravity", "candyball", "spiral", "rockcandy", "candybox",
         "generator", "surpriseballoon", "timebomb", "colorchanger", "jellybear", "swirlycandy", "candymon",
         "candymine", "chocolate", "belts", "syrup", "magicpotion", "candytree", "giantpastry", "artifact"}
ALL = {m for _, m, _ in PLAN}

FAMILY_NEEDS = {"Special": "special_line", "Biscuit": "biscuit", "Jam": "jam", "MissionCandy": "mission_candy",
                "Chocolate": "chocolate", "JellyBear": "jellybear", "Artifact": "artifact", "Normal": "colour"}
# obstacles a Normal stage may set as its goal, with the goal kind they count
# obstacle layers: layer kind, most hits, holds no piece, rows, moves per hit
OBSTACLE_LAYERS = {"ice": ("IceBlock", 3, False, range(2, 9), 0.9), "cage": ("LicoriceCage", 1, False, range(2, 9), 1.8),
                   "cupcake": ("CupCake", 3, True, range(3, 9), 2.3), "rockcandy": ("RockCandy", 1, True, range(3, 9), 2.7),
                   "candybox": ("CandyBox", 3, True, range(3, 9), 1.2), "syrup": ("Syrup", 2, False, range(4, 9), 1.5)}
GOAL_OBSTACLES = {"ice": "IceBlock", "cage": "LicoriceCage", "cupcake": "CupCake", "rockcandy": "RockCandy",
                  "candybox": "CandyBox", "syrup": "Syrup", "timebomb": "TimeBomb", "candyball": "CandyBall",
                  "spiral": "Spiral"}


# ---------------------------------------------------------------- boards

def mirror(rows):
    """Rows given for the left five columns, mirrored into nine."""
    return [r + r[-2::-1] for r in rows]


SHAPES = {
    "full": ["#########"] * 9,
    "corners": mirror([".####", "#####", "#####", "#####", "#####", "#####", "#####", "#####", ".####"]),
    "diamond": mirror(["...##", "..###", ".####", "#####", "#####", "#####", ".####", "..###", "...##"]),
    "octagon": mirror(["..###", ".####", "#####", "#####", "#####", "#####", "#####", ".####", "..###"]),
    "hourglass": mirror(["#####", "#####", ".####", "..###", "..###", "..###", ".####", "#####", "#####"]),
    "pillar": mirror(["#####", "#####", "#####", "####.", "####.", "####.", "#####", "#####", "#####"]),
    "cross": mirror(["..###", "..###", "..###", "#####", "#####", "#####", "..###", "..###", "..###"]),
    "frame": mirror(["#####", "#####", "##...", "##..#", "##..#", "##..#", "##...", "#####", "#####"]),
    "twin": mirror(["####.", "####.", "####.", "#####", "#####", "#####", "####.", "####.", "####."]),
    "heart": mirror([".##.#", "#####", "#####", "#####", "#####", ".####", "..###", "...##", "....#"]),
    "arch": mirror(["#####", "#####", "#####", "#####", "###..", "##...", "##...", "##...", "##..."]),
    "steps": mirror(["#####", "#####", "#####", ".####", ".####", "..###", "..###", "#####", "#####"]),
    "ring": mirror([".####", "#####", "##..#", "##..#", "##..#", "##..#", "##..#", "#####", ".####"]),
    "narrow": mirror(["..###", "..###", "..###", "..###", "..###", "..###", "..###", "..###", "..###"]),
    "wide": mirror([".....", "#####", "#####", "#####", "#####", "#####", "#####", "#####", "....."]),
    "funnel": mirror(["#####", "#####", ".####", ".####", "..###", "..###", "..###", "..###", "..###"]),
    "checker": mirror(["#####", "#####", "#.#.#", "#####", "#####", "#####", "#.#.#", "#####", "#####"]),
    "tee": mirror(["#####", "#####", "#####", "..###", "..###", "..###", "..###", "..###", "..###"]),
}


def cells_of(shape):
    return [[SHAPES[shape][y][x] == "#" for x in range(W)] for y in range(H)]


def playable(grid):
    return [(x, y) for y in range(H) for x in range(W) if grid[y][x]]


# ---------------------------------------------------------------- difficulty

def difficulty(stage, theme):
    """0 (gentle) to 1 (hard): a slow rise, a hard stage closing each five with
    an easier one after it, special stages set by their theme."""
    base = 0.18 + 0.5 * (1 - math.exp(-(stage - 10) / 120.0))
    pos = stage % 5
    wave = {1: -0.12, 2: -0.04, 3: 0.02, 4: 0.06, 0: 0.14}[pos]
    if stage % 10 == 1:
        wave -= 0.06  # the dip after a tenth stage
    d = base + wave
    if theme == "Hell":
        d = max(d, base + 0.16)
    elif theme == "Gold":
        d = min(d, base - 0.04)
    return max(0.05, min(0.95, d))


def bomb_count(moves, d):
    """A time bomb's first count: well inside the budget, so a bomb left alone
    goes off before the moves run out, tighter on harder stages."""
    return max(6, min(moves - 4, int(round(moves * (0.75 - 0.2 * d)))))


# ---------------------------------------------------------------- level records

def base_level():
    with open(os.path.join(ROOT, "Data", "LevelDatas", "1.txt"), encoding="utf-8-sig") as f:
        d = json.load(f)
    d["missionDatas"] = []
    d["focus"] = []
    for k in ("isNormalMission", "isSpecialMission", "isBiscuitMission", "isMissionCandy", "isJellyBearMission",
              "isChocolateMission", "isJamMission"):
        d[k] = False
    return d


def layer(kind, grade=-1, value=0, text=None):
    return {"panelType": kind, "grade": grade, "addValue": value, "addStrValue": text}


class Stage:
    def __init__(self, number, family, theme, mechanics, rnd, tune=None):
        tune = tune or {}
        self.n = number
        self.extra_moves = tune.get("moves", 0)
        self.scale = tune.get("goals", 1.0)  # goal sizes, shrunk by the tuner when the budget is at its cap
        self.family = family
        self.theme = theme
        self.mech = mechanics
        self.rnd = rnd
        self.d = difficulty(number, theme)
        self.level = base_level()
        self.trial = None  # a mechanic tried alone on colour goals

    def intro(self, name):
        return any(s == self.n and m == name for s, m, _ in PLAN)

    def known(self, name):
        return name in self.mech and any(m == name and s <= self.n for s, m, _ in PLAN)

    def build(self):
        rnd, d = self.rnd, self.d
        L = self.level
        # shapes: plain boards while a mechanic is new, more varied later
        names = sorted(SHAPES)
        if any(self.intro(m) for _, m, _ in PLAN if m != "shapes"):
            shape = rnd.choice(["full", "corners", "octagon"])
        elif self.family == "Jam":  # jam spreads by matches: no narrow corridors
            shape = rnd.choice(["full", "corners", "octagon", "diamond", "heart", "steps", "arch", "wide"])
        else:
            shape = rnd.choice(names)
        self.shape = shape
        grid = cells_of(shape)
        self.grid = grid
        for i in range(W * H):
            x, y = i % W, i // W
            L["panels"][i] = {"panelDatas": [layer("Default_Full" if grid[y][x] else "Default_Empty")]}
            L["items"][i] = "Normal"
            L["colors"][i] = "Rnd"
        ncol = 4 if self.n < 15 else (5 if d < 0.45 or self.n < 40 else 6)
        if self.theme == "Gold" or self.family in ("Jam", "Chocolate"):
            ncol = min(ncol, 5)  # spreading goals need the matches that six colours take away
        cols = COLOURS[:]
        rnd.shuffle(cols)
        used = sorted(cols[:ncol], key=COLOURS.index)
        L["appearColor"] = [c in used for c in COLOURS]
        self.colours = used
        self.cells = playable(grid)

        fam = self.family
        if self.trial:
            fam = "Normal" if self.trial in self.FEATURES else {v: k for k, v in FAMILY_NEEDS.items()}.get(self.trial, "Normal")
        if FAMILY_NEEDS.get(fam) not in self.mech:
            fam = "Normal"
        self.moves_needed = 0.0
        getattr(self, "goal_" + fam.lower())()
        L["missionType"] = fam
        self.obstacles(fam)
        self.features()
        self.finish()
        return L

    # ----- goals: each adds goals and the moves a steady player needs for them

    def sized(self, count, least=1):
        return max(least, int(round(count * self.scale)))

    def add_goal(self, fam, kind, count):
        self.level["missionDatas"].append({"type": fam, "kind": kind, "count": int(count)})
        key = {"Normal": "isNormalMission", "Special": "isSpecialMission", "Biscuit": "isBiscuitMission",
               "MissionCandy": "isMissionCandy", "JellyBear": "isJellyBearMission",
               "Chocolate": "isChocolateMission", "Jam": "isJamMission"}.get(fam)
        if key:
            self.level[key] = True

    def colour_goals(self, k, scale=1.0):
        rnd = self.rnd
        per_move = 7.0 / len(self.colours) * len(self.cells) / 81.0
        picks = rnd.sample(self.colours, k)
        for c in picks:
            count = int(round((12 + 18 * self.d + self.n / 25) * scale * self.scale / 5.0)) * 5
            count = max(10 if self.scale >= 1 else 5, count)
            self.add_goal("Normal", c, count)
            self.moves_needed += count / per_move / max(1, k) * (1 + 0.25 * (k - 1))

    def goal_normal(self):
        if self.trial in self.FEATURES:
            return self.colour_goals(1)
        obst = [m for m in GOAL_OBSTACLES if self.known(m)]
        newest = [m for m in obst if self.intro(m)]
        if newest or (obst and self.rnd.random() < 0.55):
            m = newest[0] if newest else self.rnd.choice(obst)
            self.place_goal_obstacle(m)
            if self.rnd.random() < 0.4 and not newest:
                self.colour_goals(1, 0.8)
        else:
            self.colour_goals(self.rnd.choice([1, 2, 2, 3]) if self.n > 20 else self.rnd.choice([1, 2]))

    def spots(self, count, rows=None, avoid=()):
        pool = [c for c in self.cells if (rows is None or c[1] in rows) and c not in avoid]
        self.rnd.shuffle(pool)
        # a symmetric pattern reads as designed: mirror what is picked
        chosen = []
        for x, y in pool:
            if len(chosen) >= count:
                break
            if (x, y) in chosen:
                continue
            chosen.append((x, y))
            m = (W - 1 - x, y)
            if m != (x, y) and m in pool and m not in chosen and len(chosen) < count:
                chosen.append(m)
        return chosen

    def place_goal_obstacle(self, m):
        kind = GOAL_OBSTACLES[m]
        d = self.d
        count = self.sized(int(8 + 16 * d + min(8, self.n / 30)), 3)
        if m in OBSTACLE_LAYERS:
            panel, most, blocks, rows, cost = OBSTACLE_LAYERS[m]
            grade_max = 1 if self.intro(m) else min(most, 2 if d < 0.5 else 3)
            cells = self.spots(count if not blocks else int(count * 0.7), rows)
            total = 0
            for x, y in cells:
                g = self.rnd.randint(1, grade_max)
                hits = g
                if m == "rockcandy":
                    g, hits = 7, 1  # grade is the colour: one of the level's, drawn at the start
                self.level["panels"][x + W * y]["panelDatas"].append(layer(panel, g))
                if blocks:
                    self.level["items"][x + W * y] = "None"
                    self.level["colors"][x + W * y] = "None"
                total += hits
            self.add_goal("Normal", kind, total)
            self.moves_needed += total * cost
            if m == "syrup":
                self.juice_bottles()
        elif m == "timebomb":  # the goal counts the bombs on the board at the start
            cells = [c for c in self.spots(max(3, count // 4), range(1, 6)) if self.free(*c)]
            for x, y in cells:
                self.level["items"][x + W * y] = "TimeBomb"
                self.level["colors"][x + W * y] = "Rnd"
            self.add_goal("Special", kind, len(cells))
            self.moves_needed += len(cells) * 3.5
        else:  # drop-in kinds counted as they are cleared
            count = max(4, count // 3)
            self.add_goal("Normal", kind, count)
            self.drop_in(m, count)
            self.moves_needed += count * 3.5

    def juice_bottles(self):
        # only a juice bottle's burst wears syrup: a few wait above it, more drop in
        for x, y in self.spots(3, range(1, 4)):
            if self.free(x, y):
                self.level["items"][x + W * y] = "JuiceBottle"
                self.level["colors"][x + W * y] = "Rnd"
        self.level["juiceBottleDropData"].update({"minExist": 2, "maxExist": 3, "interval": 1, "spawnCount": 1})
        self.level["juiceBottleSpawnLine"] = [True] * W

    def drop_in(self, m, count):
        key = {"timebomb": "timeBomb", "candyball": "candyBall", "spiral": "spiral"}[m]
        self.level[key + "DropData"].update({"minExist": 1, "maxExist": 2 + int(2 * self.d), "interval": 2,
                                            "spawnCount": 1})
        self.level[key + "SpawnLine"] = [True] * W

    def goal_special(self):
        kinds = [("special_line", "Line"), ("special_bomb", "Bomb"), ("special_xbreaker", "XBreaker"),
                 ("special_rainbow", "Rainbow")]
        avail = [(m, k) for m, k in kinds if self.known(m)]
        newest = [(m, k) for m, k in avail if self.intro(m)]
        picks = newest[:1] or self.rnd.sample(avail, min(len(avail), self.rnd.choice([1, 2])))
        for m, k in picks:
            cost = {"Line": 6.0, "Bomb": 14.0, "XBreaker": 14.0, "Rainbow": 25.0}[k]
            count = self.sized((2 + 2 * self.d) * (4.0 / cost) * (1.0 if len(picks) == 1 else 0.7))
            self.add_goal("Special", k, count)
            self.moves_needed += count * cost
        if self.rnd.random() < 0.4:
            self.colour_goals(1, 0.6)

    def goal_biscuit(self):
        thick = self.known("biscuit_thick") and not self.intro("biscuit")
        count = self.sized(int(10 + 14 * self.d + min(6, self.n / 40)), 4)
        cells = self.spots(count, range(3, 9) if self.d < 0.5 else range(1, 9))
        total = 0
        for x, y in cells:
            g = self.rnd.randint(1, 2) if thick else 1
            self.level["panels"][x + W * y]["panelDatas"].append(layer("Biscuit", g))
            total += g
        self.add_goal("Biscuit", "Biscuit", total)
        self.moves_needed += total * 1.4

    def goal_jam(self):
        # the bot spreads jam slowly: several seeds across the middle give it room
        seeds = self.spots(5 if self.d < 0.5 else 4, range(2, 8))
        for x, y in seeds:
            self.level["panels"][x + W * y]["panelDatas"].append(layer("Jam", -1))
        target = self.sized(int(8 + 14 * self.d), 4)
        self.add_goal("Jam", "Jam", target)
        self.moves_needed += target * 2.1

    def goal_missioncandy(self):
        bottoms = {}
        for x, y in self.cells:
            bottoms[x] = max(bottoms.get(x, -1), y)
        for x in sorted(bottoms):
            y = bottoms[x]
            self.level["panels"][x + W * y]["panelDatas"].append(layer("MissionGoal", -1))
        self.level["missionCandyDropData"].update({"minExist": 1, "maxExist": 2, "interval": 2, "spawnCount": 1})
        self.level["missionCandySpawnLine"] = [True] * W
        count = 1 if self.intro("mission_candy") else self.sized(2 if self.d < 0.6 else 3)
        self.add_goal("MissionCandy", "MissionCandy1", count)
        # the candies wait on the board, half-way down
        for x, y in self.spots(min(count, 2), range(2, 5)):
            self.level["items"][x + W * y] = "MissonCandy1"
            self.level["colors"][x + W * y] = "None"
        self.moves_needed += count * 13

    def goal_chocolate(self):
        cells = self.spots(self.sized(int(6 + 10 * self.d), 3), range(4, 9))
        for x, y in cells:
            self.level["panels"][x + W * y]["panelDatas"].append(layer("Chocolate", 1))
            self.level["items"][x + W * y] = "None"
            self.level["colors"][x + W * y] = "None"
        self.add_goal("Chocolate", "Chocolate", len(cells))
        self.level["chocolate_Interval"] = 2
        self.moves_needed += len(cells) * 1.2
        # a generator in a bottom corner grows more of it
        corner = [(x, y) for x, y in self.cells if y >= 6 and self.free(x, y) and (x <= 1 or x >= W - 2)]
        if corner:
            x, y = max(corner, key=lambda c: (c[1], abs(c[0] - 4)))
            self.level["panels"][x + W * y]["panelDatas"].append(layer("Chocolate_Generator", 1))
            self.clear_piece(x, y)
            self.level["chocolateGenerator_Interval"] = 3
            self.moves_needed += 4

    def goal_jellybear(self):
        count = self.sized(2 + int(3 * self.d))
        # bears climb: they start at the foot of their columns
        bottoms = {}
        for x, y in self.cells:
            bottoms[x] = max(bottoms.get(x, -1), y)
        cols = sorted(bottoms)
        for x in cols[1::3]:
            self.level["panels"][x + W * bottoms[x]]["panelDatas"].append(layer("JellyBearStart", -1))
        self.level["jellyBearDropData"].update({"minExist": 0, "maxExist": 2, "interval": 2, "spawnCount": 1})
        self.add_goal("JellyBear", "JellyBear", count)
        self.moves_needed += count * 5

    def goal_artifact(self):
        placed = 0
        tries = 0
        while placed < self.sized(2 + int(2 * self.d)) and tries < 40:
            tries += 1
            x, y = self.rnd.randrange(0, 8), self.rnd.randrange(4, 8)
            block = [(x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)]
            if not all(b in self.cells for b in block):
                continue
            if any(len(self.level["panels"][bx + W * by]["panelDatas"]) > 1 for bx, by in block):
                continue
            for part, (bx, by) in zip("ABCD", block):
                i = bx + W * by
                self.level["panels"][i]["panelDatas"].append(layer("Artifact2X2_" + part, 0))
                self.level["panels"][i]["panelDatas"].append(layer("IceBlock", 1))
            placed += 1
        self.add_goal("Artifact", "Artifact", max(1, placed))
        self.moves_needed += placed * 6

    # ----- side obstacles that are not the goal

    def obstacles(self, fam):
        d = self.d
        extra = []
        if self.trial:
            return
        if fam == "Jam":
            pass  # a covered cell takes no jam
        elif fam != "Normal" or self.rnd.random() < 0.5:
            for m in ("ice", "cage"):
                if self.known(m) and not self.intro_any() and self.rnd.random() < 0.25 + 0.3 * d:
                    extra.append(m)
        taken = {c for i, c in enumerate((i % W, i // W) for i in range(W * H))
                 if len(self.level["panels"][c[0] + W * c[1]]["panelDatas"]) > 1}
        # a layer introduced on a stage whose goal is another family is still shown there
        for m, (kind, _, blocks, *_) in OBSTACLE_LAYERS.items():
            if fam != "Normal" and self.intro(m) and m in self.mech:
                for x, y in self.spots(6, range(3, 8), avoid=taken):
                    self.level["panels"][x + W * y]["panelDatas"].append(layer(kind, 7 if m == "rockcandy" else 1))
                    if blocks:
                        self.clear_piece(x, y)
                    taken.add((x, y))
                self.moves_needed += 6 * 0.5
                if m == "syrup":
                    self.juice_bottles()
        for m in extra:
            kind = OBSTACLE_LAYERS[m][0]
            n = int(3 + 6 * d)
            cells = self.spots(n, range(2, 8), avoid=taken)
            for x, y in cells:
                self.level["panels"][x + W * y]["panelDatas"].append(layer(kind, 1))
                taken.add((x, y))
            self.moves_needed += n * 0.25

    # ----- board mechanics that are not goals: on their tutorial stage always,
    # later now and then

    FEATURES = ("portals", "gravity", "belts", "generator", "candytree", "giantpastry", "colorchanger",
                "magicpotion", "surpriseballoon", "swirlycandy", "candymon", "candymine",
                "spiral", "candyball", "timebomb")

    def features(self):
        if self.trial:
            if self.trial in self.FEATURES:
                getattr(self, "feature_" + self.trial)()
            return
        for m in self.FEATURES:
            if not self.known(m):
                continue
            # jam and mission candies need the whole board to reach
            if self.intro(m) or (not self.intro_any() and self.family in ("Normal", "Biscuit", "Special")
                                 and self.rnd.random() < 0.12):
                getattr(self, "feature_" + m)()

    def free(self, x, y):
        return (x, y) in self.cells and len(self.level["panels"][x + W * y]["panelDatas"]) == 1

    def clear_piece(self, x, y):
        self.level["items"][x + W * y] = "None"
        self.level["colors"][x + W * y] = "None"

    def own_gravity(self):
        L = self.level
        if not L["isUseGravity"]:
            L["isUseGravity"] = True
            L["DropDirs"] = [["U"] for _ in range(W * H)]
            for k in list(L):
                if k.endswith("SpawnLineY"):
                    L[k] = [True] * H

    def feature_portals(self):
        # a gap across the middle row, crossed by portal pairs
        y = 4
        pair = 0
        for x in range(W):
            if (x, y - 1) in self.cells and (x, y + 1) in self.cells and self.free(x, y - 1) and self.free(x, y + 1):
                pair += 1
                self.level["panels"][x + W * y]["panelDatas"] = [layer("Default_Empty")]
                self.clear_piece(x, y)
                self.level["panels"][x + W * (y - 1)]["panelDatas"].append(layer("BluePortal", 1, pair))
                self.level["panels"][x + W * (y + 1)]["panelDatas"].append(layer("PinkPortal", 1, pair))
        self.cells = [c for c in self.cells if self.level["panels"][c[0] + W * c[1]]["panelDatas"][0]["panelType"] != "Default_Empty"]

    def feature_gravity(self):
        # the lower half falls sideways, towards the side the stage picks
        self.own_gravity()
        side = self.rnd.choice(["L", "R"])
        for x, y in self.cells:
            if y >= 5:
                src = (x - 1, y) if side == "L" else (x + 1, y)
                if src in self.cells:
                    self.level["DropDirs"][x + W * y] = [side, "U"]

    def feature_belts(self):
        y = self.rnd.choice([3, 5])
        row = [x for x in range(W) if (x, y) in self.cells and self.free(x, y)]
        if len(row) < 4 or row != list(range(row[0], row[-1] + 1)):
            return
        right = self.rnd.random() < 0.5
        order = row if right else row[::-1]
        din, dout = ("Left", "Right") if right else ("Right", "Left")
        for k, x in enumerate(order):
            kind = "Start" if k == 0 else ("End" if k == len(order) - 1 else "Mid")
            rec = json.dumps({"Type": kind, "Dir_In": din, "Dir_Out": dout, "MoveIndex": 1})
            self.level["panels"][x + W * y]["panelDatas"].append(layer("ConveyerBelt", -1, 0, rec))

    def feature_generator(self):
        for x in (2, 6):
            if (x, 0) in self.cells and self.free(x, 0):
                self.level["panels"][x]["panelDatas"].append(layer("Generator_Sprial", 1))
                self.clear_piece(x, 0)
        self.level["spiralDropData"].update({"minExist": 1, "maxExist": 3, "interval": 2, "spawnCount": 1})

    def block2x2(self, prefix, grade, rows=range(3, 7)):
        for _ in range(30):
            x, y = self.rnd.randrange(1, 7), self.rnd.choice(list(rows))
            block = [(x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)]
            if all(self.free(bx, by) for bx, by in block):
                for part, (bx, by) in zip("ABCD", block):
                    self.level["panels"][bx + W * by]["panelDatas"].append(layer(prefix + part, grade))
                    self.clear_piece(bx, by)
                return True
        return False

    def feature_candytree(self):
        self.block2x2("CandyTree_", 3)

    def feature_giantpastry(self):
        self.block2x2("GiantPastry_", 3)
        self.moves_needed += 4

    def feature_colorchanger(self):
        for x, y in self.spots(4, range(2, 7)):
            if self.free(x, y):
                self.level["panels"][x + W * y]["panelDatas"].append(layer("ColorChanger", -1))

    def feature_magicpotion(self):
        for x, y in self.spots(2, range(3, 7)):
            if self.free(x, y):
                self.level["panels"][x + W * y]["panelDatas"].append(layer("MagicPotion", 7))
                self.clear_piece(x, y)

    def drop_kind(self, key, most=2):
        self.level[key + "DropData"].update({"minExist": 1, "maxExist": most, "interval": 3, "spawnCount": 1})
        self.level[key + "SpawnLine"] = [True] * W

    def feature_surpriseballoon(self):
        self.drop_kind("surpriseBalloon")

    def feature_swirlycandy(self):
        self.drop_kind("swirlyCandy")

    def feature_spiral(self):
        self.drop_kind("spiral", 3)

    def feature_candyball(self):
        self.drop_kind("candyBall", 2)

    def feature_timebomb(self):
        self.drop_kind("timeBomb", 1)

    def place_items(self, kind, n, coloured):
        for x, y in self.spots(n, range(1, 6)):
            if self.free(x, y):
                self.level["items"][x + W * y] = kind
                self.level["colors"][x + W * y] = "Rnd" if coloured else "None"

    def feature_candymon(self):
        self.place_items("CandyMon", 1, True)

    def feature_candymine(self):
        self.place_items("CandyMine", 2, False)

    def intro_any(self):
        return any(s == self.n for s, _, _ in PLAN)

    def finish(self):
        L, d = self.level, self.d
        slack = 1.6 - 0.5 * d
        if self.intro_any():
            slack += 0.2
        moves = int(math.ceil(self.moves_needed * slack + 3))
        if moves > 45:  # too much for one budget: smaller goals instead
            f = 45.0 / moves
            for g in L["missionDatas"]:
                g["count"] = max(1, int(g["count"] * f)) if g["type"] != "Normal" or g["kind"] in COLOURS else g["count"]
            moves = 45
        moves = max(15, moves)
        L["moveLimit"] = min(MOVES_CAP, max(MOVES_MIN, moves + self.extra_moves))
        if "TimeBomb" in L["items"] or L["timeBombDropData"]["maxExist"] > 0:
            L["timeBombDropData"]["firstCount"] = bomb_count(L["moveLimit"], d)
        # three star scores grow with the goals' size (the drafted budget, before tuning)
        first = int(round((1500 + 120 * moves + 8 * self.n) / 100.0)) * 100
        L["firstScoreRate"] = first
        L["secondScoreRate"] = int(first * 2.1 / 100) * 100
        L["thirdScoreRate"] = int(first * 3.2 / 100) * 100


# ---------------------------------------------------------------- reading the tables

def world_families():
    with open(os.path.join(ROOT, "Data", "LevelDatas", "World", "WorldData.txt"), encoding="utf-8-sig") as f:
        data = json.load(f)["m_DicMissionType"]
    names = ["Normal", "Special", "Biscuit", "MissionCandy", "JellyBear", "Chocolate", "Jam", "Artifact"]
    return {int(k): (names[v] if isinstance(v, int) else v) for k, v in data.items()}


def special_themes():
    out = {}
    with open(os.path.join(ROOT, "Table", "7_speciallevel.txt"), encoding="utf-8-sig") as f:
        for line in f:
            parts = line.strip().split("|")
            if len(parts) >= 3 and parts[1].isdigit():
                out[int(parts[1])] = parts[2]
    return out


def load_tuning(path):
    """Per-stage tuning as {stage: {"moves", "goals", "variant"}}; a bare number is a moves delta."""
    if not path or not os.path.exists(path):
        return {}
    with open(path) as f:
        raw = json.load(f)
    return {int(k): (dict(v) if isinstance(v, dict) else {"moves": int(v)}) for k, v in raw.items()}


def parse_range(text):
    a, _, b = text.partition("-")
    return int(a), int(b or a)


DRAFT_SEED = 22


def parse_mechanics(text):
    """The mechanics a --mechanics value turns on: "ready", "all" or a comma list."""
    if text == "ready":
        return set(READY)
    if text == "all":
        return set(ALL)
    return {m.strip() for m in text.split(",") if m.strip()} | {"colour", "shapes"}


def draft_random(n, tune, seed=DRAFT_SEED):
    """The random stream a stage's draft is made from (its tuning may ask for another draft)."""
    return random.Random(seed * 100003 + n + 7919 * tune.get("variant", 0))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--range", default="11-300", help="stages to draft (default 11-300)")
    ap.add_argument("--out", default=os.path.join(ROOT, "Data", "LevelDatas"))
    ap.add_argument("--mechanics", default="ready",
                    help='"ready" (what plays today), "all", or a comma list of mechanics')
    ap.add_argument("--seed", type=int, default=DRAFT_SEED, help="the drafts' random seed")
    ap.add_argument("--tune", default=os.path.join(ROOT, "tools", "stage_tuning.json"),
                    help="JSON file of per-stage tuning (tools/tune_stages.py writes it): {stage: moves delta} or "
                         '{stage: {"moves": delta, "goals": goal-size factor, "variant": another draft}}')
    ap.add_argument("--trial", help="every stage tries this one mechanic on its own (for checking a mechanic)")
    ap.add_argument("--plan", action="store_true", help="print the campaign plan and exit")
    args = ap.parse_args()
    if args.plan:
        for s, m, what in PLAN:
            print(f"{s:4d}  {m:18s} {what}{'' if m in READY else '  (not ready: left out of the drafts)'}")
        return 0
    mech = parse_mechanics(args.mechanics)
    unknown = mech - ALL
    if unknown:
        print("unknown mechanics: " + ", ".join(sorted(unknown)), file=sys.stderr)
        return 2
    tune = load_tuning(args.tune)
    first, last = parse_range(args.range)
    fams, themes = world_families(), special_themes()
    os.makedirs(args.out, exist_ok=True)
    for n in range(first, last + 1):
        t = tune.get(n, {})
        rnd = draft_random(n, t, args.seed)
        st = Stage(n, fams.get(n, "Normal"), themes.get(n, "Default"), mech, rnd, t)
        st.trial = args.trial
        level = st.build()
        path = os.path.join(args.out, f"{n}.txt")
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(level, f, separators=(",", ":"), ensure_ascii=False)
        os.replace(path + ".tmp", path)
    print(f"drafted stages {first}-{last} into {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
