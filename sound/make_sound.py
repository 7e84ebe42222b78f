#!/usr/bin/env python3
"""Synthesises one of the game's sounds with sox and writes it as OGG Vorbis.

    make_sound.py NAME OUT.ogg [--sox sox]      (make_sound.py --list prints the names)

Every sound is built from sox's generators (tones, plucked strings, noise) and effects. The
building blocks are rendered as 32-bit float WAV in a scratch folder, mixed with an offset each,
and only the finished mix is normalised and encoded, so nothing clips on the way.

Loops (music and ambience) are rendered a little longer than one pass; the overhang is then
cross-faded into the start (linear for repeating music, equal-power for noise), which makes the
last sample run on into the first: no click when the player wraps around.
"""
import argparse
import math
import os
import random
import subprocess
import sys
import tempfile

RATE = 44100
SOX = "sox"
WORK = ""
_serial = 0

NOTE = {n: i for i, n in enumerate(["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"])}


def hz(name):
    """'A4' -> 440.0, 'C#3' -> 138.6."""
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((NOTE[pitch] + 12 * (octave + 1) - 69) / 12)


def sox(*args):
    subprocess.run([SOX, "-V1", "-R", *map(str, args)], check=True)  # -R: the same noise every build


def tmp():
    global _serial
    _serial += 1
    return os.path.join(WORK, f"p{_serial}.wav")


FMT = ["-r", RATE, "-e", "floating-point", "-b", "32"]


def synth(length, *spec, effects=(), channels=1):
    """A generated part: sox -n ... synth length spec..., then effects."""
    out = tmp()
    sox("-n", *FMT, "-c", channels, out, "synth", length, *spec, *effects)
    return out


def effect(src, *effects):
    out = tmp()
    sox(src, *FMT, out, *effects)
    return out


def at(src, seconds):
    """The part shifted to start at the given time."""
    return effect(src, "pad", f"{seconds:.4f}") if seconds > 0 else src


def mix(parts, *effects, volumes=None):
    """Sums parts (each at volume 1 unless given), then applies effects."""
    if len(parts) == 1 and not volumes:
        return effect(parts[0], *effects) if effects else parts[0]
    out = tmp()
    args = []
    for i, p in enumerate(parts):
        args += ["-v", volumes[i] if volumes else 1, p]
    # Mixing many parts at once needs sox's file limit; mix in chunks of 24.
    if len(parts) > 24:
        chunks = [mix(parts[i:i + 24], volumes=volumes[i:i + 24] if volumes else None)
                  for i in range(0, len(parts), 24)]
        return mix(chunks, *effects)
    sox("-m", *args, *FMT, out, *effects)
    return out


def concat(*parts):
    out = tmp()
    sox(*parts, *FMT, out)
    return out


def fit(src, seconds):
    """Exactly this long: trimmed, or padded with silence."""
    return effect(src, "pad", "0", f"{seconds}", "trim", "0", f"{seconds}")


def loop(src, length, xfade, kind="t"):
    """Turns a render of at least length + xfade seconds into a seamless loop of length."""
    head = effect(src, "trim", 0, xfade, "fade", kind, xfade)
    tail = effect(src, "trim", length, xfade, "fade", kind, 0, xfade, xfade)
    body = effect(src, "trim", xfade, length - xfade)
    return concat(mix([head, tail]), body)


def events(times, make, total):
    """One part per (time, arg) from make(arg), placed and mixed, exactly total long."""
    parts = [at(make(arg), t) for t, arg in times if t < total]
    return fit(mix(parts), total)


# ---- interface sounds -------------------------------------------------------------------------
def click():
    tick = synth(0.05, "sine", 1800, effects=("fade", "p", 0.001, 0.05, 0.045))
    body = synth(0.05, "pinknoise", effects=("highpass", 1200, "lowpass", 5000, "fade", "p", 0.001, 0.05, 0.048))
    return mix([tick, body], "gain", -3, volumes=[0.7, 0.4])


def chime(notes, step, ring, gap_decay=0.9):
    parts = []
    for i, n in enumerate(notes):
        tone = synth(ring, "sine", hz(n), "sine", hz(n) * 2.01, channels=2,
                     effects=("remix", "1v0.8,2v0.15", "fade", "p", 0.004, ring, ring - 0.01))
        parts.append(at(tone, i * step))
    return mix(parts, "pad", 0, 0.25, "reverb", 30, 50, 40, "gain", -2)


