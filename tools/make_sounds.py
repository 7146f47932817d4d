#!/usr/bin/env python3
"""Synthesises every sound clip of the game into Sound/<name>.wav.

Standard library only. Effects are 22050 Hz mono, music 16000 Hz mono (the
mixer resamples both), 16-bit. The output is the same on every run, so the
committed files only change when this script does.

    tools/make_sounds.py [--out DIR] [--only NAME ...] [--list]
"""
import argparse
import math
import os
import random
import struct
import sys
import wave

FX_RATE = 22050
MUSIC_RATE = 16000
TAU = 2 * math.pi


# ---------------------------------------------------------------- building blocks

class Buf:
    """A mono float buffer that voices are mixed into."""

    def __init__(self, seconds, rate=FX_RATE):
        self.rate = rate
        self.data = [0.0] * max(1, int(seconds * rate))

    def add(self, start, samples, gain=1.0, wrap=False):
        i0 = int(start * self.rate)
        n = len(self.data)
        for k, s in enumerate(samples):
            i = i0 + k
            if i >= n:
                if not wrap:
                    break
                i %= n
            self.data[i] += s * gain


def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12.0)


def osc(kind, phase):
    p = phase % 1.0
    if kind == "sine":
        return math.sin(TAU * p)
    if kind == "tri":
        return 4 * p - 1 if p < 0.5 else 3 - 4 * p
    if kind == "square":  # a soft square: fewer harsh partials than a hard edge
        return math.tanh(4 * math.sin(TAU * p))
    if kind == "saw":
        return 2 * p - 1
    if kind == "bell":
        return math.sin(TAU * p) + 0.35 * math.sin(TAU * 2.76 * p) + 0.2 * math.sin(TAU * 5.4 * p)
    raise ValueError(kind)


def envelope(t, dur, attack, decay, release):
    """Linear attack, optional exponential fall, linear release at the end."""
    env = min(1.0, t / attack) if attack > 0 else 1.0
    if decay:
        env *= math.exp(-t / decay)
    rem = dur - t
    if rem < release:
        env *= max(0.0, rem / release)
    return env


def tone(f0, dur, kind="sine", f1=None, attack=0.005, decay=None, release=0.03,
         vib=0.0, vib_rate=6.0, rate=FX_RATE, curve=1.0):
    """A tone gliding from f0 to f1 (exponentially) with a simple envelope.
    decay: seconds of an exponential fall over the body; None = held flat."""
    n = int(dur * rate)
    f1 = f0 if f1 is None else f1
    out = []
    phase = 0.0
    for i in range(n):
        t = i / rate
        x = (i / max(1, n - 1)) ** curve
        f = f0 * (f1 / f0) ** x
        if vib:
            f *= 1 + vib * math.sin(TAU * vib_rate * t)
        phase += f / rate
        env = envelope(t, dur, attack, decay, release)
        out.append(osc(kind, phase) * env)
    return out


def noise(dur, seed, attack=0.002, decay=None, release=0.02, lowpass=1.0, highpass=0.0,
          lp_end=None, rate=FX_RATE):
    """Filtered white noise; lowpass/highpass are one-pole coefficients (0..1),
    lp_end sweeps the low-pass over the length."""
    rnd = random.Random(seed)
    n = int(dur * rate)
    out = []
    lp = 0.0
    hp_prev_in = hp_prev_out = 0.0
    for i in range(n):
        t = i / rate
        a = lowpass if lp_end is None else lowpass + (lp_end - lowpass) * i / max(1, n - 1)
        lp += a * (rnd.uniform(-1, 1) - lp)
        s = lp
        if highpass:
            hp = highpass * (hp_prev_out + s - hp_prev_in)
            hp_prev_in, hp_prev_out = s, hp
            s = hp
        env = envelope(t, dur, attack, decay, release)
        out.append(s * env)
    return out


def chord(buf, start, notes, dur, gain=0.3, **kw):
    for n in notes:
        buf.add(start, tone(midi(n), dur, **kw), gain)


def arp(buf, start, notes, step, dur, gain=0.3, **kw):
    for k, n in enumerate(notes):
        buf.add(start + k * step, tone(midi(n), dur, **kw), gain)


# ---------------------------------------------------------------- effects

def fx(seconds):
    return Buf(seconds)


