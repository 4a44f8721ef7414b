# screenshot_measure.py: the figures tools/screenshots.sh prints about its shots and about
# the sound the game wrote while they were taken.
#   contrast SHOT X,Y,W,H ...  per box: the WCAG contrast of its brightest and darkest pixel
#   blown SHOT                 the share of the frame above 0.85 relative luminance
#   mix RAW FROM TO            peak (dBFS) and full-scale samples of 16-bit stereo sound
#                              between two byte offsets of a raw file
import sys

import numpy as np
from PIL import Image

BLOWN = 0.85  # relative luminance counted as blown out


def luminance(path):
    """WCAG relative luminance of every pixel, from sRGB."""
    c = np.asarray(Image.open(path).convert("RGB"), float) / 255.0
    linear = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return linear @ np.array([0.2126, 0.7152, 0.0722])


def contrast(path, boxes):
    lum = luminance(path)
    ratios = []
    for box in boxes:
        x, y, w, h = (int(v) for v in box.split(","))
        part = lum[y:y + h, x:x + w]
        ratios.append("%.1f" % ((part.max() + 0.05) / (part.min() + 0.05)))
    print(" ".join(ratios))


def blown(path):
    print("%.1f" % (100.0 * np.mean(luminance(path) > BLOWN)))


def mix(path, start, end):
    start, end = int(start) // 4 * 4, int(end) // 4 * 4
    with open(path, "rb") as f:
        f.seek(start)
        samples = np.frombuffer(f.read(max(end - start, 0)), "<i2").astype(int)
    if samples.size == 0:
        print("no sound")
        return
    peak = np.abs(samples).max()
    full = int(np.count_nonzero((samples >= 32767) | (samples <= -32768)))
    print("%.1f dBFS peak, %d full-scale samples in %.1f s" % (
        20 * np.log10(max(peak, 1) / 32768.0), full, samples.size / 2 / 44100.0))


def main():
    what, args = sys.argv[1], sys.argv[2:]
    if what == "contrast":
        contrast(args[0], args[1:])
    elif what == "blown":
        blown(args[0])
    elif what == "mix":
        mix(*args)
    else:
        sys.exit("unknown measure: " + what)


if __name__ == "__main__":
    main()