def message_vedra():
    # Incoming: two soft bell notes, a falling fourth that sounds like a question.
    return chime(["A5", "E5"], 0.11, 0.55)


def message_user():
    # Sent: a short rising bubble.
    return synth(0.12, "sine", "520:1040", effects=("fade", "h", 0.005, 0.12, 0.07, "pad", 0, 0.12, "reverb", 15, "gain", -3))


def texttospeech():
    swell = synth(0.7, "pinknoise", effects=("bandpass", 1800, "2q", "fade", "h", 0.3, 0.7, 0.35))
    tone = synth(0.7, "sine", hz("E4"), "sine", hz("B4"), channels=2,
                 effects=("remix", "-", "fade", "h", 0.2, 0.7, 0.4))
    return mix([swell, tone], "pad", 0, 0.3, "reverb", 40, volumes=[0.5, 0.4])


def image_received():
    shutter = [at(synth(0.03, "whitenoise", effects=("bandpass", 3000, "1q", "fade", "p", 0.001, 0.03, 0.025)), t)
               for t in (0, 0.07)]
    bell = at(chime(["E6"], 0, 0.5), 0.12)
    return mix(shutter + [bell], "gain", -2, volumes=[0.6, 0.45, 0.5])


def decision_appear():
    return chime(["C5", "E5", "G5"], 0.08, 0.6)


def decision_click():
    tick = synth(0.06, "sine", 900, effects=("fade", "p", 0.001, 0.06, 0.055))
    knock = synth(0.06, "brownnoise", effects=("lowpass", 1500, "fade", "p", 0.001, 0.06, 0.055))
    return mix([tick, knock], "pad", 0, 0.08, "reverb", 10, volumes=[0.7, 0.5])


def user_send():
    return synth(0.3, "pinknoise", effects=("sinc", "600-5000", "fade", "h", 0.12, 0.3, 0.17, "gain", -4))


def vedra_start():
    # The logo's sting: a low hit, then a minor chord that opens up and fades.
    boom = synth(2.2, "sine", "90:38", effects=("fade", "p", 0.005, 2.2, 2.1))
    hit = synth(0.4, "brownnoise", effects=("lowpass", 400, "fade", "p", 0.002, 0.4, 0.38))
    chord = [at(synth(2.8, "sawtooth", hz(n), effects=("lowpass", 1400, "fade", "h", 0.6, 2.8, 1.8)), 0.15)
             for n in ("A3", "C4", "E4", "A4")]
    bell = at(chime(["E6", "A5"], 0.3, 1.6), 0.4)
    return mix([boom, hit, *chord, bell], "pad", 0, 0.8, "reverb", 70, 40, 100, "gain", -2,
               volumes=[0.8, 0.5, 0.12, 0.12, 0.12, 0.1, 0.35])


# ---- music ----------------------------------------------------------------------------------
def pad_chord(notes, length, cutoff=900):
    voices = []
    for n in notes:
        f = hz(n)
        voices.append(synth(length, "sawtooth", f, "sawtooth", f * 1.004, channels=2,
                            effects=("remix", "-", "lowpass", cutoff, "lowpass", cutoff * 1.5,
                                     "fade", "h", length * 0.3, length, length * 0.4)))
    return mix(voices)


def music(length, xfade, parts_for_pass, bus=("reverb", 60, 50, 100, 100)):
    """Renders one pass, lays a copy of it one pass later (so the overhang holds how the next pass
    begins, with this pass's tails under it) and loops the result."""
    total = length + xfade
    one = mix(parts_for_pass(0))
    full = fit(mix([one, at(one, length)]), total)
    stereo = effect(full, "channels", 2, *bus)
    return loop(fit(stereo, total), length, xfade, "t")