def click(pitch=1.0):
    b = fx(0.09)
    b.add(0, tone(1800 * pitch, 0.05, "sine", f1=900 * pitch, decay=0.015), 0.6)
    b.add(0, noise(0.02, 7, lowpass=0.6, decay=0.005), 0.25)
    return b


def pop():
    b = fx(0.22)
    b.add(0, tone(320, 0.16, "sine", f1=900, decay=0.06, curve=0.6), 0.7)
    b.add(0.02, tone(1300, 0.12, "tri", decay=0.04), 0.15)
    return b


def boom(seed, dur=0.9, low=110, gain=1.0):
    b = fx(dur)
    b.add(0, noise(dur, seed, lowpass=0.5, lp_end=0.03, decay=dur / 4), 0.9 * gain)
    b.add(0, tone(low, dur * 0.8, "sine", f1=low / 3, decay=dur / 4), 0.8 * gain)
    return b


def zap(f0, f1, dur=0.35, seed=3, kind="saw"):
    b = fx(dur)
    b.add(0, tone(f0, dur, kind, f1=f1, decay=dur / 2.5), 0.35)
    b.add(0, noise(dur, seed, lowpass=0.7, highpass=0.9, decay=dur / 3), 0.35)
    return b


def crunch(seed, dur=0.25, lp=0.5, hp=0.5, gain=0.8, pitch=None):
    b = fx(dur)
    b.add(0, noise(dur, seed, lowpass=lp, highpass=hp, decay=dur / 4), gain)
    if pitch:
        b.add(0, tone(pitch, dur * 0.6, "tri", f1=pitch * 0.6, decay=dur / 5), 0.3)
    return b


def chime(notes, step=0.07, dur=0.5, kind="bell", gain=0.28, decay=0.18):
    b = fx(step * len(notes) + dur)
    arp(b, 0, notes, step, dur, gain, kind=kind, decay=decay)
    return b


def sparkle(seed, count, base, spread, dur):
    rnd = random.Random(seed)
    b = fx(dur + 0.3)
    for _ in range(count):
        f = base * 2 ** (rnd.uniform(0, spread) / 12)
        b.add(rnd.uniform(0, dur), tone(f, 0.25, "sine", decay=0.06), 0.15)
    return b


def squish(f0, f1, dur=0.22, gain=0.6):
    b = fx(dur)
    b.add(0, tone(f0, dur, "tri", f1=f1, decay=dur / 2, vib=0.08, vib_rate=30), gain)
    return b


def voice(vowels, pitch, dur, gain=0.5):
    """A cartoon voice: a buzzy tone through a wobbling formant-ish filter."""
    b = fx(dur + 0.05)
    n = int(dur * FX_RATE)
    out = []
    phase = 0.0
    lp = bp = 0.0
    for i in range(n):
        t = i / FX_RATE
        seg = min(len(vowels) - 1, int(t / dur * len(vowels)))
        f = pitch[seg] if isinstance(pitch, list) else pitch
        f *= 1 + 0.03 * math.sin(TAU * 5.5 * t)
        phase += f / FX_RATE
        src = osc("saw", phase)
        fc = vowels[seg]
        # a state-variable band pass around the vowel's formant
        q = 0.12
        fcoef = 2 * math.sin(math.pi * fc / FX_RATE)
        hp = src - lp - q * bp
        bp += fcoef * hp
        lp += fcoef * bp
        env = min(1.0, t / 0.02) * min(1.0, (dur - t) / 0.06)
        out.append((bp * 0.6 + lp * 0.25) * env)
    b.add(0, out, gain)
    return b


def combine(*parts):
    dur = max(len(p.data) for p, _, _ in parts) / FX_RATE
    b = fx(dur + max(s for _, s, _ in parts))
    for p, start, g in parts:
        b.add(start, p.data, g)
    return b


