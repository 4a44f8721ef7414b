# sounds.py: the sound effects, synthesised with numpy (loops built from whole numbers of
# cycles and circular noise so that they repeat seamlessly), voices from espeak-ng shaped
# with sox, all encoded to 44 100 Hz MP3 by lame (mp3.py) at the peaks of mp3.PEAKS.
# The cutting loops are limited to a small crest factor, so that at their share of the
# peak budget they still sound well above the motor (CUT_OVER_MOTOR_DB, checked).
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import mp3  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
RATE = mp3.RATE
CUT_OVER_MOTOR_DB = 6.0  # least loudness (RMS) of every cutting loop above the motor


def frames(seconds):
    """Samples in the whole number of MP3 frames nearest to `seconds`."""
    return int(round(seconds * RATE / mp3.FRAME)) * mp3.FRAME


def tone(n, cycles, phase=0.0):
    """A sine that makes exactly `cycles` turns in n samples, so it loops cleanly."""
    return np.sin(2 * np.pi * cycles * np.arange(n) / n + phase)


def circular_noise(rng, n, lo, hi, tilt=0.0):
    """Noise band-limited to lo..hi Hz with a spectral tilt (dB per octave), periodic in n."""
    spec = np.fft.rfft(rng.standard_normal(n))
    f = np.fft.rfftfreq(n, 1 / RATE)
    gain = ((f >= lo) & (f <= hi)).astype(float)
    gain *= np.where(f > 0, (np.maximum(f, 1) / max(lo, 1)) ** (tilt / 6.02), 0)
    out = np.fft.irfft(spec * gain, n)
    return out / np.abs(out).max()


def band(x, lo, hi):
    """Band-pass by FFT (treats x as periodic; the one-shots are padded with silence)."""
    spec = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1 / RATE)
    spec[(f < lo) | (f > hi)] = 0
    return np.fft.irfft(spec, len(x))


def normalise(x, peak):
    return x * (peak / np.abs(x).max())


def limit(x, drive):
    """A soft limiter: raises the quiet parts towards the peaks (a smaller crest factor)."""
    return np.tanh(drive * normalise(x, 1)) / np.tanh(drive)


def motor(rng):
    """The lathe's motor: 24 Hz rotation with its harmonics, mains hum, a fan's rush and a
    faint whine, all in whole cycles of the 4.2-second loop."""
    n = frames(4.2)
    secs = n / RATE
    rot = 24.0
    x = np.zeros(n)
    for k, a in enumerate((0.5, 0.9, 0.45, 0.6, 0.25, 0.3, 0.15, 0.12)):
        x += a / (k + 1) ** 0.3 * tone(n, round(rot * (k + 1) * secs), rng.uniform(0, 6.28))
    x += 0.5 * tone(n, round(100 * secs)) + 0.2 * tone(n, round(200 * secs))
    x += 0.08 * tone(n, round(rot * 30 * secs)) * (1 + 0.3 * tone(n, round(rot * secs)))
    fan = circular_noise(rng, n, 80, 2500, -4) * (1 + 0.25 * tone(n, round(rot * secs)))
    return normalise(x, 1.0) + 0.45 * fan


def cutting(rng):
    """Steel on turning wood: a rough scrape pulsing with every turn, and crackling chips."""
    n = frames(2.1)
    secs = n / RATE
    turns = round(16 * secs)
    scrape = circular_noise(rng, n, 900, 9000, -2)
    pulse = 0.65 + 0.35 * np.abs(tone(n, turns)) ** 0.5
    flutter = 1 + 0.25 * circular_noise(rng, n, 20, 80)
    x = scrape * pulse * flutter
    crackle = np.zeros(n)
    for pos in rng.integers(0, n, 260):
        length = rng.integers(30, 200)
        idx = (pos + np.arange(length)) % n
        crackle[idx] += rng.uniform(0.3, 1.0) * np.exp(-np.arange(length) / (length / 4)) * rng.choice((-1, 1))
    crackle = np.real(np.fft.irfft(np.fft.rfft(crackle) * (np.fft.rfftfreq(n, 1 / RATE) > 1500), n))
    body = 0.25 * circular_noise(rng, n, 150, 600) * pulse
    x = normalise(x, 1) + 0.5 * normalise(crackle, 1) + body
    return limit(x, 3.0)


