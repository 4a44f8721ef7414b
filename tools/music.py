# music.py: the four music tracks, composed in code (python3-midiutil), played by fluidsynth
# with the General MIDI soundfont of fluid-soundfont-gm and encoded as looping stereo MP3
# (mp3.py) at the music's share of the peak budget (mp3.PEAKS). Each piece is written
# three times in a row; the middle pass, with the tails of the first ringing into it,
# becomes the loop.
import os
import random
import subprocess
import sys
import tempfile

from midiutil import MIDIFile

sys.path.insert(0, os.path.dirname(__file__))
import mp3  # noqa: E402

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
PASSES = 3
LEAD_IN = 1500      # samples: the loop starts this much before a downbeat, so its seam is quiet
DRUMS = 9           # General MIDI percussion channel
DRUM_TRACK = 5
KICK, SNARE, STICK, CLAP, HAT, OPEN_HAT, CRASH, RIDE, TAMB, SHAKER = 36, 38, 37, 39, 42, 46, 49, 51, 54, 70

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]


class Song:
    def __init__(self, name, seed, bars, seconds, root, scale, progression, programs, drums, lead_rhythm,
                 sevenths=False, swing=0.0):
        self.name, self.seed, self.bars = name, seed, bars
        self.frames = int(round(seconds * mp3.RATE / mp3.FRAME))
        # the tempo is chosen so that one pass lasts exactly a whole number of MP3 frames
        samples = self.frames * mp3.FRAME
        self.uspq = int(round(samples / mp3.RATE * 1e6 / (bars * 4)))
        self.root, self.scale, self.progression = root, scale, progression
        self.programs, self.drums, self.lead_rhythm = programs, drums, lead_rhythm
        self.sevenths, self.swing = sevenths, swing


