"""Sound effects, synthesised and encoded to MP3 with LAME.

Every sound is built from sines, plucked tones and filtered noise with a fixed random seed, then
written as 16-bit mono WAV at 44.1 kHz and encoded with `lame` at a constant 96 kbit/s without tags,
so the same input gives the same bytes on every run.
"""

import os
import subprocess
import tempfile
import wave

import numpy as np

RATE = 44100


def t_axis(duration):
    return np.arange(int(RATE * duration), dtype=np.float64) / RATE


def env(duration, attack, decay_time, shape="exp"):
    """Attack then decay to silence at the end of the duration."""
    t = t_axis(duration)
    a = np.clip(t / max(attack, 1e-4), 0, 1)
    if shape == "exp":
        d = np.exp(-t / max(decay_time, 1e-4))
    else:
        d = np.clip(1 - t / duration, 0, 1)
    fade = np.clip((duration - t) / 0.004, 0, 1)  # no click at the end
    return a * d * fade


def band(signal, low, high, soft=0.15):
    """Band-pass by shaping the spectrum with smooth edges."""
    n = len(signal)
    spec = np.fft.rfft(signal)
    f = np.fft.rfftfreq(n, 1.0 / RATE)
    lo = 1 / (1 + np.exp(-(f - low) / max(low * soft, 1.0)))
    hi = 1 / (1 + np.exp((f - high) / max(high * soft, 1.0)))
    return np.fft.irfft(spec * lo * hi, n)


def noise(rng, duration):
    return rng.standard_normal(int(RATE * duration))


def sine(freq, duration, phase=0.0):
    t = t_axis(duration)
    return np.sin(2 * np.pi * freq * t + phase)


def sweep(f0, f1, duration):
    t = t_axis(duration)
    f = f0 * (f1 / f0) ** (t / duration)
    return np.sin(2 * np.pi * np.cumsum(f) / RATE)


def bell(freq, duration, decay=0.35):
    partials = ((1.0, 1.0), (2.76, 0.45), (5.40, 0.22), (8.93, 0.1))
    out = np.zeros(int(RATE * duration))
    for ratio, amp in partials:
        out += amp * sine(freq * ratio, duration) * env(duration, 0.002, decay / ratio ** 0.7)
    return out


def pluck(freq, duration, brightness=0.5):
    out = np.zeros(int(RATE * duration))
    for k in range(1, 7):
        out += (brightness ** (k - 1)) * sine(freq * k, duration) * env(duration, 0.003, 0.25 / k ** 0.5)
    return out


def brass(freq, duration):
    out = np.zeros(int(RATE * duration))
    for k in range(1, 9):
        out += sine(freq * k, duration) / k * (0.9 ** k)
    vib = 1 + 0.004 * np.sin(2 * np.pi * 5.5 * t_axis(duration))
    return out * vib * env(duration, 0.03, duration * 0.9, "lin")


def place(total, at, signal):
    start = int(RATE * at)
    end = min(len(total), start + len(signal))
    total[start:end] += signal[:end - start]


def flick(rng, length=0.06, low=1800, high=7000, thump=0.25):
    s = band(noise(rng, length), low, high) * env(length, 0.0015, length * 0.3)
    s += thump * sine(170, length) * env(length, 0.001, 0.012)
    return s


def normalise(s, peak_db=-3.0):
    peak = np.max(np.abs(s))
    if peak == 0:
        return s
    return s / peak * 10 ** (peak_db / 20)


# The sounds ---------------------------------------------------------------------------------

def button(rng, pitch):
    d = 0.12
    s = sine(pitch, d) * env(d, 0.001, 0.035) + 0.35 * sine(pitch * 2.01, d) * env(d, 0.001, 0.02)
    s += 0.5 * band(noise(rng, d), 2000, 9000) * env(d, 0.0005, 0.004)
    return normalise(s, -4)


def dropdown(rng):
    d = 0.32
    n = noise(rng, d)
    t = t_axis(d)
    shape = np.sin(np.pi * np.clip(t / 0.26, 0, 1)) ** 2
    s = band(n, 700, 3800) * shape * env(d, 0.001, 10.0)
    s += 0.25 * sweep(300, 520, d) * shape
    return normalise(s, -5)


def pick(rng):
    return normalise(flick(rng, 0.07, 2200, 8000, 0.35), -5)


def drop(rng):
    d = 0.12
    s = band(noise(rng, d), 500, 3200) * env(d, 0.001, 0.022)
    s += 0.8 * sine(120, d) * env(d, 0.001, 0.03)
    return normalise(s, -4)


def turn(rng, variant):
    d = 0.11 + 0.02 * variant
    n = noise(rng, d)
    t = t_axis(d)
    centre = (1400 + 300 * variant) * (3.2 ** (t / d))
    # A moving band: mix two fixed bands by time for a cheap sweep.
    low = band(n, 900, 2600)
    high = band(n, 2600, 8000)
    mixk = np.clip((centre - 1400) / 3000, 0, 1)
    s = (low * (1 - mixk) + high * mixk) * env(d, 0.006, d * 0.35)
    return normalise(s, -5)


def hint(rng, variant):
    notes = {1: (1046.5, 1318.5, 1568.0), 2: (1174.7, 1480.0, 1760.0), 3: (1318.5, 1661.2, 1975.5)}[variant]
    total = np.zeros(int(RATE * 0.75))
    for i, f in enumerate(notes):
        place(total, i * 0.075, bell(f, 0.75 - i * 0.075, 0.3) * (1 - 0.15 * i))
    return normalise(total, -5)


