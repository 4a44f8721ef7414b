# mp3.py: MP3 encoding for the game's sounds with lame, shared by sounds.py and music.py.
#
# The game decodes a whole file with libmad and loops the samples it got, so a loop must
# decode to exactly one period, and its first samples decode without the history (the
# previous granule's overlap and the synthesis filter) that a longer stream would give them.
# encode_loop() therefore encodes several periods without the bit reservoir, keeps the frames
# of one period from the middle, and has the period begin with 12 ms of silence between short
# fades, the stretch in which that missing history would otherwise show as a click.
# Every file ends with an ID3v1 tag: libmad only decodes a frame when at least 8 bytes follow
# it, so without the tag the last frame would be lost.
import os
import subprocess
import tempfile
import wave

import numpy as np

# The game's mixer adds the music and every playing effect at the level it was
# recorded at and clips the sum. So the files' peaks, as decoded, form a budget:
# what can sound together must stay below full scale. The events the player
# must notice (the coin of a banked piece, the explosion, the overheat voice
# and the cheer of a passed level) come with the music and the motor, and
# their peaks fit beside them:
#   0.36 + 0.10 + 0.45 = 0.91.
# They are limited to a small crest factor, so that at that peak they stand
# well above the music and the motor. A piece banked when the time runs out
# rings the coin over a cutting loop too (0.36 + 0.10 + 0.30 + 0.06 + 0.45 on
# paper); the peaks of those never meet, which levels.py shows on the mix.
# Around the menus and the shop only the lobby music plays under one effect at
# a time.
PEAKS = {
    "music": 0.36,
    "motor": 0.10,
    "cutting": 0.30,       # cutting, sanding, lightsaberhit
    "hum": 0.06,           # lightsaberalways
    "event": 0.45,         # coin, explosion, overheated, hayjoo: heard over music and motor
    "lobby_effect": 0.60,  # buy, awwyeah
}

RATE = 44100
FRAME = 1152           # samples per MPEG-1 layer III frame
DECODER_DELAY = 1105   # lame's encoder delay plus libmad's decoder delay, in samples
SEAM_SILENCE = 560     # samples of silence at the start of a loop
SEAM_FADE = 200        # samples of fade on either side of it
ID3V1 = b"TAG" + bytes(125)
BITRATES = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]


def write_wav(path, pcm):
    """pcm: float array in [-1, 1], shape (n,) for mono or (n, 2) for stereo."""
    pcm = np.asarray(pcm, float)
    channels = 1 if pcm.ndim == 1 else pcm.shape[1]
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes((np.clip(pcm, -1, 1) * 32767).round().astype("<i2").tobytes())


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getframerate() == RATE and w.getsampwidth() == 2, path
        data = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(float) / 32768
        return data.reshape(-1, w.getnchannels()) if w.getnchannels() > 1 else data


def _lame(wav_path, mp3_path, kbps, stereo, extra=()):
    mode = "j" if stereo else "m"
    subprocess.run(["lame", "--quiet", "-t", "--noreplaygain", "-b", str(kbps), "--cbr", "-m", mode,
                    "--resample", "44.1"] + list(extra) + [wav_path, mp3_path], check=True)


def _frames(data):
    offsets, pos = [], 0
    while pos + 4 <= len(data):
        b2 = data[pos + 2]
        offsets.append(pos)
        pos += 144000 * BITRATES[b2 >> 4] // RATE + ((b2 >> 1) & 1)
    return offsets


def fit_peak(write, pcm, path, peak):
    """Runs write(pcm scaled, path) so that the file decodes with its peak just under `peak`:
    encoding moves the peaks, so the scale is found by decoding the result."""
    pcm = np.asarray(pcm, float)
    scale = peak / np.abs(pcm).max()
    for attempt in range(8):
        write(pcm * scale, path)
        got = np.abs(decode(path)).max()
        if 0.95 * peak <= got <= peak:
            return
        # the encoder's rounding moves the peak about: aim lower with every try
        scale *= (0.985 - 0.01 * attempt) * peak / got
    if got > peak:
        raise SystemExit("%s: decodes with peak %.3f, over its budget of %.3f" % (path, got, peak))