def sanding(rng):
    """Sandpaper on spinning wood: a fine hiss swelling with three strokes per loop."""
    n = frames(2.1)
    grit = circular_noise(rng, n, 1800, 14000, -1)
    strokes = 0.55 + 0.45 * np.sin(np.pi * 3 * np.arange(n) / n) ** 2
    rumble = 0.3 * circular_noise(rng, n, 120, 500)
    x = (grit + rumble) * strokes
    return limit(x, 4.0)


def lightsaber_hum(rng):
    """A beating low hum with a soft buzz on top; every component whole cycles of the loop."""
    n = frames(3.1)
    secs = n / RATE
    x = np.zeros(n)
    for f0 in (90.0, 91.5):
        c = round(f0 * secs)
        for k in range(1, 12):
            x += (0.8 / k) * tone(n, c * k, k * 0.7)
    wobble = 1 + 0.15 * tone(n, round(0.65 * secs * 3) or 2)
    buzz = circular_noise(rng, n, 2000, 6000) * 0.05
    return normalise(x, 1) * wobble + buzz


def lightsaber_hit(rng):
    """The blade biting into wood: the hum raised, sizzling bursts and crackle."""
    n = frames(1.05)
    secs = n / RATE
    x = np.zeros(n)
    for f0, a in ((110.0, 1.0), (165.0, 0.6), (223.0, 0.4)):
        c = round(f0 * secs)
        for k in range(1, 9):
            x += a / k * tone(n, c * k, k)
    sizzle = circular_noise(rng, n, 2500, 12000, 1)
    bursts = 0.5 + 0.5 * np.abs(circular_noise(rng, n, 4, 30))
    x = normalise(x, 1) + 0.8 * sizzle * bursts
    return limit(x, 2.5)


def decay(n, tau):
    return np.exp(-np.arange(n) / (tau * RATE))


def explosion(rng):
    """The wood bursting: a sharp crack, a low thud and splinters falling."""
    n = int(2.2 * RATE)
    t = np.arange(n) / RATE
    crack = band(rng.standard_normal(n), 600, 12000) * decay(n, 0.035)
    thud_freq = 70 * np.exp(-t * 3) + 35
    thud = np.sin(2 * np.pi * np.cumsum(thud_freq) / RATE) * decay(n, 0.35)
    rumble = band(rng.standard_normal(n), 30, 300) * decay(n, 0.5)
    debris = np.zeros(n)
    for k in range(70):
        pos = int(rng.uniform(0.05, 1.8) * RATE)
        length = int(rng.uniform(0.005, 0.03) * RATE)
        length = min(length, n - pos)
        debris[pos:pos + length] += rng.uniform(0.1, 0.6) * np.exp(-np.arange(length) / (length / 5)) * \
            rng.standard_normal(length)
    debris = band(debris, 800, 8000) * np.exp(-t * 1.2)
    x = normalise(crack, 1) + 0.9 * normalise(thud, 1) + 0.5 * normalise(rumble, 1) + 0.6 * normalise(debris, 1)
    x[:60] *= np.linspace(0, 1, 60)
    return limit(x, 2.0)