def effects():
    C = {}
    C["popup"] = pop()
    C["play_click"] = combine((click(1.2), 0, 1), (chime([84, 91], 0.05, 0.3), 0.02, 0.8))
    C["button_click"] = click()
    C["bomb"] = boom(11)
    C["crossbomb"] = combine((boom(12, 1.0, 90), 0, 1), (zap(1200, 200, 0.5, 13), 0, 0.8))
    C["tm"] = combine((chime([76, 83, 88], 0.05, 0.4), 0, 1), (sparkle(14, 10, 1500, 12, 0.3), 0, 1))
    C["line"] = zap(2400, 300, 0.4, 15)
    C["line_ready"] = combine((tone_buf(400, 0.35, "tri", 1200, 0.2), 0, 0.5), (sparkle(16, 6, 2000, 7, 0.3), 0, 1))
    C["coin"] = chime([88, 95], 0.06, 0.45, "bell", 0.35, 0.15)
    C["defense_destroy"] = crunch(17, 0.35, 0.4, 0.6, 0.9, 300)
    C["buy"] = combine((chime([79, 84, 88, 91], 0.05, 0.4), 0, 1), (C["coin"], 0.2, 0.8))
    C["reward"] = combine((chime([72, 76, 79, 84, 88, 91, 96], 0.06, 0.6), 0, 1), (sparkle(18, 18, 1800, 12, 0.8), 0.1, 1))
    C["icecream_grows"] = squish(200, 520, 0.4, 0.6)
    C["icecream_removed"] = combine((squish(600, 180, 0.3, 0.6), 0, 1), (crunch(19, 0.2, 0.3, 0.4, 0.5), 0, 1))
    C["ch_2"] = combine((chime([67, 74], 0.08, 0.4, "tri", 0.3, 0.15), 0, 1), (pop(), 0, 0.5))
    C["bear_jump"] = squish(220, 660, 0.25, 0.55)
    C["bear_goal"] = chime([72, 79, 84, 88], 0.08, 0.5, "tri", 0.3, 0.2)
    C["bear_destroy"] = combine((squish(500, 120, 0.35, 0.6), 0, 1), (crunch(20, 0.3, 0.3, 0.5, 0.5), 0, 1))
    C["water_collect"] = combine((tone_buf(600, 0.18, "sine", 1400, 0.06), 0, 0.6), (tone_buf(800, 0.16, "sine", 1800, 0.05), 0.09, 0.5))
    C["w_crush"] = combine((crunch(21, 0.3, 0.7, 0.3, 0.7), 0, 1), (tone_buf(900, 0.2, "sine", 300, 0.05), 0, 0.4))
    C["timebomb_ticking"] = combine((click(1.6), 0, 0.8), (click(1.3), 0.5, 0.8))
    C["timebomb_explode"] = combine((boom(22, 1.1, 80, 1.1), 0, 1), (crunch(23, 0.6, 0.9, 0.5, 0.5), 0.05, 1))
    C["timebomb_destroy"] = combine((crunch(24, 0.3, 0.5, 0.6, 0.7, 500), 0, 1), (chime([81, 76], 0.06, 0.3), 0.05, 0.6))
    C["star_c"] = combine((chime([84, 91, 96], 0.05, 0.6, "bell", 0.3, 0.25), 0, 1), (sparkle(25, 12, 2200, 12, 0.4), 0, 1))
    C["spiral_destroy"] = combine((tone_buf(1400, 0.45, "tri", 200, 0.2, vib=0.1, vib_rate=18), 0, 0.4), (crunch(26, 0.3, 0.4, 0.5, 0.5), 0.05, 1))
    C["shuffle"] = shuffle_sound()
    C["rain"] = rain_sound()
    C["object_down"] = combine((tone_buf(700, 0.3, "tri", 200, 0.12), 0, 0.5), (crunch(27, 0.12, 0.3, 0.3, 0.4), 0.25, 1))
    C["mcolor"] = combine((chime([72, 76, 79, 83, 86, 89, 93, 96], 0.035, 0.4, "sine", 0.22, 0.15), 0, 1), (sparkle(28, 14, 1500, 19, 0.5), 0, 1))
    C["lightning"] = combine((zap(3000, 150, 0.6, 29, "square"), 0, 1), (boom(30, 0.7, 70, 0.6), 0.05, 1))
    C["jellymon_jump"] = combine((squish(250, 700, 0.2, 0.5), 0, 1), (tone_buf(700, 0.12, "sine", 500, 0.05), 0.18, 0.3))
    C["jellymon_eat"] = combine((voice([600, 900, 500], [300, 350, 250], 0.3), 0, 1), (squish(400, 150, 0.2, 0.4), 0.2, 1))
    C["ice_crush"] = combine((crunch(31, 0.3, 0.9, 0.2, 0.7), 0, 1), (sparkle(32, 8, 3000, 7, 0.15), 0, 1))
    C["highscore"] = fanfare([72, 76, 79, 84], [84, 88, 91, 96])
    C["ghost_sound"] = ghost()
    C["drop"] = combine((tone_buf(500, 0.1, "sine", 250, 0.03), 0, 0.5), (noise_buf(0.04, 33, 0.3, 0.01), 0, 0.2))
    C["create_bonus"] = combine((tone_buf(300, 0.35, "tri", 1500, 0.25, curve=0.5), 0, 0.4), (chime([84, 91], 0.06, 0.4), 0.25, 1))
    C["cre_candy2"] = combine((tone_buf(400, 0.3, "sine", 1800, 0.25, curve=0.5), 0, 0.45), (chime([88, 95, 100], 0.05, 0.4), 0.2, 1))
    C["cracker_destroy"] = crunch(34, 0.28, 0.45, 0.5, 0.9, 260)
    C["chameleon_changed"] = combine((tone_buf(500, 0.3, "sine", 900, 0.3, vib=0.15, vib_rate=12), 0, 0.5), (sparkle(35, 6, 1800, 7, 0.2), 0, 1))
    C["cage_destroy"] = combine((metal(36), 0, 1), (crunch(37, 0.25, 0.6, 0.6, 0.4), 0, 1))
    C["butterfly_ready"] = combine((flutter(38), 0, 1), (chime([86, 93], 0.08, 0.4), 0.1, 0.7))
    C["bread_destroy"] = crunch(39, 0.3, 0.25, 0.6, 0.9, 180)
    C["bottle_destroy"] = combine((glass(40), 0, 1), (crunch(41, 0.3, 0.85, 0.3, 0.5), 0, 1))
    C["bonus_time"] = fanfare([67, 72, 76, 79], [79, 84, 88, 91], slow=True)
    C["blockchange"] = combine((tone_buf(800, 0.25, "square", 1600, 0.1), 0, 0.25), (tone_buf(1600, 0.25, "square", 800, 0.1), 0.12, 0.25))
    C["swish"] = combine((noise_buf(0.3, 42, 0.15, 0.12, lp_end=0.6, hp=0.7, attack=0.12), 0, 0.8),)
    C["5move_reminder"] = combine((tone_buf(880, 0.14, "tri", None, None), 0, 0.4), (tone_buf(660, 0.14, "tri", None, None), 0.18, 0.4), (tone_buf(880, 0.22, "tri", None, 0.2), 0.36, 0.4))
    C["5m"] = combine((chime([72, 79, 84, 88, 91], 0.05, 0.5), 0, 1), (zap(800, 2400, 0.35, 43, "tri"), 0, 0.6))
    C["4m"] = combine((chime([76, 83, 88, 91], 0.05, 0.4), 0, 1), (sparkle(44, 8, 1800, 12, 0.25), 0, 1))
    for i in range(1, 5):
        base = 76 + 2 * i
        C[f"combo{i}"] = combine((chime([base, base + 4, base + 7, base + 12][: i + 1], 0.05, 0.4), 0, 1), (sparkle(44 + i, 4 + 3 * i, 1600, 12, 0.2 + 0.05 * i), 0, 1))
    for i in range(0, 4):
        notes = [72, 76, 79, 84][: i + 1] if i else [67]
        C[f"star{i}"] = combine((chime(notes, 0.09, 0.6, "bell", 0.3, 0.25), 0, 1), (sparkle(50 + i, 4 * i + 2, 2000, 12, 0.3 + 0.08 * i), 0, 1))
    # the praise voices: one word each, its own vowels and contour
    words = {
        "compose_oh_yes": ([700, 500, 350, 600], [260, 240, 300, 340], 0.55),
        "compose_cool": ([400, 350, 320], [300, 330, 280], 0.45),
        "compose_amazing": ([750, 600, 350, 300], [280, 330, 360, 300], 0.6),
        "compose_nice": ([350, 800, 400], [320, 360, 300], 0.45),
        "compose_wow": ([350, 750, 350], [260, 340, 250], 0.5),
        "compose_awesome": ([700, 450, 550, 350], [300, 350, 320, 280], 0.6),
    }
    for name, (vowels, pitch, dur) in words.items():
        C[name] = combine((voice(vowels, pitch, dur, 0.7), 0, 1), (sparkle(Hash(name), 8, 2200, 12, dur), 0.1, 0.8))
    return C