def encode(pcm, path, kbps=96, peak=None):
    """A one-shot sound; with `peak`, scaled to decode with that peak at most."""
    if peak is not None:
        return fit_peak(lambda x, p: encode(x, p, kbps), pcm, path, peak)
    stereo = np.asarray(pcm).ndim == 2
    with tempfile.TemporaryDirectory() as tmp:
        wav_path = os.path.join(tmp, "in.wav")
        write_wav(wav_path, pcm)
        _lame(wav_path, path, kbps, stereo)
    with open(path, "ab") as f:
        f.write(ID3V1)


def seam_envelope(n):
    """1 everywhere but the loop's first samples: silence between two short fades."""
    env = np.ones(n)
    fade = 0.5 - 0.5 * np.cos(np.pi * (np.arange(SEAM_FADE) + 1) / SEAM_FADE)
    env[:SEAM_SILENCE] = 0
    env[SEAM_SILENCE:SEAM_SILENCE + SEAM_FADE] = fade
    env[n - SEAM_FADE:] = fade[::-1]
    return env


def encode_loop(pcm, path, kbps=96, peak=None):
    """A sound that loops: `pcm` is one period of a periodic signal whose length is a whole
    number of MP3 frames. The file decodes (with libmad) to exactly that period; with
    `peak`, its peak at most that."""
    if peak is not None:
        return fit_peak(lambda x, p: encode_loop(x, p, kbps), pcm, path, peak)
    pcm = np.asarray(pcm, float)
    n = len(pcm)
    assert n % FRAME == 0, "a loop must last a whole number of frames"
    frames = n // FRAME
    env = seam_envelope(n)
    shaped = pcm * (env if pcm.ndim == 1 else env[:, None])
    # decoded sample j of the stream is input sample j - DECODER_DELAY: shift the period so
    # that the kept frames start where the silence does
    stream = np.concatenate([np.roll(shaped, -DECODER_DELAY, axis=0)] * 3)
    with tempfile.TemporaryDirectory() as tmp:
        wav_path = os.path.join(tmp, "in.wav")
        full = os.path.join(tmp, "full.mp3")
        write_wav(wav_path, stream)
        _lame(wav_path, full, kbps, pcm.ndim == 2, ["--nores"])
        with open(full, "rb") as f:
            data = f.read()
    offsets = _frames(data)
    with open(path, "wb") as f:
        f.write(data[offsets[frames]:offsets[2 * frames]] + ID3V1)
    check_loop(path, shaped)


def decode(path):
    """Decodes with sox, which uses libmad like the game."""
    out = subprocess.run(["sox", "-q", path, "-t", "raw", "-e", "signed", "-b", "16", "-"], check=True,
                         capture_output=True).stdout
    return np.frombuffer(out, "<i2").astype(float) / 32768


def check_loop(path, shaped):
    decoded = decode(path)
    channels = 1 if shaped.ndim == 1 else 2
    want = shaped.size
    if len(decoded) != want:
        raise SystemExit("%s: decodes to %d samples, the loop has %d" % (path, len(decoded), want))
    if channels == 2:
        decoded = decoded.reshape(-1, 2)
    # across the seam the decoded sound must be as smooth as inside the loop
    joined = np.concatenate([decoded[-2000:], decoded[:2000]], axis=0)
    seam = np.abs(np.diff(joined, 2, axis=0))[1900:2100].max()
    inside = np.abs(np.diff(decoded[5000:], 2, axis=0)).max()
    if seam > max(inside, 0.02):
        raise SystemExit("%s: the loop clicks at its seam (%.3f against %.3f inside)" % (path, seam, inside))