def no_hint(rng):
    total = np.zeros(int(RATE * 0.34))
    for i, f in enumerate((311.1, 233.1)):
        d = 0.15
        tone = np.zeros(int(RATE * d))
        for k in (1, 3, 5):
            tone += sine(f * k, d) / (k * k)
        place(total, i * 0.16, band(tone, 80, 2500) * env(d, 0.005, 0.09))
    return normalise(total, -5)


def distribute(rng):
    total = np.zeros(int(RATE * 1.7))
    at = 0.0
    for i in range(24):
        place(total, at, flick(rng, 0.05, 1600 + rng.random() * 900, 7000, 0.3) * (0.75 + 0.25 * rng.random()))
        at += 0.055 + 0.012 * rng.random()
    return normalise(total, -4)


def auto_complete(rng):
    scale = (523.3, 587.3, 659.3, 784.0, 880.0, 1046.5, 1174.7, 1318.5, 1568.0)
    total = np.zeros(int(RATE * 1.3))
    for i, f in enumerate(scale):
        place(total, i * 0.09, pluck(f, 0.5, 0.45) * (0.8 + 0.02 * i))
    return normalise(total, -4)


def fireworks(rng):
    total = np.zeros(int(RATE * 2.8))
    for k, at in enumerate((0.0, 0.55, 1.0, 1.45)):
        d = 0.5
        boom = band(noise(rng, d), 40, 500) * env(d, 0.002, 0.09) * 1.4
        boom += 0.6 * sweep(140, 50, d) * env(d, 0.002, 0.08)
        place(total, at, boom)
        crackle = np.zeros(int(RATE * 1.0))
        for _ in range(70):
            pos = rng.random() ** 1.4 * 0.9
            c = band(noise(rng, 0.01), 2500, 9000) * env(0.01, 0.0003, 0.002)
            place(crackle, pos, c * (1 - pos) * (0.4 + 0.6 * rng.random()))
        place(total, at + 0.08, crackle * 0.8)
    return normalise(total, -3)


def level_clear(rng):
    total = np.zeros(int(RATE * 2.0))
    chords = ((261.6, 329.6, 392.0), (293.7, 349.2, 440.0), (329.6, 392.0, 493.9), (349.2, 440.0, 523.3))
    times = (0.0, 0.22, 0.44, 0.7)
    lengths = (0.24, 0.24, 0.28, 1.25)
    for chord, at, d in zip(chords, times, lengths):
        for f in chord:
            place(total, at, band(brass(f, d), 100, 4000) * 0.5)
    place(total, 0.7, bell(1046.5, 1.2, 0.5) * 0.35)
    return normalise(total, -3)


def undo(rng):
    d = 0.22
    n = noise(rng, d)
    t = t_axis(d)
    shape = (t / d) ** 2 * np.clip((d - t) / 0.02, 0, 1)
    k = t / d
    s = (band(n, 2500, 7000) * (1 - k) + band(n, 700, 2500) * k) * shape
    s += 0.4 * sine(660, d) * np.exp(-((t - d + 0.03) / 0.012) ** 2)
    return normalise(s, -5)


GAME_SOUNDS = {
    "snd_buttons_generic.mp3": lambda r: button(r, 880.0),
    "snd_hud_dropdown_menu_tab.mp3": dropdown,
    "snd_ingame_pick_card.mp3": pick,
    "snd_ingame_drop_card.mp3": drop,
    "snd_ingame_turn_new_card_var_01.mp3": lambda r: turn(r, 1),
    "snd_ingame_turn_new_card_var_02.mp3": lambda r: turn(r, 2),
    "snd_ingame_turn_new_card_var_03.mp3": lambda r: turn(r, 3),
    "snd_ingame_use_hint_var_01.mp3": lambda r: hint(r, 1),
    "snd_ingame_use_hint_var_02.mp3": lambda r: hint(r, 2),
    "snd_ingame_use_hint_var_03.mp3": lambda r: hint(r, 3),
    "snd_ingame_no_hint_error.mp3": no_hint,
    "snd_startgame_distribute_cards.mp3": distribute,
    "snd_endgame_auto_complete.mp3": auto_complete,
    "snd_endgame_level_clear_fireworks.mp3": fireworks,
    "snd_endgame_level_clear.mp3": level_clear,
    "snd_ingame_undo_move.mp3": undo,
}

LIBRARY_SOUNDS = {"snd_generic_button.mp3": lambda r: button(r, 700.0)}


def write_wav(samples, path):
    pcm = (np.clip(samples, -1, 1) * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def encode(samples, mp3_path, tmp):
    wav = os.path.join(tmp, os.path.basename(mp3_path) + ".wav")
    write_wav(samples, wav)
    os.makedirs(os.path.dirname(mp3_path), exist_ok=True)
    subprocess.run(["lame", "--quiet", "-m", "m", "-b", "96", "--cbr", "--noreplaygain", wav, mp3_path], check=True)


def write_sounds(out_dir):
    with tempfile.TemporaryDirectory() as tmp:
        for seed, (name, make) in enumerate(sorted(GAME_SOUNDS.items())):
            encode(make(np.random.default_rng(500 + seed)), os.path.join(out_dir, "assets/Sounds", name), tmp)
        for seed, (name, make) in enumerate(sorted(LIBRARY_SOUNDS.items())):
            encode(make(np.random.default_rng(900 + seed)), os.path.join(out_dir, "qklibrary/QKAssets/Sounds", name), tmp)