def loop_theme():
    # The main theme: slow minor pads, a low drone, a few plucked notes like drops on glass.
    chords = [("A2", "C3", "E3", "A3"), ("F2", "A2", "C3", "E3"), ("D2", "F2", "A2", "D3"), ("E2", "G#2", "B2", "E3")]
    melody = [(0.8, "E5"), (3.2, "C5"), (5.6, "B4"), (10.8, "A4"), (13.2, "C5"), (20.8, "F5"),
              (23.2, "E5"), (25.6, "D5"), (30.8, "B4"), (33.6, "G#4"), (36.0, "E5")]

    def one_pass(t0):
        parts = [at(pad_chord(c, 14), t0 + i * 10) for i, c in enumerate(chords)]
        parts += [at(synth(3.5, "pluck", hz(n), effects=("gain", -8, "echo", 0.8, 0.7, 420, 0.35)), t0 + t)
                  for t, n in melody]
        return parts

    drone = synth(40, "sine", hz("A1"), effects=("tremolo", 0.125, 30, "gain", -10))
    return music(40, 4, lambda t0: one_pass(t0) + [drone])


def music_chase():
    # Pursuit: a pulsing low ostinato at 120 beats a minute, a thump on every beat, a high
    # dissonant pair that beats against itself.
    beat = 0.5
    # One bar of two seconds, rendered once and repeated: every note dies within the bar.
    notes = [at(synth(0.22, "square", hz("D2" if i not in (6, 7) else "F2"),
                      effects=("lowpass", 500, "fade", "p", 0.005, 0.22, 0.18, "gain", -14)), i * beat / 2)
             for i in range(8)]
    thumps = [at(synth(0.25, "sine", "70:40", effects=("fade", "p", 0.003, 0.25, 0.22, "gain", -4)), i * beat)
              for i in range(4)]
    bar = fit(mix(notes + thumps), 2.0)
    ostinato = effect(bar, "repeat", 15)

    def one_pass(t0):
        parts = [at(ostinato, t0)]
        for t in (0, 8, 16, 24):
            parts.append(at(synth(8, "sine", hz("D6"), "sine", hz("D#6"), channels=2,
                                  effects=("remix", "-", "fade", "h", 3, 8, 4, "gain", -30)), t0 + t))
        return parts
    return music(32, 3, one_pass, bus=("reverb", 40, 50, 80, 100))


def music_hollow():
    # Empty places: a cold drone cluster that breathes, and a metallic ping now and then.
    def one_pass(t0):
        parts = [at(synth(20, "sine", hz(n), "sine", hz(n) * 1.003, channels=2,
                          effects=("remix", "-", "fade", "h", 6, 20, 8, "gain", -12)), t0 + t)
                 for t, n in ((0, "C2"), (0, "G2"), (9, "C#3"), (18, "F#2"), (18, "C3"), (27, "G#2"))]
        parts += [at(synth(3, "pluck", hz(n), effects=("highpass", 800, "gain", -10, "echo", 0.8, 0.6, 700, 0.4, "echo", 0.8, 0.6, 1400, 0.2)), t0 + t)
                  for t, n in ((4.5, "G6"), (13.0, "C#7"), (22.5, "F#6"), (31.0, "G6"))]
        return parts
    return music(36, 6, one_pass, bus=("phaser", 0.6, 0.66, 3, 0.4, 0.2, "-t", "reverb", 80, 40, 100, 100))


def music_dawn():
    # Morning: major pads and a gentle arpeggio.
    chords = [("C3", "E3", "G3", "C4"), ("G2", "B2", "D3", "G3"), ("A2", "C3", "E3", "A3"), ("F2", "A2", "C3", "F3")]
    arps = {0: ["C5", "E5", "G5", "E5"], 1: ["B4", "D5", "G5", "D5"], 2: ["A4", "C5", "E5", "C5"], 3: ["A4", "C5", "F5", "C5"]}

    def one_pass(t0):
        parts = [at(pad_chord(c, 14, cutoff=1400), t0 + i * 10) for i, c in enumerate(chords)]
        for i in range(4):
            for k in range(8):
                parts.append(at(synth(2, "pluck", hz(arps[i][k % 4]), effects=("gain", -13)), t0 + i * 10 + 1 + k * 1.1))
        return parts
    return music(40, 4, one_pass)


# ---- ambience and story sounds ------------------------------------------------------------------
def ambience(length, xfade, make):
    return loop(make(length + xfade), length, xfade, "q")