def Hash(text):
    h = 2166136261
    for ch in text.encode():
        h = ((h ^ ch) * 16777619) & 0xFFFFFFFF
    return h


def tone_buf(f0, dur, kind, f1, decay, **kw):
    b = fx(dur)
    b.add(0, tone(f0, dur, kind, f1=f1, decay=decay, **kw))
    return b


def noise_buf(dur, seed, lp, decay, lp_end=None, hp=0.0, attack=0.002):
    b = fx(dur)
    b.add(0, noise(dur, seed, attack=attack, lowpass=lp, lp_end=lp_end, highpass=hp, decay=decay))
    return b


def shuffle_sound():
    b = fx(0.9)
    for k in range(6):
        b.add(k * 0.12, noise(0.14, 60 + k, attack=0.04, lowpass=0.2, lp_end=0.6, highpass=0.6), 0.5)
    b.add(0.7, tone(midi(84), 0.2, "bell", decay=0.08), 0.2)
    return b


def rain_sound():
    dur = 10.0
    b = fx(dur)
    b.add(0, noise(dur, 61, attack=1.0, release=1.5, lowpass=0.25, highpass=0.8), 0.35)
    rnd = random.Random(62)
    for _ in range(160):
        b.add(rnd.uniform(0.3, dur - 1.0), tone(rnd.uniform(1500, 3500), 0.03, "sine", decay=0.008), 0.12)
    return b


