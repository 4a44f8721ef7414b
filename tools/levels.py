# levels.py: measures the sound files of a data directory as the game will hear them
# (decoded with libmad through sox): each file's RMS and peak, every cutting loop's
# loudness above the motor, and the play mix of the music, the motor, a cutting loop and
# the coin added sample by sample and clipped as the game's mixer does, at ten start
# offsets of the effects, 0.3 s apart, over the first seconds of the music.
#   /usr/bin/python3 tools/levels.py [data]
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import mp3  # noqa: E402

DATA = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
MUSIC = ["vrondelpop.mp3", "talttapop.mp3", "lightsaberpop.mp3"]
CUTTING = {"cutting.mp3": [], "sanding.mp3": [], "lightsaberhit.mp3": ["lightsaberalways.mp3"]}
OFFSETS = np.arange(0, 3.0, 0.3)  # seconds between the music's and the effects' starts
FULL = 32767


def db(x):
    return 20 * np.log10(max(x, 1e-9))


def stereo(path):
    """The file's samples as int16 frames (n, 2), a mono file heard on both channels."""
    out = mp3.decode(path)
    channels = int(subprocess.run(["soxi", "-c", path], check=True, capture_output=True, text=True).stdout)
    if channels == 2:
        out = out.reshape(-1, 2)
    else:
        out = np.repeat(out[:, None], 2, axis=1)
    return np.round(out * 32768).astype(np.int64)


def looped(x, n, start):
    """A loop played from sample frame `start` for n frames."""
    idx = (start + np.arange(n)) % len(x)
    return x[idx]


def main():
    names = sorted(n for n in os.listdir(DATA) if n.endswith(".mp3"))
    sounds = {n: stereo(os.path.join(DATA, n)) for n in names}
    print("file                    RMS dBFS  peak dBFS")
    for n in names:
        x = sounds[n] / 32768.0
        print("%-22s %9.1f %10.1f" % (n, db(np.sqrt(np.mean(x ** 2))), db(np.abs(x).max())))
    motor_rms = np.sqrt(np.mean((sounds["motor.mp3"] / 32768.0) ** 2))
    print()
    for n in CUTTING:
        rms = np.sqrt(np.mean((sounds[n] / 32768.0) ** 2))
        print("%-22s %+5.1f dB over the motor" % (n, db(rms) - db(motor_rms)))
    print()
    coin = sounds["coin.mp3"]
    for music in MUSIC:
        for cut, companions in CUTTING.items():
            n = len(sounds[music])
            worst, clipped = 0, 0
            for offset in OFFSETS:
                start = int(offset * mp3.RATE)
                mix = sounds[music] + looped(sounds["motor.mp3"], n, start) + looped(sounds[cut], n, start)
                for c in companions:
                    mix = mix + looped(sounds[c], n, start)
                # the coin rings six times after a 1000-point piece, from the start
                rings = np.tile(coin, (6, 1))[:n]
                mix[:len(rings)] += rings
                worst = max(worst, int(np.abs(mix).max()))
                clipped += int(np.count_nonzero(np.abs(mix) > FULL))
            print("%-18s + motor + %-18s%s + coin: peak %6.1f dBFS, %d samples clipped" % (
                music, cut, "+ hum " if companions else "", db(worst / 32768.0), clipped))


if __name__ == "__main__":
    main()