def amb_rain():
    def make(total):
        hiss = synth(total, "pinknoise", effects=("highpass", 500, "lowpass", 7000, "gain", -6))
        rumble = synth(total, "brownnoise", effects=("lowpass", 350, "gain", -4))
        rng = random.Random(7)
        drops = [at(synth(0.02, "whitenoise", effects=("bandpass", rng.uniform(2000, 5000), "3q", "fade", "p", 0.001, 0.02, 0.018)), rng.uniform(0, total - 0.05))
                 for _ in range(60)]
        drops = fit(mix(drops), total)
        return mix([hiss, rumble, drops], "channels", 2, "reverb", 30, 50, 100, 100, volumes=[0.6, 0.5, 0.12])
    return ambience(20, 2, make)


def amb_heartbeat():
    # 66 beats a minute, "lub-dub"; whole beats fill the loop, so the seam lies in the silence.
    period = 60 / 66
    lub = synth(0.16, "sine", "62:40", effects=("lowpass", 200, "fade", "p", 0.004, 0.16, 0.14))
    dub = synth(0.13, "sine", "55:38", effects=("lowpass", 200, "fade", "p", 0.004, 0.13, 0.11, "gain", -4))
    beats = 12
    length = beats * period
    parts = []
    for i in range(beats + 2):
        parts += [at(lub, i * period), at(dub, i * period + 0.24)]
    return loop(fit(mix(parts, "reverb", 20), length + 0.5), length, 0.5, "t")


def amb_phone_ring():
    # A mobile's trill: 1.6 s of ringing, 2.4 s of quiet; the loop starts and ends in the quiet.
    def burst(_):
        a = synth(0.04, "sine", 1240, "sine", 2480, channels=2, effects=("remix", "1v0.8,2v0.2", "fade", "p", 0.003, 0.04, 0.003))
        b = synth(0.04, "sine", 1560, "sine", 3120, channels=2, effects=("remix", "1v0.8,2v0.2", "fade", "p", 0.003, 0.04, 0.003))
        return concat(a, b)
    ring = events([(0.3 + i * 0.08, None) for i in range(20)], burst, 4.0)
    buzz = at(synth(1.6, "square", 160, effects=("lowpass", 300, "fade", "p", 0.02, 1.6, 0.05, "gain", -18)), 0.3)
    return fit(mix([ring, fit(buzz, 4.0)], "reverb", 20, volumes=[0.7, 0.5]), 4.0)


def amb_steps():
    # Footsteps on gravel, a little under two a second, over a faint wind.
    period = 0.56
    rng = random.Random(3)

    def step(i):
        crunch = synth(0.16, "whitenoise", effects=("bandpass", rng.uniform(900, 1500), "0.8q", "fade", "p", 0.004, 0.16, 0.15))
        thud = synth(0.12, "sine", "110:60", effects=("fade", "p", 0.003, 0.12, 0.11))
        return mix([crunch, thud], volumes=[0.6 if i % 2 else 0.5, 0.5])

    length = 16 * period
    def make(total):
        steps = events([(i * period + rng.uniform(-0.02, 0.02), i) for i in range(int(total / period) + 1)], step, total)
        wind = synth(total, "brownnoise", effects=("lowpass", 400, "gain", -18))
        return mix([steps, wind], "reverb", 15)
    return ambience(length, 0.6, make)


def amb_wind():
    def make(total):
        return synth(total, "brownnoise", "brownnoise", channels=2,
                     effects=("bandpass", 500, "0.7q", "tremolo", 0.09, 60, "phaser", 0.8, 0.74, 4, 0.4, 0.15, "-s"))
    return ambience(24, 3, make)


def sfx_knock():
    # Three knocks on a wooden door, in a hallway.
    def knock(_):
        body = synth(0.14, "sine", "190:120", effects=("fade", "p", 0.002, 0.14, 0.13))
        wood = synth(0.09, "brownnoise", effects=("bandpass", 700, "1q", "fade", "p", 0.001, 0.09, 0.085))
        return mix([body, wood], volumes=[0.8, 0.8])
    knocks = events([(0.05, 0), (0.45, 1), (0.85, 2)], knock, 2.4)
    return fit(effect(knocks, "reverb", 45, 50, 60), 2.4)


