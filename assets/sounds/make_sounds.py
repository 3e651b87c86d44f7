#!/usr/bin/env python3
"""Writes every sound of the game into this folder as 16-bit mono WAV files.

The sounds are synthesised here from sine tones, tone sweeps and seeded noise,
so the same script always writes the same files. Every sound is faded in and
out (no clicks), brought to the same loudness (its loudest 50 ms reach
TARGET_DB) and checked to stay below PEAK_LIMIT (never clipped).

    python3 make_sounds.py          # writes the files, prints their levels
"""
import math
import random
import struct
import wave
from pathlib import Path

RATE = 44100
TARGET_DB = -16.0  # loudness of the loudest 50 ms window, dB below full scale
PEAK_LIMIT = 0.89  # about -1 dBFS
WINDOW = int(0.05 * RATE)


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def tone(freq, seconds, decay=0.0, harmonics=((1, 1.0),), end_freq=None):
    """A tone of `freq` Hz (sliding to end_freq), its harmonics' weights given,
    dying away by exp(-decay * t)."""
    out = []
    phase = 0.0
    n = int(seconds * RATE)
    for i in range(n):
        t = i / RATE
        f = freq if end_freq is None else freq * (end_freq / freq) ** (i / max(1, n - 1))
        phase += 2 * math.pi * f / RATE
        value = sum(w * math.sin(k * phase) for k, w in harmonics)
        out.append(value * math.exp(-decay * t))
    return out


def noise_burst(seconds, rng, decay, smooth):
    """Seeded noise, low-passed by a running average of `smooth` samples."""
    out = []
    level = 0.0
    for i in range(int(seconds * RATE)):
        level += (rng.uniform(-1, 1) - level) / smooth
        out.append(level * math.exp(-decay * i / RATE))
    return out


def mix(base, sound, at):
    start = int(at * RATE)
    if len(base) < start + len(sound):
        base.extend([0.0] * (start + len(sound) - len(base)))
    for i, v in enumerate(sound):
        base[start + i] += v
    return base


def fade(samples, fade_in=0.004, fade_out=0.012):
    n = len(samples)
    a = max(1, int(fade_in * RATE))
    b = max(1, int(fade_out * RATE))
    for i in range(min(a, n)):
        samples[i] *= i / a
    for i in range(min(b, n)):
        samples[n - 1 - i] *= i / b
    return samples


def loudest_window_rms(samples):
    best = 0.0
    step = WINDOW // 4
    for start in range(0, max(1, len(samples) - WINDOW + 1), step):
        window = samples[start:start + WINDOW]
        best = max(best, math.sqrt(sum(v * v for v in window) / len(window)))
    return best


def normalised(samples):
    target = 10 ** (TARGET_DB / 20)
    gain = target / loudest_window_rms(samples)
    peak = max(abs(v) for v in samples) * gain
    if peak > PEAK_LIMIT:
        gain *= PEAK_LIMIT / peak
    return [v * gain for v in samples]


def write(name, samples):
    samples = normalised(fade(samples))
    peak = max(abs(v) for v in samples)
    assert peak <= PEAK_LIMIT + 1e-9, name
    frames = b"".join(struct.pack("<h", int(round(v * 32767))) for v in samples)
    with wave.open(str(Path(__file__).with_name(name + ".wav")), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)
    level = 20 * math.log10(loudest_window_rms(samples))
    print(f"{name:18} {len(samples) / RATE:5.2f} s  loudest 50 ms {level:6.1f} dBFS  peak {20 * math.log10(peak):5.1f} dBFS")


def bell(freq, seconds, decay):
    return tone(freq, seconds, decay, harmonics=((1, 1.0), (2, 0.35), (3, 0.12)))


def knock(freq, rng):
    """A short wooden knock: a quickly dying tone with a breath of noise."""
    body = tone(freq, 0.09, 45, harmonics=((1, 1.0), (2.7, 0.25)))
    return mix(body, [0.3 * v for v in noise_burst(0.02, rng, 200, 3)], 0)


def main():
    rng = random.Random(20261223)

    # The die tumbling on the board: knocks coming closer together, then still.
    roll = silence(0.0)
    at = 0.0
    gap = 0.09
    for k in range(7):
        mix(roll, [(0.9 - 0.08 * k) * v for v in knock(rng.uniform(900, 1500), rng)], at)
        at += gap
        gap *= 0.82
    write("dice_roll", roll)

    # A pawn's step, two of them in turn: a wooden tap.
    write("pawn_step_1", knock(620, rng))
    write("pawn_step_2", knock(700, rng))

    # Sent back to the yard: a falling whoop.
    write("pawn_killed", tone(820, 0.38, 4, harmonics=((1, 1.0), (3, 0.3), (5, 0.12)), end_freq=190))

    # Home: four notes rising.
    home = silence(0.0)
    for k, f in enumerate((523.25, 659.25, 783.99, 1046.5)):
        mix(home, bell(f, 0.35, 9), 0.08 * k)
    write("pawn_in_home", home)

    # The player's turn: two notes up, bright.
    mine = mix(bell(659.25, 0.3, 10), bell(880.0, 0.35, 8), 0.11)
    write("my_turn", mine)

    # Someone else's turn: one soft low note.
    write("opponent_turn", tone(440.0, 0.28, 11, harmonics=((1, 1.0), (2, 0.15))))

    # The clock running low, looped until it stops: tick, tock, once a second.
    warning = silence(1.0)
    mix(warning, fade(tone(1600.0, 0.05, 60)), 0.0)
    mix(warning, fade(tone(1200.0, 0.05, 60)), 0.5)
    write("time_warning", warning[: RATE])

    # A seat filled and freed in the waiting screen.
    write("player_join", tone(480.0, 0.16, 6, harmonics=((1, 1.0), (2, 0.2)), end_freq=960.0))
    write("player_left", tone(760.0, 0.22, 6, harmonics=((1, 1.0), (2, 0.2)), end_freq=360.0))

    # A player left the match: two notes down.
    gone = mix(bell(523.25, 0.25, 10), bell(392.0, 0.35, 8), 0.13)
    write("player_left_room", gone)

    # First place: a short fanfare.
    win = silence(0.0)
    for k, f in enumerate((523.25, 659.25, 783.99)):
        mix(win, bell(f, 0.22, 6), 0.13 * k)
    mix(win, bell(1046.5, 0.8, 3), 0.42)
    mix(win, bell(783.99, 0.8, 3.5), 0.42)
    write("win", win)

    # A chat bubble popping up.
    write("chat_bubble", tone(1100.0, 0.11, 25, end_freq=700.0))


if __name__ == "__main__":
    main()
