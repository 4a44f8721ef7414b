# textures.py: the textures of the models and effects (wood grain, smoke puff, noise,
# workshop surfaces), written into data/ as power-of-two JPEG and PNG files.
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
FONT_DIR = "/usr/share/fonts/truetype/ttf-bitstream-vera"
JPEG_QUALITY = 88
BASE_DARK, BASE_LIGHT, LATE_WOOD = (196, 166, 130), (214, 186, 152), (124, 90, 60)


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
    """Light timber seen end-on, as a blank sawn from a board shows it: the lathe projects the
    picture along the axis at (y/10, z/10), so a piece of radius 3 to 6 shows a circle 0.3 to
    0.6 texture units round the corner texel. The growth rings run across the picture in
    gentle waves, so every such circle crosses a dozen of them: the piece shows grain along
    its length, and the grain visibly travels round while it spins. Muted colours, since the
    workshop's warm lamps add their own colour and the screens before and after a level show
    the same picture under white light."""
    rng = np.random.default_rng(11)
    size = (256, 256)
    v, u = (np.mgrid[0:256, 0:256] + 0.5) / 256.0
    wobble = periodic_noise(rng, size, 2.2) - 0.5
    rings_per_tile = 15
    # uneven ring widths (whole periods across the picture keep it tiling), gentle waves along
    warped = v + 0.022 * np.sin(2 * np.pi * 3 * v + 0.4) + 0.012 * np.sin(2 * np.pi * 7 * v + 1.9)
    phase = (rings_per_tile * warped + 1.3 * np.sin(2 * np.pi * u + 0.7) + 0.4 * np.sin(4 * np.pi * u + 2.1)
             + 2.0 * wobble)
    ring = np.mod(phase, 1.0)
    # early wood is light and wide, late wood a darker band at the ring's end
    late = np.clip((ring - 0.55) / 0.25, 0, 1) ** 1.2 * (1 - np.clip((ring - 0.9) / 0.1, 0, 1))
    fine = periodic_noise(rng, size, 1.2)
    pores = periodic_noise(rng, size, 0.4)
    base = mix(BASE_DARK, BASE_LIGHT, fine)
    colour = mix(base, LATE_WOOD, 0.9 * late)
    colour = colour * (0.9 + 0.12 * pores[..., None])
    save_rgb("wood.jpg", colour)


def smoke_puff():
    """A soft round puff on black, grey only, so that it becomes an alpha texture."""
    rng = np.random.default_rng(12)
    size = (128, 128)
    v, u = np.mgrid[0:128, 0:128]
    d = np.sqrt(((u - 63.5) / 64) ** 2 + ((v - 63.5) / 64) ** 2)
    fall = np.clip(1 - d, 0, 1) ** 2.2
    cloud = periodic_noise(rng, size, 1.8)
    # a puff at most about half opaque: drawn white, it must not hide what is behind it
    a = fall * (0.3 + 0.35 * cloud) * 255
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
    c = mix((86, 58, 36), (124, 88, 58), 0.6 * streak + 0.4 * grain) * tone[..., None]
    c[seam_u | seam_v] *= 0.4
    save_rgb("floor.jpg", c)


def plaster():
    rng = np.random.default_rng(15)
    size = (256, 256)
    n = periodic_noise(rng, size, 1.6)
    speck = periodic_noise(rng, size, 0.2)
    c = mix((112, 88, 66), (132, 104, 80), n) * (0.95 + 0.08 * speck[..., None])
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
    c = mix((58, 40, 26), (88, 62, 40), 0.6 * streak + 0.4 * grain) * tone[..., None]
    c[(u % 32) < 2] *= 0.4
    c[(u % 32) == 2] *= 1.15
    save_rgb("panel.jpg", c)


def ceiling_boards():
    rng = np.random.default_rng(17)
    size = (256, 256)
    v, u = np.mgrid[0:256, 0:256]
    grain = periodic_noise(rng, size, 1.4)
    c = mix((112, 84, 58), (140, 108, 76), grain)
    c[(v % 32) < 2] *= 0.5
    save_rgb("ceiling.jpg", c)


def pegboard():
    rng = np.random.default_rng(18)
    size = (256, 256)
    v, u = np.mgrid[0:256, 0:256]
    n = periodic_noise(rng, size, 1.2)
    c = mix((112, 82, 52), (130, 96, 62), n)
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
    c = mix((118, 52, 34), (150, 76, 48), n) * tone[..., None]
    mortar = ((v % 32) < 3) | (((u + shift) % 64) < 3)
    c[mortar] = mix((130, 120, 104), (110, 102, 88), n[mortar][None, :])[0]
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


def window_at_dusk():
    """A window seen from inside after sunset: a dark frame, six panes of deep blue sky with a
    last warm glow low down. Lit like any wall, so it never shines white."""
    rng = np.random.default_rng(20)
    h, w = 256, 128
    v, u = np.mgrid[0:h, 0:w]
    t = v / (h - 1.0)
    sky = mix((34, 46, 78), (96, 80, 86), t ** 2.2)
    sky = sky * (0.96 + 0.06 * periodic_noise(rng, (h, w), 1.8)[..., None])
    frame = (u < 8) | (u >= w - 8) | (v < 8) | (v >= h - 8)
    muntin = (np.abs(u - w / 2) < 3) | (np.abs(v - h / 3) < 3) | (np.abs(v - 2 * h / 3) < 3)
    wood = mix((58, 36, 20), (74, 48, 28), periodic_noise(rng, (h, w), 1.4))
    c = np.where((frame | muntin)[..., None], wood, sky)
    save_rgb("window.jpg", c)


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
    window_at_dusk()


if __name__ == "__main__":
    main()
