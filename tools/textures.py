# textures.py: the textures of the models and effects (wood grain, smoke puff, noise,
# workshop surfaces), written into data/ as power-of-two JPEG and PNG files.
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
FONT_DIR = "/usr/share/fonts/truetype/ttf-bitstream-vera"
JPEG_QUALITY = 88


def periodic_noise(rng, size, beta, lowest=1):
    """Tileable fractal noise in [0, 1]: white noise shaped by 1/f^beta in frequency space."""
    h, w = size
    fy = np.fft.fftfreq(h)[:, None] * h
    fx = np.fft.fftfreq(w)[None, :] * w
    f = np.sqrt(fx * fx + fy * fy)
    f[0, 0] = 1.0
    amp = 1.0 / f ** beta
    amp[f < lowest] = 0.0
    spectrum = np.fft.fft2(rng.standard_normal((h, w))) * amp
    n = np.real(np.fft.ifft2(spectrum))
    n -= n.min()
    return n / n.max()


def torus_coords(size, centre):
    """Offsets of every texel from `centre` (in texture units), wrapped to the nearest copy."""
    h, w = size
    v, u = np.mgrid[0:h, 0:w]
    du = (u + 0.5) / w - centre[0]
    dv = (v + 0.5) / h - centre[1]
    du -= np.round(du)
    dv -= np.round(dv)
    return du, dv


def mix(a, b, t):
    t = t[..., None]
    return np.asarray(a, float) * (1 - t) + np.asarray(b, float) * t


def save_rgb(name, arr):
    img = Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB")
    save(name, img)


def save(name, img):
    path = os.path.join(OUT, name)
    if name.endswith(".jpg"):
        img.save(path, quality=JPEG_QUALITY, optimize=False, progressive=False)
    else:
        img.save(path, optimize=True)


def wood_end_grain():
    """Light timber seen end-on: the lathe projects it along the axis at (y/10, z/10), so the
    pith sits near texel (0, 0) and a piece of radius 3 to 6 shows rings 0.3 to 0.6 out."""
    rng = np.random.default_rng(11)
    size = (256, 256)
    du, dv = torus_coords(size, (0.03, 0.02))
    r = np.sqrt(du * du + dv * dv)
    angle = np.arctan2(dv, du)
    wobble = periodic_noise(rng, size, 2.2) - 0.5
    rings_per_unit = 17.0
    phase = (r + 0.04 * wobble) * rings_per_unit
    ring = np.mod(phase, 1.0)
    # early wood is light and wide, late wood a thin darker band at the ring's end
    late = np.clip((ring - 0.72) / 0.2, 0, 1) ** 1.5 * (1 - np.clip((ring - 0.95) / 0.05, 0, 1))
    fine = periodic_noise(rng, size, 1.2)
    rays = np.abs(np.sin(angle * 41 + 3 * wobble)) ** 40 * (fine > 0.4)
    pores = periodic_noise(rng, size, 0.4)
    base = mix((226, 196, 148), (238, 212, 168), fine)
    colour = mix(base, (178, 128, 78), 0.75 * late)
    colour = mix(colour, (248, 226, 190), 0.35 * rays)
    colour = colour * (0.93 + 0.1 * pores[..., None])
    save_rgb("wood.jpg", colour)


def smoke_puff():
    """A soft round puff on black, grey only, so that it becomes an alpha texture."""
    rng = np.random.default_rng(12)
    size = (128, 128)
    v, u = np.mgrid[0:128, 0:128]
    d = np.sqrt(((u - 63.5) / 64) ** 2 + ((v - 63.5) / 64) ** 2)
    fall = np.clip(1 - d, 0, 1) ** 2.2
    cloud = periodic_noise(rng, size, 1.8)
    a = fall * (0.55 + 0.6 * cloud) * 255
    save("smoke.jpg", Image.fromarray(np.clip(a, 0, 255).astype(np.uint8), "L"))


def noise():
    rng = np.random.default_rng(13)
    n = periodic_noise(rng, (128, 128), 1.0) * 255
    save("noise.jpg", Image.fromarray(n.astype(np.uint8), "L"))