def fanfare(first, second, slow=False):
    step = 0.12 if slow else 0.09
    b = fx(2.0 if slow else 1.5)
    arp(b, 0, first, step, 0.3, 0.25, kind="square", decay=0.2)
    chord(b, step * len(first), second, 0.9 if slow else 0.7, 0.16, kind="tri", decay=0.5, vib=0.004)
    b.add(step * len(first), sparkle(63, 16, 2000, 12, 0.6).data, 1)
    return b


def ghost():
    b = fx(0.8)
    b.add(0, tone(500, 0.75, "sine", f1=300, attack=0.15, release=0.3, vib=0.06, vib_rate=5), 0.4)
    b.add(0, tone(750, 0.75, "sine", f1=450, attack=0.2, release=0.3, vib=0.06, vib_rate=5.5), 0.2)
    b.add(0, noise(0.75, 64, attack=0.2, release=0.3, lowpass=0.05), 0.5)
    return b


def metal(seed):
    b = fx(0.5)
    for f, g in ((1200, 0.3), (1870, 0.2), (2630, 0.15), (3400, 0.1)):
        b.add(0, tone(f, 0.45, "sine", decay=0.08), g)
    return b


def glass(seed):
    rnd = random.Random(seed)
    b = fx(0.5)
    for _ in range(7):
        b.add(rnd.uniform(0, 0.12), tone(rnd.uniform(2500, 5000), 0.3, "sine", decay=0.05), 0.15)
    return b


def flutter(seed):
    b = fx(0.45)
    for k in range(6):
        b.add(k * 0.06, noise(0.05, seed + k, attack=0.01, lowpass=0.3, highpass=0.5, decay=0.02), 0.5)
    return b


# ---------------------------------------------------------------- music

class Song:
    """A loop of bars: chords, bass, an arpeggio and a melody; notes that run past
    the end wrap round to the start so the loop joins without a gap."""

    def __init__(self, bpm, bars, rate=MUSIC_RATE):
        self.beat = 60.0 / bpm
        self.buf = Buf(bars * 4 * self.beat, rate)
        self.rate = rate

    def note(self, beat, n, beats, kind, gain, decay=None, attack=0.01, release=0.05, vib=0.0):
        t = beat * self.beat
        dur = beats * self.beat
        self.buf.add(t, tone(midi(n), dur, kind, attack=attack, decay=decay, release=release,
                             vib=vib, rate=self.rate), gain, wrap=True)

    def drum(self, beat, kind, gain, seed):
        t = beat * self.beat
        r = self.rate
        if kind == "kick":
            self.buf.add(t, tone(120, 0.18, "sine", f1=45, decay=0.06, rate=r), gain, wrap=True)
        elif kind == "snare":
            self.buf.add(t, noise(0.15, seed, lowpass=0.6, highpass=0.5, decay=0.04, rate=r), gain, wrap=True)
        else:  # hat
            self.buf.add(t, noise(0.05, seed, lowpass=0.9, highpass=0.2, decay=0.012, rate=r), gain, wrap=True)