def sfx_static():
    # A burst of radio static that swells and breaks off.
    noise = synth(1.4, "whitenoise", effects=("bandpass", 2500, "0.5q", "tremolo", 37, 80, "fade", "h", 0.3, 1.4, 0.2))
    hum = synth(1.4, "sawtooth", 100, effects=("lowpass", 600, "fade", "h", 0.3, 1.4, 0.2, "gain", -16))
    return mix([noise, hum], volumes=[0.7, 0.4])


SOUNDS = {
    "click": click, "message_vedra": message_vedra, "message_user": message_user,
    "texttospeech": texttospeech, "image_received": image_received,
    "decision_appear": decision_appear, "decision_click": decision_click,
    "user_send": user_send, "vedra_start": vedra_start,
    "loop": loop_theme, "music_chase": music_chase, "music_hollow": music_hollow, "music_dawn": music_dawn,
    "amb_rain": amb_rain, "amb_heartbeat": amb_heartbeat, "amb_phone_ring": amb_phone_ring,
    "amb_steps": amb_steps, "amb_wind": amb_wind, "sfx_knock": sfx_knock, "sfx_static": sfx_static,
}
# Music and ambience are stereo loops; interface sounds and one-shots stay mono (smaller).
STEREO = {"loop", "music_chase", "music_hollow", "music_dawn", "amb_rain", "amb_wind", "vedra_start"}
LOOPS = {"loop", "music_chase", "music_hollow", "music_dawn",
         "amb_rain", "amb_wind", "amb_heartbeat", "amb_steps", "amb_phone_ring"}
# Loudness by role, as RMS in dBFS: the music lies under the chat, the ambience under the music's
# level, the interface sounds are short and simply peak-normalised. No peak goes above -1.5 dBFS
# (Vorbis overshoots a little on decoding).
TARGET_RMS = {"loop": -21, "music_chase": -21, "music_hollow": -21, "music_dawn": -21,
              "amb_rain": -24, "amb_wind": -24, "amb_heartbeat": -22, "amb_steps": -23,
              "amb_phone_ring": -22}
PEAK = -1.5


def level(path):
    """(peak, rms) in dBFS of a rendered part."""
    res = subprocess.run([SOX, path, "-n", "stat"], capture_output=True, text=True, check=True)
    vals = {}
    for line in res.stderr.splitlines():
        key, _, value = line.partition(":")
        vals[key.strip()] = value.strip()
    peak = float(vals["Maximum amplitude"]) or 1e-9
    peak = max(peak, abs(float(vals["Minimum amplitude"])))
    rms = float(vals["RMS     amplitude"]) or 1e-9
    return 20 * math.log10(peak), 20 * math.log10(rms)


def gain_for(name, path):
    peak, rms = level(path)
    gain = PEAK - peak
    if name in TARGET_RMS:
        gain = min(gain, TARGET_RMS[name] - rms)
    return gain


def main():
    global SOX, WORK
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("name", nargs="?")
    ap.add_argument("out", nargs="?")
    ap.add_argument("--sox", default="sox")
    ap.add_argument("--list", action="store_true", help="print the names of all sounds")
    args = ap.parse_args()
    if args.list:
        print("\n".join(SOUNDS))
        return
    if args.name not in SOUNDS or not args.out:
        ap.error(f"give one of: {', '.join(SOUNDS)} and an output file")
    SOX = args.sox
    out_dir = os.path.dirname(os.path.abspath(args.out))
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=out_dir, prefix=f".{args.name}-") as WORK:
        raw = SOUNDS[args.name]()
        if args.name not in LOOPS:
            # A one-shot starts and ends at silence, whatever its last effect left there.
            raw = effect(raw, "fade", "q", 0.002, "-0", 0.03)
        channels = 2 if args.name in STEREO else 1
        encoded = os.path.join(WORK, "out.ogg")
        # Quality 3 for the stereo loops, 4 for the short mono sounds.
        sox(raw, "-C", 3 if channels == 2 else 4, "-r", RATE, "-c", channels, encoded,
            "gain", f"{gain_for(args.name, raw):.2f}")
        os.replace(encoded, args.out)


if __name__ == "__main__":
    main()