def floor_planks():
    """Oiled pine floor boards, 8 boards across the texture, running along u."""
    rng = np.random.default_rng(14)
    size = (512, 512)
    v, u = np.mgrid[0:512, 0:512]
    board = v // 64
    offset = rng.random(8)[board] * 512
    tone = (0.85 + 0.3 * rng.random(8))[board]
    grain = periodic_noise(rng, size, 1.5)
    streak = np.sin(((v % 64) / 64.0 * 9 + grain * 6) * np.pi) * 0.5 + 0.5
    seam_u = (np.mod(u + offset, 512) < 3) & (board % 2 == 0) | (np.mod(u + offset + 256, 512) < 3) & (board % 2 == 1)
    seam_v = (v % 64) < 2
    c = mix((150, 96, 52), (196, 136, 78), 0.6 * streak + 0.4 * grain) * tone[..., None]
    c[seam_u | seam_v] *= 0.35
    save_rgb("floor.jpg", c)


def plaster():
    rng = np.random.default_rng(15)
    size = (256, 256)
    n = periodic_noise(rng, size, 1.6)
    speck = periodic_noise(rng, size, 0.2)
    c = mix((214, 196, 166), (236, 222, 196), n) * (0.95 + 0.08 * speck[..., None])
    save_rgb("plaster.jpg", c)


def panelling():
    """Vertical tongue-and-groove boards for the lower walls and the alcove."""
    rng = np.random.default_rng(16)
    size = (256, 256)
    v, u = np.mgrid[0:256, 0:256]
    board = u // 32
    tone = (0.85 + 0.25 * rng.random(8))[board]
    grain = periodic_noise(rng, size, 1.4)
    streak = np.sin(((u % 32) / 32.0 * 5 + grain * 4) * np.pi) * 0.5 + 0.5
    c = mix((122, 74, 38), (164, 106, 58), 0.6 * streak + 0.4 * grain) * tone[..., None]
    c[(u % 32) < 2] *= 0.4
    c[(u % 32) == 2] *= 1.15
    save_rgb("panel.jpg", c)


def ceiling_boards():
    rng = np.random.default_rng(17)
    size = (256, 256)
    v, u = np.mgrid[0:256, 0:256]
    grain = periodic_noise(rng, size, 1.4)
    c = mix((176, 142, 102), (206, 174, 130), grain)
    c[(v % 32) < 2] *= 0.5
    save_rgb("ceiling.jpg", c)


def pegboard():
    rng = np.random.default_rng(18)
    size = (256, 256)
    v, u = np.mgrid[0:256, 0:256]
    n = periodic_noise(rng, size, 1.2)
    c = mix((150, 112, 72), (170, 130, 86), n)
    holes = ((u % 16 - 8) ** 2 + (v % 16 - 8) ** 2) < 5
    c[holes] = (40, 28, 18)
    save_rgb("pegboard.jpg", c)


def brick():
    """Brick for the chimney breast behind the stove."""
    rng = np.random.default_rng(19)
    size = (256, 256)
    v, u = np.mgrid[0:256, 0:256]
    row = v // 32
    shift = (row % 2) * 32
    col = (u + shift) // 64
    tone = 0.8 + 0.35 * rng.random((8, 5))[row, col % 5]
    n = periodic_noise(rng, size, 1.0)
    c = mix((150, 62, 40), (186, 92, 58), n) * tone[..., None]
    mortar = ((v % 32) < 3) | (((u + shift) % 64) < 3)
    c[mortar] = mix((190, 180, 160), (170, 160, 140), n[mortar][None, :])[0]
    save_rgb("brick.jpg", c)


def shop_sign():
    """The painted board above the chisel shelf."""
    img = Image.new("RGB", (512, 128), (58, 36, 20))
    d = ImageDraw.Draw(img)
    d.rectangle((6, 6, 505, 121), outline=(212, 170, 92), width=5)
    font = ImageFont.truetype(os.path.join(FONT_DIR, "VeraSeBd.ttf"), 70)
    text = "CHISELS"
    box = d.textbbox((0, 0), text, font=font)
    d.text(((512 - box[2]) // 2, (128 - box[3]) // 2 - 4), text, font=font, fill=(236, 200, 120))
    save("sign.jpg", img)


def main():
    os.makedirs(OUT, exist_ok=True)
    wood_end_grain()
    smoke_puff()
    noise()
    floor_planks()
    plaster()
    panelling()
    ceiling_boards()
    pegboard()
    brick()
    shop_sign()


if __name__ == "__main__":
    main()