def build_song(bpm, progression, melody, style, seed):
    """progression: one chord (root midi + quality) per bar; melody: (beat, note, beats)."""
    song = Song(bpm, len(progression))
    rnd = random.Random(seed)
    quality = {"maj": (0, 4, 7), "min": (0, 3, 7), "maj7": (0, 4, 7, 11), "m7": (0, 3, 7, 10), "sus": (0, 5, 7), "7": (0, 4, 7, 10)}
    for bar, (root, q) in enumerate(progression):
        b0 = bar * 4
        tones = [root + i for i in quality[q]]
        # pad
        for n in tones:
            song.note(b0, n, 4, "tri", style["pad"], decay=None, attack=0.08, release=0.3)
        # bass
        for k, off in enumerate(style["bass"]):
            song.note(b0 + off, root - 12 + (7 if k % 2 and style.get("fifth") else 0), style["bass_len"], "sine", 0.35, decay=0.4)
        # arpeggio
        pattern = style["arp"]
        for k in range(int(4 / style["arp_step"])):
            n = tones[pattern[k % len(pattern)] % len(tones)] + 12
            song.note(b0 + k * style["arp_step"], n, style["arp_step"] * 1.5, style["arp_kind"], style["arp_gain"], decay=0.12)
        # drums
        for beat, kind in style["drums"]:
            song.drum(b0 + beat, kind, style["drum_gain"][kind], rnd.randrange(1 << 30))
    for beat, n, beats in melody:
        song.note(beat, n, beats, style["lead"], style["lead_gain"], decay=style.get("lead_decay"), vib=0.004)
    return song.buf