def chord(song, degree, size=3):
    """Pitches (above the key's root) of the chord on a scale degree (0-based)."""
    notes = []
    for k in range(size):
        step = degree + 2 * k
        notes.append(song.scale[step % 7] + 12 * (step // 7))
    return notes


def scale_pitch(song, step):
    return song.root + song.scale[step % 7] + 12 * (step // 7)


def write_midi(song, path):
    rng = random.Random(song.seed)
    mid = MIDIFile(6, deinterleave=False)
    bpm = 60e6 / (song.uspq + 0.5)  # midiutil truncates 60e6 / bpm back to song.uspq
    mid.addTempo(0, 0, bpm)
    parts = ["bass", "chords", "lead", "pad", "counter"]
    for ch, part in enumerate(parts):
        if song.programs.get(part) is not None:
            mid.addProgramChange(ch, ch, 0, song.programs[part])
            mid.addControllerEvent(ch, ch, 0, 10, (40, 80, 64, 30, 96)[ch])   # pan
            mid.addControllerEvent(ch, ch, 0, 91, 50)                          # reverb
    motif_a = make_motif(song, rng)
    motif_b = make_motif(song, rng)
    for p in range(PASSES):
        for bar in range(song.bars):
            t = (p * song.bars + bar) * 4.0
            degree = song.progression[bar % len(song.progression)]
            section_b = (bar // 8) % 2 == 1
            last = bar == song.bars - 1
            bass_part(song, mid, t, degree, rng, section_b)
            if song.programs.get("chords") is not None:
                chord_part(song, mid, t, degree, section_b)
            if song.programs.get("pad") is not None:
                for n in chord(song, degree, 4 if song.sevenths else 3):
                    mid.addNote(3, 3, song.root + 12 + n, t, 4, 48)
            motif = motif_b if section_b else motif_a
            if bar % 8 not in (6, 7) or section_b:
                lead_part(song, mid, t, degree, motif, bar)
            if song.programs.get("counter") is not None and section_b:
                for k, n in enumerate(chord(song, degree)):
                    mid.addNote(4, 4, song.root + 24 + n, t + 1 + k, 1, 56)
            drum_part(song, mid, t, bar, last)
    with open(path, "wb") as f:
        mid.writeFile(f)


def make_motif(song, rng):
    """A bar-long phrase as (beat, length, step above the chord root, velocity)."""
    notes = []
    for beat, length in song.lead_rhythm:
        step = rng.choice([0, 2, 4, 4, 2, 1, 3, 5, 7])
        notes.append((beat, length, step, rng.randint(80, 105)))
    return notes


def lead_part(song, mid, t, degree, motif, bar):
    lift = 7 if bar % 4 == 2 else 0
    for beat, length, step, vel in motif:
        pitch = scale_pitch(song, degree + step + lift) + 24
        mid.addNote(2, 2, pitch, t + beat + swing(song, beat), length * 0.95, vel)


def swing(song, beat):
    return song.swing if (beat * 2) % 2 == 1 else 0.0


def bass_part(song, mid, t, degree, rng, section_b):
    root = song.root - 12 + song.scale[degree % 7]
    fifth = root + 7
    style = song.drums
    if style == "lounge":
        walk = [root, root + song.scale[2 % 7], fifth, root + 12 - 1]
        for k, n in enumerate(walk):
            mid.addNote(0, 0, n, t + k, 0.9, 90)
    elif style == "funk":
        for beat, n, length in ((0, root, 0.4), (0.75, root, 0.2), (1.5, root + 12, 0.3), (2, fifth, 0.4),
                                (2.75, root, 0.2), (3.25, root + 10, 0.2), (3.5, root + 12, 0.4)):
            mid.addNote(0, 0, n, t + beat, length, 100)
    elif style == "electro":
        for k in range(8):
            mid.addNote(0, 0, root + (12 if k % 2 else 0), t + 0.5 * k, 0.4, 100)
    else:
        for k in range(8):
            n = fifth if (section_b and k in (3, 7)) else root
            mid.addNote(0, 0, n, t + 0.5 * k, 0.45, 96)


def chord_part(song, mid, t, degree, section_b):
    notes = [song.root + n for n in chord(song, degree, 4 if song.sevenths else 3)]
    style = song.drums
    if style == "lounge":
        hits = ((0, 1.4), (1.5, 0.5), (2.5, 1.4))
    elif style == "funk":
        hits = ((0.5, 0.2), (1.25, 0.2), (2.5, 0.2), (3.25, 0.2), (3.75, 0.2))
    elif style == "electro":
        hits = ((0, 0.3), (0.75, 0.3), (1.5, 0.3), (2.25, 0.3), (3, 0.3), (3.5, 0.3))
    else:
        hits = ((0, 0.9), (1, 0.4), (1.5, 0.9), (2.5, 0.4), (3, 0.9)) if section_b else ((0, 1.9), (2, 1.9))
    for beat, length in hits:
        for n in notes:
            mid.addNote(1, 1, n + 12, t + beat, length, 76)


def drum_part(song, mid, t, bar, last):
    style = song.drums

    def hit(note, beat, vel):
        mid.addNote(DRUM_TRACK, DRUMS, note, t + beat, 0.1, vel)

    if bar % 8 == 0:
        hit(CRASH, 0, 90)
    if style == "lounge":
        for beat in (0, 1, 1.67, 2, 3, 3.67):
            hit(RIDE, beat, 60 if beat % 1 else 75)
        hit(STICK, 1, 55)
        hit(STICK, 3, 55)
        hit(KICK, 0, 60)
        hit(KICK, 2.5, 45)
        return
    if style == "funk":
        for k in range(16):
            hit(HAT, k * 0.25, 80 if k % 2 == 0 else 50)
        for beat in (0, 0.75, 2.25, 2.5):
            hit(KICK, beat, 100)
        hit(SNARE, 1, 100)
        hit(SNARE, 3, 100)
        hit(SNARE, 3.75, 50)
    elif style == "electro":
        for beat in range(4):
            hit(KICK, beat, 110)
            hit(OPEN_HAT, beat + 0.5, 70)
        hit(CLAP, 1, 95)
        hit(CLAP, 3, 95)
        for k in range(16):
            hit(SHAKER, k * 0.25, 40)
    else:
        for k in range(8):
            hit(HAT, k * 0.5, 85 if k % 2 == 0 else 60)
        hit(KICK, 0, 105)
        hit(KICK, 1.5, 90)
        hit(KICK, 2, 105)
        hit(SNARE, 1, 100)
        hit(SNARE, 3, 100)
        hit(TAMB, 3.5, 50)
    if bar % 8 == 7:
        for k in range(4):
            hit(SNARE, 3 + 0.25 * k, 70 + 10 * k)


SONGS = [
    # the first levels: bright pop-rock in C major
    Song("vrondelpop", 21, 32, 64, 60, MAJOR, [0, 4, 5, 3], {"bass": 33, "chords": 29, "lead": 62, "counter": 11},
         "pop", [(0, 0.5), (0.5, 0.5), (1, 1), (2, 0.5), (2.5, 0.5), (3, 0.75), (3.75, 0.25)]),
    # funky A minor with slap bass, clavinet and an alto sax
    Song("talttapop", 22, 28, 64, 57, MINOR, [0, 6, 5, 4], {"bass": 36, "chords": 7, "lead": 65, "counter": 61},
         "funk", [(0, 0.25), (0.25, 0.25), (0.75, 0.5), (1.5, 0.5), (2.5, 0.25), (2.75, 0.75), (3.5, 0.5)]),
    # the lightsaber levels: driving synth track in D minor
    Song("lightsaberpop", 23, 36, 68, 62, MINOR, [0, 5, 2, 6], {"bass": 38, "chords": 81, "lead": 80, "pad": 89},
         "electro", [(0, 0.75), (0.75, 0.75), (1.5, 0.5), (2, 1), (3, 0.5), (3.5, 0.5)]),
    # menus and shop: relaxed lounge in F major with electric piano and vibraphone
    Song("lobby", 24, 24, 64, 65, MAJOR, [1, 4, 0, 5], {"bass": 32, "chords": 4, "lead": 11, "pad": 48},
         "lounge", [(0, 1), (1, 0.5), (1.5, 1.5), (3, 1)], sevenths=True, swing=0.17),
]


def render(song, tmp):
    midi = os.path.join(tmp, song.name + ".mid")
    wav = os.path.join(tmp, song.name + ".wav")
    write_midi(song, midi)
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.45", "-r", str(mp3.RATE), "-o", "synth.cpu-cores=1",
                    "-F", wav, SOUNDFONT, midi], check=True, stdout=subprocess.DEVNULL)
    pcm = mp3.read_wav(wav)
    period = song.frames * mp3.FRAME
    start = period - LEAD_IN
    loop = pcm[start:start + period]
    assert len(loop) == period, "%s: rendering too short" % song.name
    return loop


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for song in SONGS:
            mp3.encode_loop(render(song, tmp), os.path.join(OUT, song.name + ".mp3"), kbps=112,
                            peak=mp3.PEAKS["music"])


if __name__ == "__main__":
    main()
