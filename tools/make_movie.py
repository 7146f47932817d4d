#!/usr/bin/env python3
"""Makes the lead-in movie Data/play.mp4 from the game's own art and sounds.

Six candies of the board drop in one after another and bounce, the candy mon
pops up among them and the title fades in, on white; each landing plays the
board's "drop" sound and the title the three-star chime. Two seconds (the
lead-in's length), 540x960 at 30 pictures a second, H.264 and AAC. Needs the
`ffmpeg` program (Debian's is built with SVG support); the game's build does
not.

    tools/make_movie.py [--out Data/play.mp4]
"""
import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
W, H, FPS, SECONDS = 540, 960, 30, 2.0
COLOURS = ["red", "yellow", "green", "blue", "purple", "orange"]
PIECE = 84          # pixels a candy is drawn at
ROW_Y = 380         # where the candies land (top of the picture)
FALL, BOUNCE, STAGGER = 0.38, 0.18, 0.09
TITLE_AT = 0.95
FONTS = ["Font/Sansita-Bold.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"]


def run(args):
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"ffmpeg failed: {' '.join(map(str, args))}\n{r.stderr[-2000:]}")


def picture(svg, size, out):
    run(["ffmpeg", "-loglevel", "error", "-y", "-i", str(svg), "-vf", f"scale={size}:{size}", str(out)])


def fall(i):
    """The y of candy i over time t: above the picture, falling (speeding up), a small bounce, resting."""
    t0 = round(STAGGER * i, 3)
    land = round(t0 + FALL, 3)
    return (f"if(lt(t,{t0}),-{PIECE},"
            f"if(lt(t,{land}),-{PIECE}+({ROW_Y}+{PIECE})*pow((t-{t0})/{FALL},2),"
            f"if(lt(t,{round(land + BOUNCE, 3)}),{ROW_Y}-21*sin(PI*(t-{land})/{BOUNCE}),{ROW_Y})))")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=str(ROOT / "Data" / "play.mp4"))
    a = ap.parse_args()
    if not shutil.which("ffmpeg"):
        sys.exit("needs ffmpeg (apt-get install ffmpeg)")
    font = next((f for f in ((ROOT / p) if not p.startswith("/") else pathlib.Path(p) for p in FONTS) if f.exists()),
                None)
    if not font:
        sys.exit("no bold font found")
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        inputs, chain = [], []
        for k, c in enumerate(COLOURS):
            png = tmp / f"candy_{c}.png"
            picture(ROOT / "Art" / "Board" / f"candy_{c}.svg", PIECE, png)
            inputs += ["-loop", "1", "-framerate", str(FPS), "-i", str(png)]
        mon = tmp / "mon.png"
        picture(ROOT / "Art" / "Board" / "candymon_red_full.svg", 144, mon)
        inputs += ["-loop", "1", "-framerate", str(FPS), "-i", str(mon)]
        gap = (W - 6 * PIECE) / 7
        chain.append(f"color=c=white:s={W}x{H}:r={FPS}:d={SECONDS}[bg]")
        last = "[bg]"
        for k in range(6):
            x = int(gap + k * (PIECE + gap))
            chain.append(f"{last}[{k}:v]overlay=x={x}:y='{fall(k)}':eval=frame:shortest=1[v{k}]")
            last = f"[v{k}]"
        # the candy mon rises into view over the row once the candies rest
        pop = 0.75
        chain.append(f"[6:v]format=rgba,fade=in:st={pop}:d=0.25:alpha=1[mon]")
        chain.append(f"{last}[mon]overlay=x='({W}-overlay_w)/2':"
                     f"y='{ROW_Y - 190}+40*(1-min(1,max(0,(t-{pop})/0.25)))':eval=frame:shortest=1[vm]")
        alpha = f"min(1,max(0,(t-{TITLE_AT})/0.35))"
        chain.append(f"[vm]drawtext=fontfile='{font}':text='Pralinor':fontsize=96:fontcolor=0xf25c8f:"
                     f"borderw=6:bordercolor=0x7a2f5c:x=(w-text_w)/2:y={ROW_Y + 165}:alpha='{alpha}',"
                     f"drawtext=fontfile='{font}':text='sweet match puzzles':fontsize=33:fontcolor=0x7a6f8a:"
                     f"x=(w-text_w)/2:y={ROW_Y + 285}:alpha='{alpha}',format=yuv420p[vout]")
        # the sound: a drop at each landing, the chime with the title
        sounds = [(ROOT / "Sound" / "drop.wav", STAGGER * k + FALL) for k in range(6)]
        sounds.append((ROOT / "Sound" / "star3.wav", TITLE_AT))
        base = 7
        mix = []
        for n, (wav, at) in enumerate(sounds):
            inputs += ["-i", str(wav)]
            ms = int(at * 1000)
            chain.append(f"[{base + n}:a]aformat=sample_rates=44100:channel_layouts=stereo,"
                         f"volume={0.5 if n < 6 else 0.9},adelay={ms}|{ms}[a{n}]")
            mix.append(f"[a{n}]")
        chain.append(f"{''.join(mix)}amix=inputs={len(mix)}:normalize=0,atrim=0:{SECONDS},"
                     f"apad=whole_dur={SECONDS}[aout]")
        out = pathlib.Path(a.out)
        out.parent.mkdir(parents=True, exist_ok=True)
        run(["ffmpeg", "-loglevel", "error", "-y", *inputs, "-filter_complex", ";".join(chain),
             "-map", "[vout]", "-map", "[aout]", "-t", str(SECONDS), "-r", str(FPS),
             "-c:v", "libx264", "-preset", "veryslow", "-crf", "26", "-pix_fmt", "yuv420p",
             "-bitexact", "-map_metadata", "-1", "-c:a", "aac", "-b:a", "64k", "-movflags", "+faststart", str(out)])
    print(f"{out}: {out.stat().st_size} bytes")


if __name__ == "__main__":
    main()