def music():
    M = {}
    # title and world map: calm, warm, 90 bpm
    prog = [(60, "maj7"), (57, "m7"), (65, "maj7"), (67, "sus"), (60, "maj7"), (64, "m7"), (62, "m7"), (67, "7")]
    mel = [(0, 76, 1.5), (1.5, 79, 0.5), (2, 76, 2), (4, 72, 1.5), (5.5, 74, 0.5), (6, 76, 2),
           (8, 77, 1.5), (9.5, 76, 0.5), (10, 74, 2), (12, 74, 3), (16, 76, 1.5), (17.5, 79, 0.5), (18, 83, 2),
           (20, 79, 2), (22, 76, 2), (24, 77, 1.5), (25.5, 76, 0.5), (26, 74, 1), (27, 72, 1), (28, 74, 3.5)]
    M["intro_bgm"] = build_song(90, prog, mel, {
        "pad": 0.07, "bass": [0, 2.5], "bass_len": 1.5, "arp": [0, 1, 2, 3, 2, 1], "arp_step": 0.5,
        "arp_kind": "bell", "arp_gain": 0.07, "drums": [(0, "kick"), (2, "kick"), (1, "hat"), (3, "hat")],
        "drum_gain": {"kick": 0.25, "snare": 0.1, "hat": 0.05}, "lead": "tri", "lead_gain": 0.16}, 70)
    # level music 1: bouncy, 118 bpm
    prog = [(60, "maj"), (65, "maj"), (67, "maj"), (60, "maj"), (57, "min"), (65, "maj"), (62, "min"), (67, "7")]
    mel = []
    phrase = [(0, 0, 0.5), (0.5, 4, 0.5), (1, 7, 1), (2, 9, 0.5), (2.5, 7, 0.5), (3, 4, 1)]
    for bar, (root, _) in enumerate(prog):
        shift = 12 if bar % 4 != 3 else 7
        for b, iv, ln in phrase if bar % 2 == 0 else phrase[:3] + [(2.5, 12, 1.5)]:
            mel.append((bar * 4 + b, root + shift + iv, ln))
    M["play_bgm1"] = build_song(118, prog, mel, {
        "pad": 0.05, "bass": [0, 1, 2, 3], "bass_len": 0.6, "fifth": True, "arp": [0, 1, 2, 1], "arp_step": 0.25,
        "arp_kind": "square", "arp_gain": 0.035, "drums": [(0, "kick"), (1, "snare"), (2, "kick"), (3, "snare"),
                                                          (0.5, "hat"), (1.5, "hat"), (2.5, "hat"), (3.5, "hat")],
        "drum_gain": {"kick": 0.3, "snare": 0.14, "hat": 0.06}, "lead": "square", "lead_gain": 0.08, "lead_decay": 0.3}, 71)
    # level music 2: a minor-key groove, 108 bpm
    prog = [(57, "m7"), (53, "maj7"), (60, "maj"), (55, "maj"), (57, "m7"), (62, "m7"), (64, "sus"), (64, "7")]
    mel = []
    for bar, (root, _) in enumerate(prog):
        for b, iv, ln in ([(0, 12, 1), (1.5, 15, 0.5), (2, 19, 1), (3, 17, 1)] if bar % 2 == 0 else
                          [(0, 19, 0.5), (0.5, 17, 0.5), (1, 15, 1), (2.5, 12, 1.5)]):
            mel.append((bar * 4 + b, root + iv, ln))
    M["play_bgm2"] = build_song(108, prog, mel, {
        "pad": 0.06, "bass": [0, 0.75, 2, 2.75], "bass_len": 0.5, "arp": [0, 2, 1, 3], "arp_step": 0.5,
        "arp_kind": "bell", "arp_gain": 0.06, "drums": [(0, "kick"), (1, "snare"), (2.5, "kick"), (3, "snare"),
                                                        (0.5, "hat"), (1.5, "hat"), (2, "hat"), (3.5, "hat")],
        "drum_gain": {"kick": 0.3, "snare": 0.13, "hat": 0.05}, "lead": "tri", "lead_gain": 0.14, "lead_decay": 0.5}, 72)
    # bonus time: fast, bright, 140 bpm, four bars
    prog = [(60, "maj"), (65, "maj"), (67, "maj"), (60, "maj")]
    mel = [(bar * 4 + k * 0.5, root + 12 + (0, 4, 7, 12, 16, 12, 7, 4)[k], 0.5) for bar, (root, _) in enumerate(prog) for k in range(8)]
    M["clear_bgm"] = build_song(140, prog, mel, {
        "pad": 0.05, "bass": [0, 1, 2, 3], "bass_len": 0.5, "fifth": True, "arp": [0, 1, 2, 1], "arp_step": 0.25,
        "arp_kind": "bell", "arp_gain": 0.04, "drums": [(0, "kick"), (1, "snare"), (2, "kick"), (3, "snare"),
                                                        (0.5, "hat"), (1.5, "hat"), (2.5, "hat"), (3.5, "hat")],
        "drum_gain": {"kick": 0.3, "snare": 0.14, "hat": 0.06}, "lead": "square", "lead_gain": 0.07, "lead_decay": 0.2}, 73)
    return M


# ---------------------------------------------------------------- output

def write_wav(path, buf, peak=0.85, trim=True):
    top = max((abs(s) for s in buf.data), default=0.0) or 1.0
    gain = peak / top
    if trim:  # a silent tail would hold a channel for nothing
        end = len(buf.data)
        while end > 1 and abs(buf.data[end - 1]) < top * 0.002:
            end -= 1
        buf.data = buf.data[:end]
    frames = bytearray()
    for s in buf.data:
        v = int(round(max(-1.0, min(1.0, s * gain)) * 32767))
        frames += struct.pack("<h", v)
    tmp = path + ".tmp"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(buf.rate)
        w.writeframes(bytes(frames))
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Sound"))
    ap.add_argument("--only", nargs="*", help="clip names to make (default: all)")
    ap.add_argument("--list", action="store_true", help="print the clip names and exit")
    args = ap.parse_args()
    makers = {"fx": effects, "music": music}
    if args.list:
        print("\n".join(sorted(list(effects()) + list(music()))))
        return 0
    os.makedirs(args.out, exist_ok=True)
    total = 0
    for kind in ("fx", "music"):
        for name, buf in makers[kind]().items():
            if args.only and name not in args.only:
                continue
            path = os.path.join(args.out, name + ".wav")
            write_wav(path, buf, 0.7 if kind == "music" else 0.85, trim=kind != "music")
            size = os.path.getsize(path)
            total += size
            print(f"{name}.wav {len(buf.data) / buf.rate:.2f}s {size // 1024} KiB")
    print(f"total {total / 1048576:.2f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
