#!/usr/bin/env python3
"""Composes the desktop icon (app/desktop/pralinor.svg) from the board's own art.

Four candies on a corner of the board, on a rounded square. The build renders
the PNG sizes from this file; run this script again after the candies change.

    tools/make_icon.py [--out FILE]
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# (art file, column, row) on a 2×2 corner of the board
CELLS = [("tile_light", 0, 0), ("tile_dark", 1, 0), ("tile_dark", 0, 1), ("tile_light", 1, 1)]
CANDIES = [("candy_red", 0, 0), ("candy_yellow", 1, 0), ("candy_blue", 0, 1), ("candy_green", 1, 1)]


def inner(name):
    """The drawing inside one art file's <svg> element (its viewBox is 0 0 100 100)."""
    with open(os.path.join(ROOT, "Art", "Board", name + ".svg"), encoding="utf-8") as f:
        text = f.read()
    if 'viewBox="0 0 100 100"' not in text:
        sys.exit(f"{name}.svg: expected viewBox 0 0 100 100")
    body = re.sub(r"^\s*<svg[^>]*>", "", text, count=1)
    return re.sub(r"</svg>\s*$", "", body).strip()


def place(name, col, row, inset=0.0):
    size = 100 - 2 * inset
    x, y = 28 + col * 100 + inset, 28 + row * 100 + inset
    return f'<g transform="translate({x:g} {y:g}) scale({size / 100:g})">{inner(name)}</g>'


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "app", "desktop", "pralinor.svg"))
    args = ap.parse_args()
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
             '<rect x="8" y="8" width="240" height="240" rx="44" fill="#3a2e5e"/>',
             '<rect x="14" y="14" width="228" height="228" rx="38" fill="none" stroke="#ffffff" '
             'stroke-opacity="0.18" stroke-width="4"/>']
    parts += [place(n, c, r) for n, c, r in CELLS]
    parts += [place(n, c, r, inset=-6) for n, c, r in CANDIES]
    parts.append("</svg>")
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main()