def overheated(rng, tmp):
    """The hot blade hisses and pings, and a voice says what happened: "Chisel overheated!"."""
    voice = speak("Chisel overheated!", "en+m3", 40, 150, tmp, "overheated", ["highpass", "120"])
    voice = limit(voice[:, 0] if voice.ndim == 2 else voice, 3.0)
    start = int(0.25 * RATE)
    n = start + len(voice) + int(0.3 * RATE)
    t = np.arange(n) / RATE
    hiss = band(rng.standard_normal(n), 3000, 14000) * (1 - np.exp(-t * 40)) * np.exp(-t * 4)
    ping = sum(np.sin(2 * np.pi * f * t) * np.exp(-t * d) for f, d in ((1870, 9), (3130, 12), (4410, 15)))
    x = 0.35 * normalise(hiss, 1) + 0.25 * normalise(ping, 1)
    x[start:start + len(voice)] += voice
    return limit(x, 2.0)


def coin(rng):
    """Short and bright: two quick bell notes, B5 then E6, done in a fifth of a second."""
    n = int(0.22 * RATE)
    t = np.arange(n) / RATE
    x = np.zeros(n)
    for start, f in ((0.0, 987.8), (0.06, 1318.5)):
        tt = np.clip(t - start, 0, None)
        on = t >= start
        note = sum(a * np.sign(np.sin(2 * np.pi * f * k * tt)) / k for k, a in ((1, 1.0), (3, 0.2)))
        note = 0.6 * note + 0.4 * np.sin(2 * np.pi * 2 * f * tt)
        x += on * note * np.exp(-tt * (10 if start else 30))
    x = band(np.concatenate([x, np.zeros(2000)]), 300, 12000)[:n]
    x = limit(x, 3.0)  # the notes ring on at nearly their first loudness
    x[-400:] *= np.linspace(1, 0, 400)
    return x


def buy(rng):
    """The till: a lever's clack, the drawer's rattle and a bell."""
    n = int(0.9 * RATE)
    t = np.arange(n) / RATE
    clack = band(rng.standard_normal(n), 1000, 8000) * decay(n, 0.008)
    rattle = band(rng.standard_normal(n), 2000, 9000) * np.clip((t - 0.05) / 0.02, 0, 1) * np.exp(-np.clip(t - 0.05, 0, None) * 25) * \
        (0.5 + 0.5 * np.sign(np.sin(2 * np.pi * 38 * t)))
    bell_t = np.clip(t - 0.12, 0, None)
    bell = (t > 0.12) * sum(a * np.sin(2 * np.pi * f * bell_t) * np.exp(-bell_t * d)
                            for f, a, d in ((1568, 1.0, 3.5), (3920, 0.5, 5), (4704, 0.35, 6), (6272, 0.2, 8)))
    return 0.6 * normalise(clack, 1) + 0.35 * normalise(rattle, 1) + 0.6 * normalise(bell, 1)


def speak(text, voice, pitch, speed, tmp, name, extra_sox=()):
    """espeak-ng at 22 050 Hz, brought to 44 100 Hz and shaped by sox."""
    raw = os.path.join(tmp, name + "_raw.wav")
    out = os.path.join(tmp, name + ".wav")
    subprocess.run(["espeak-ng", "-v", voice, "-p", str(pitch), "-s", str(speed), "-w", raw, text], check=True)
    subprocess.run(["sox", "-R", "-D", raw, "-r", str(RATE), "-b", "16", out, "rate", "-v"] + list(extra_sox),
                   check=True)
    return mp3.read_wav(out)


def awwyeah(rng, tmp):
    """A pleased voice: a drawn-out, low "aww yeah" with a touch of room."""
    voice = speak("Awwwww yeah!", "en-us+m3", 35, 110, tmp, "aww",
                  ["pitch", "-250", "overdrive", "4", "gain", "-6", "reverb", "25", "50", "60"])
    voice = voice[:, 0] if voice.ndim == 2 else voice
    return np.concatenate([voice, np.zeros(2000)])


def hayjoo(rng, tmp):
    """A small crowd cheering: several voices shouting at their own pitch, with applause."""
    shouts = [("Hey! Yoo hoo!", "en+m1", 60, 160, 0.0), ("Yeah!", "en+f3", 70, 150, 0.12),
              ("Hooray!", "en+m3", 40, 140, 0.25), ("Woo hoo!", "en+f2", 80, 170, 0.35),
              ("Yeah! Yeah!", "en+m7", 50, 180, 0.5)]
    n = int(2.6 * RATE)
    mix = np.zeros((n, 2))
    for k, (text, voice, pitch, speed, start) in enumerate(shouts):
        v = speak(text, voice, pitch, speed, tmp, "shout%d" % k, ["gain", "-6", "reverb", "30"])
        v = v if v.ndim == 1 else v.mean(axis=1)
        v = normalise(v, 1)
        pos = int(start * RATE)
        length = min(len(v), n - pos)
        pan = (k / (len(shouts) - 1)) * 0.8 + 0.1
        mix[pos:pos + length, 0] += v[:length] * (1 - pan)
        mix[pos:pos + length, 1] += v[:length] * pan
    claps = np.zeros((n, 2))
    for k in range(140):
        pos = int(rng.uniform(0.05, 2.3) * RATE)
        length = min(int(0.012 * RATE), n - pos)
        burst = rng.standard_normal(length) * np.exp(-np.arange(length) / (length / 4))
        pan = rng.uniform(0.1, 0.9)
        claps[pos:pos + length, 0] += burst * (1 - pan)
        claps[pos:pos + length, 1] += burst * pan
    claps[:, 0] = band(claps[:, 0], 800, 9000)
    claps[:, 1] = band(claps[:, 1], 800, 9000)
    fade = np.ones(n)
    fade[-int(0.6 * RATE):] = np.linspace(1, 0, int(0.6 * RATE))
    return limit(normalise(mix, 1) + 0.35 * normalise(claps, 1), 3.0) * fade[:, None]


def rms_db(path):
    x = mp3.decode(path)
    return 10 * np.log10(np.mean(x ** 2))


def check_cutting_over_motor():
    motor = rms_db(os.path.join(OUT, "motor.mp3"))
    for name in ("cutting.mp3", "sanding.mp3", "lightsaberhit.mp3"):
        over = rms_db(os.path.join(OUT, name)) - motor
        if over < CUT_OVER_MOTOR_DB:
            raise SystemExit("%s: only %.1f dB above the motor, %.0f wanted" % (name, over, CUT_OVER_MOTOR_DB))


def main():
    os.makedirs(OUT, exist_ok=True)
    P = mp3.PEAKS
    loops = [("motor.mp3", motor, 1, P["motor"]), ("cutting.mp3", cutting, 2, P["cutting"]),
             ("sanding.mp3", sanding, 3, P["cutting"]), ("lightsaberalways.mp3", lightsaber_hum, 4, P["hum"]),
             ("lightsaberhit.mp3", lightsaber_hit, 5, P["cutting"])]
    for name, make, seed, peak in loops:
        mp3.encode_loop(make(np.random.default_rng(seed)), os.path.join(OUT, name), kbps=80, peak=peak)
    shots = [("explosion.mp3", explosion, 6, P["event"]), ("coin.mp3", coin, 8, P["event"]),
             ("buy.mp3", buy, 9, P["lobby_effect"])]
    for name, make, seed, peak in shots:
        mp3.encode(make(np.random.default_rng(seed)), os.path.join(OUT, name), kbps=96, peak=peak)
    with tempfile.TemporaryDirectory() as tmp:
        mp3.encode(overheated(np.random.default_rng(7), tmp), os.path.join(OUT, "overheated.mp3"), kbps=96,
                   peak=P["event"])
        mp3.encode(awwyeah(np.random.default_rng(10), tmp), os.path.join(OUT, "awwyeah.mp3"), kbps=96,
                   peak=P["lobby_effect"])
        mp3.encode(hayjoo(np.random.default_rng(11), tmp), os.path.join(OUT, "hayjoo.mp3"), kbps=112,
                   peak=P["event"])
    check_cutting_over_motor()


if __name__ == "__main__":
    main()
