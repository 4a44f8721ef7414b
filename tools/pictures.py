# pictures.py: every flat picture of the game (buttons, titles, menu items, icons, digits,
# stamps), in one look: wood plates in brushed-steel frames, cream lettering, warm light.
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
FONT_DIR = "/usr/share/fonts/truetype/ttf-bitstream-vera"
SS = 4  # supersampling factor for shapes drawn with PIL

CREAM = (252, 228, 172)
DARK = (46, 26, 12)
STEEL = (168, 172, 178)


def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def smooth_noise(rng, h, w, scale, stretch=1):
    """Value noise with features `scale` pixels tall and `scale` x `stretch` pixels wide."""
    small = rng.random((max(2, h // scale), max(2, w // (scale * stretch))))
    img = Image.fromarray((small * 255).astype(np.uint8), "L").resize((w, h), Image.BICUBIC)
    return np.asarray(img, float) / 255.0


def wood_rgb(rng, w, h, dark=False):
    """Long-grain wood running along x."""
    y, x = np.mgrid[0:h, 0:w]
    warp = smooth_noise(rng, h, w, 16, 8) * 2.5 + smooth_noise(rng, h, w, 4, 6) * 0.4
    grain = np.sin((y / 7.0 + warp) * math.pi) ** 2
    fine = smooth_noise(rng, h, w, 1, 12)
    lo, hi = ((92, 52, 24), (132, 80, 40)) if dark else ((164, 108, 56), (206, 150, 86))
    t = (0.7 * grain + 0.3 * fine)[..., None]
    return np.asarray(lo, float) * (1 - t) + np.asarray(hi, float) * t


def steel_rgb(rng, w, h):
    """Brushed steel: fine streaks along x and a soft top light."""
    y, x = np.mgrid[0:h, 0:w]
    streak = np.repeat(rng.random((h, 1)), w, axis=1) * 0.5 + smooth_noise(rng, h, w, 3) * 0.5
    light = 1.15 - 0.45 * (y / max(h - 1, 1))
    v = (150 + 40 * streak) * light
    return np.stack([v * 0.97, v * 0.99, v * 1.03], axis=-1)


def rounded_mask(w, h, r, inset=0):
    m = Image.new("L", (w * SS, h * SS), 0)
    ImageDraw.Draw(m).rounded_rectangle(
        (inset * SS, inset * SS, (w - inset) * SS - 1, (h - inset) * SS - 1), r * SS, fill=255)
    return m.resize((w, h), Image.LANCZOS)


def compose(layers, w, h):
    """Stacks (rgb array, mask image) pairs from the bottom up into an RGBA picture."""
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    for rgb, mask in layers:
        layer = Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8), "RGB").convert("RGBA")
        layer.putalpha(mask)
        out = Image.alpha_composite(out, layer)
    return out


def plate(w, h, seed, radius=14, frame=5, dark_wood=False):
    """A wooden plate in a steel frame with a soft inner shadow: the base of every button."""
    rng = np.random.default_rng(seed)
    steel = steel_rgb(rng, w, h)
    wood = wood_rgb(rng, w, h, dark_wood)
    inner = rounded_mask(w, h, max(radius - frame, 2), frame)
    shade = np.asarray(inner.filter(ImageFilter.GaussianBlur(4)), float)[..., None] / 255.0
    wood = wood * (0.55 + 0.45 * shade)
    img = compose([(steel, rounded_mask(w, h, radius)), (wood, inner)], w, h)
    bolts = ImageDraw.Draw(img)
    for bx in (frame + 5, w - frame - 6):
        for by in (frame + 5, h - frame - 6):
            if h >= 48:
                bolts.ellipse((bx - 2, by - 2, bx + 2, by + 2), fill=(210, 212, 216), outline=(90, 90, 96))
    return img


def draw_text(img, text, size, centre=None, pos=None, fnt="VeraBd.ttf", fill=CREAM, glow=None):
    """Cream letters in a dark outline with a dark drop shadow, and an optional warm glow
    behind them: legible on the light wood of the plates as on whatever the 3-D view shows."""
    f = font(fnt, size)
    d = ImageDraw.Draw(img)
    box = d.textbbox((0, 0), text, font=f)
    if centre is not None:
        x = centre[0] - (box[0] + box[2]) / 2
        y = centre[1] - (box[1] + box[3]) / 2
    else:
        x, y = pos
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ld = ImageDraw.Draw(layer)
    if glow:
        g = Image.new("RGBA", img.size, (0, 0, 0, 0))
        ImageDraw.Draw(g).text((x, y), text, font=f, fill=glow)
        layer = Image.alpha_composite(layer, g.filter(ImageFilter.GaussianBlur(size / 6)))
        ld = ImageDraw.Draw(layer)
    stroke = max(1, size // 16)
    ld.text((x + max(1, size // 18), y + max(1, size // 18)), text, font=f, fill=DARK + (220,),
            stroke_width=stroke, stroke_fill=DARK + (220,))
    ld.text((x, y), text, font=f, fill=fill + (255,), stroke_width=stroke, stroke_fill=DARK + (235,))
    return Image.alpha_composite(img, layer)


def save(img, name):
    img.save(os.path.join(OUT, name), optimize=True)


def lamp(img, centre, r, colour):
    """A round signal lamp with a glass highlight."""
    big = Image.new("RGBA", (img.width * SS, img.height * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    cx, cy = centre[0] * SS, centre[1] * SS
    R = r * SS
    d.ellipse((cx - R - 3 * SS, cy - R - 3 * SS, cx + R + 3 * SS, cy + R + 3 * SS), fill=(70, 72, 78, 255))
    d.ellipse((cx - R, cy - R, cx + R, cy + R), fill=colour + (255,))
    h = R // 2
    d.ellipse((cx - h - R // 4, cy - h - R // 3, cx - R // 4 + h // 3, cy - R // 3 + h // 3),
              fill=(255, 255, 255, 150))
    return Image.alpha_composite(img, big.resize(img.size, Image.LANCZOS))


def arrow(img, tip_centre, direction):
    """A cream arrow pointing left (-1) or right (+1), with the text's drop shadow."""
    big = Image.new("RGBA", (img.width * SS, img.height * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    cx, cy = tip_centre
    for off, colour in ((1.5, DARK + (220,)), (0, CREAM + (255,))):
        pts = [(cx + direction * 9, cy), (cx - direction * 3, cy - 10), (cx - direction * 3, cy - 4),
               (cx - direction * 11, cy - 4), (cx - direction * 11, cy + 4), (cx - direction * 3, cy + 4),
               (cx - direction * 3, cy + 10)]
        d.polygon([((x + off) * SS, (y + off) * SS) for x, y in pts], fill=colour)
    return Image.alpha_composite(img, big.resize(img.size, Image.LANCZOS))


def buttons():
    start = plate(128, 64, 101)
    start = lamp(start, (28, 32), 10, (60, 200, 70))
    save(draw_text(start, "START", 20, centre=(78, 32)), "start_button.png")
    stop = plate(128, 64, 102)
    stop = lamp(stop, (28, 32), 10, (220, 50, 40))
    save(draw_text(stop, "STOP", 20, centre=(78, 32)), "stop_button.png")
    save(draw_text(plate(128, 64, 103), "SHOP", 22, centre=(64, 32)), "shop_button.png")
    save(arrow(draw_text(plate(128, 64, 104), "BACK", 20, centre=(74, 32)), (30, 32), -1), "back_button.png")
    buy = plate(128, 64, 105)
    save(draw_text(buy, "BUY", 24, centre=(64, 32), glow=(255, 190, 80, 200)), "buy_button.png")
    save(arrow(draw_text(plate(160, 64, 106), "CONTINUE", 19, centre=(70, 32)), (136, 32), 1), "continue_button.png")


def endgame():
    img = plate(256, 128, 107, radius=18, frame=7, dark_wood=True)
    img = draw_text(img, "End the game?", 26, centre=(128, 48))
    return save(draw_text(img, "Y / N", 22, centre=(128, 90), fill=(255, 200, 110)), "endgame.png")


def title(text, name, seed):
    """512 x 128 titles, drawn at half size: a steel-framed wood sign with large letters."""
    img = plate(512, 128, seed, radius=24, frame=9)
    img = draw_text(img, text, 62, centre=(256, 62), fnt="VeraSeBd.ttf", glow=(255, 170, 60, 160))
    save(img, name)


def logo():
    """The game's name burnt into a turned wooden plaque."""
    w, h = 512, 160
    rng = np.random.default_rng(120)
    wood = wood_rgb(rng, w, h)
    y, x = np.mgrid[0:h, 0:w]
    # the plaque is a turned spindle seen from the side: lit along its upper third
    curve = np.cos((y / (h - 1) - 0.38) * math.pi * 0.9)
    wood = wood * (0.45 + 0.6 * np.clip(curve, 0, 1))[..., None]
    steel = steel_rgb(rng, w, h)
    img = compose([(steel, rounded_mask(w, h, 70)), (wood, rounded_mask(w, h, 64, 8))], w, h)
    img = draw_text(img, "Zindrel", 96, centre=(256, 74), fnt="VeraSeBd.ttf",
                    fill=(255, 236, 190), glow=(255, 150, 40, 230))
    save(img, "logo.png")


def menu_item(text, name, seed):
    """512 x 80 planks, drawn at 256 x 40 in a stack of rows."""
    w, h = 512, 80
    rng = np.random.default_rng(seed)
    wood = wood_rgb(rng, w, h)
    y = np.mgrid[0:h, 0:w][0]
    wood = wood * (1.05 - 0.35 * (y / (h - 1)))[..., None]
    steel = steel_rgb(rng, w, h)
    img = compose([(steel, rounded_mask(w, h, 18, 2)), (wood, rounded_mask(w, h, 14, 8))], w, h)
    d = ImageDraw.Draw(img)
    for bx in (24, w - 25):
        d.ellipse((bx - 6, 34, bx + 6, 46), fill=(206, 208, 212), outline=(80, 80, 86), width=2)
        d.line((bx - 4, 40, bx + 4, 40), fill=(80, 80, 86), width=2)
    save(draw_text(img, text, 44, centre=(256, 40), glow=(255, 170, 60, 140)), name)


# The read-outs' dark ring one texel wide and a shadow one texel further down and to the right,
# baked into each cell so that a read-out is one draw and shows over white window panes and pale
# plaster as well as over the dark floor: eleven copies of the glyph, each black at OUTLINE_ALPHA,
# laid under it at these offsets (texels right and down).
OUTLINE_ALPHA = 0.6
OUTLINE_OFFSETS = [(-1, -1), (0, -1), (1, -1), (-1, 0), (1, 0), (-1, 1), (0, 1), (1, 1), (2, 1), (1, 2), (2, 2)]


def outlined(glyph):
    """RGBA of a white glyph (coverage 0..1) over its black outline, the alpha what the copies
    build up under it, the grey what keeps the glyph itself as bright as alone."""
    h, w = glyph.shape
    clear = 1 - glyph
    for dx, dy in OUTLINE_OFFSETS:
        shifted = np.zeros_like(glyph)
        shifted[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = \
            glyph[max(-dy, 0):h - max(dy, 0), max(-dx, 0):w - max(dx, 0)]
        clear = clear * (1 - OUTLINE_ALPHA * shifted)
    alpha = 1 - clear
    grey = np.divide(glyph, alpha, out=np.zeros_like(glyph), where=alpha > 0)
    return np.stack([grey, grey, grey, alpha], axis=-1)


def digits():
    """256 x 32 RGBA strip: digit d within texels 20d to 20d + 19, white on its black outline,
    transparent elsewhere. The glyph keeps clear of the cell's edges by the outline's reach, so
    the whole outline lies inside the cell."""
    strip = np.zeros((32, 256, 4))
    f = font("VeraBd.ttf", 27)
    reach = (1, 1, 2, 2)  # texels the outline reaches left, up, right and down of the glyph
    for d in range(10):
        cell = Image.new("L", (20, 32), 0)
        cd = ImageDraw.Draw(cell)
        box = cd.textbbox((0, 0), str(d), font=f)
        # a texel left of the middle: the outline reaches a texel further right than left
        cd.text(((18 - box[2] - box[0]) / 2, (32 - box[3] - box[1]) / 2), str(d), font=f, fill=255)
        glyph = np.asarray(cell, float) / 255
        ys, xs = np.nonzero(glyph)
        if xs.min() < reach[0] or ys.min() < reach[1] or xs.max() >= 20 - reach[2] or ys.max() >= 32 - reach[3]:
            sys.exit("digits.png: digit %d and its outline do not fit a 20 x 32 cell" % d)
        strip[:, 20 * d:20 * d + 20] = outlined(glyph)
    save(Image.fromarray(np.round(strip * 255).astype(np.uint8), "RGBA"), "digits.png")


def icon_base(seed):
    """Round steel badge with a dark wood centre, the background of every chisel icon."""
    rng = np.random.default_rng(seed)
    steel = steel_rgb(rng, 64, 64)
    wood = wood_rgb(rng, 64, 64, dark=True) * 0.7
    return compose([(steel, rounded_mask(64, 64, 12)), (wood, rounded_mask(64, 64, 9, 3))], 64, 64)


def chisel_icon(name, seed, handle, ferrule, blade=(196, 204, 222), glow=None, blade_len=0.42):
    """A chisel drawn diagonally: handle bottom left, blade top right."""
    S = 64 * SS
    big = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)

    def along(t, off):
        # point at fraction t along the diagonal, `off` units to its side (64-pixel units)
        ax, ay, bx, by = 10, 54, 54, 10
        nx, ny = 0.7071, 0.7071
        return ((ax + (bx - ax) * t + nx * off) * SS, (ay + (by - ay) * t + ny * off) * SS)

    def quad(t0, t1, w0, w1, fill):
        d.polygon([along(t0, -w0), along(t1, -w1), along(t1, w1), along(t0, w0)], fill=fill)

    split = 1 - blade_len
    if glow:
        g = Image.new("RGBA", (S, S), (0, 0, 0, 0))
        gd = ImageDraw.Draw(g)
        gd.polygon([along(split, -7), along(1.0, -7), along(1.0, 7), along(split, 7)], fill=glow + (255,))
        big = Image.alpha_composite(big, g.filter(ImageFilter.GaussianBlur(5 * SS)))
        d = ImageDraw.Draw(big)
    quad(0.0, split - 0.06, 5.5, 4.5, handle)
    quad(0.02, split - 0.08, 1.5, 1.2, tuple(min(255, c + 40) for c in handle))
    quad(split - 0.08, split, 4.8, 4.8, ferrule)
    quad(split, 1.0, 3.2, 3.6, blade)
    quad(split, 1.0, 1.0, 1.2, tuple(min(255, c + 30) for c in blade))
    img = Image.alpha_composite(icon_base(seed), big.resize((64, 64), Image.LANCZOS))
    save(img, name)


def lightsaber_icon():
    chisel_icon("lightsaber_icon.png", 124, handle=(60, 62, 70), ferrule=(200, 200, 206),
                blade=(230, 255, 236), glow=(60, 255, 110), blade_len=0.6)


def hand_icon():
    """An open hand pressing a sheet of sandpaper."""
    S = 64 * SS
    big = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    s = SS
    d.rounded_rectangle((12 * s, 40 * s, 52 * s, 50 * s), 2 * s, fill=(196, 150, 70))
    for k in range(60):
        x = 13 + (k * 37) % 38
        y = 41 + (k * 13) % 8
        d.point((x * s, y * s), fill=(120, 84, 30))
    skin = (236, 184, 140)
    d.rounded_rectangle((18 * s, 24 * s, 46 * s, 42 * s), 6 * s, fill=skin)
    for i, (x, top) in enumerate(((19, 12), (26, 8), (33, 9), (40, 13))):
        d.rounded_rectangle((x * s, top * s, (x + 6) * s, 30 * s), 3 * s, fill=skin, outline=(190, 130, 96), width=s)
    d.rounded_rectangle((44 * s, 26 * s, 56 * s, 33 * s), 3 * s, fill=skin, outline=(190, 130, 96), width=s)
    d.rounded_rectangle((24 * s, 48 * s, 40 * s, 62 * s), 3 * s, fill=(70, 90, 140))
    img = Image.alpha_composite(icon_base(125), big.resize((64, 64), Image.LANCZOS))
    save(img, "hand_icon.png")


def check_box(name, good):
    img = plate(32, 32, 130 if good else 131, radius=6, frame=3)
    S = 32 * SS
    big = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    if good:
        d.line([(8 * SS, 17 * SS), (14 * SS, 23 * SS), (25 * SS, 8 * SS)], fill=(90, 230, 90, 255), width=4 * SS)
    else:
        d.line([(9 * SS, 9 * SS), (23 * SS, 23 * SS)], fill=(235, 70, 50, 255), width=4 * SS)
        d.line([(23 * SS, 9 * SS), (9 * SS, 23 * SS)], fill=(235, 70, 50, 255), width=4 * SS)
    save(Image.alpha_composite(img, big.resize((32, 32), Image.LANCZOS)), name)


def help_picture():
    """450 x 116 panel of the controls below the help text, in two columns of four: key caps
    on the left of each, what they do on their right, in cream on dark wood with the
    lettering's dark shadow. It sits 120 below the screen's middle, so on the handheld's 480
    lines it must end within 120 rows."""
    rows = [("Left button", "cut the wood"),
            ("Right drag", "orbit the view"),
            ("Wheel", "zoom in / out"),
            ("Screen edge", "scroll along"),
            ("Space", "motor on / off"),
            ("1 - 7", "pick a chisel"),
            ("S, W A S D", "walk about"),
            ("Escape", "end the game")]
    per_column, pitch, column_width = 4, 24, 214
    img = plate(450, 20 + pitch * per_column, 140, radius=16, frame=6, dark_wood=True)
    for i, (key, what) in enumerate(rows):
        x = 14 + column_width * (i // per_column)
        y = 12 + pitch * (i % per_column)
        cap = ImageDraw.Draw(img)
        cap.rounded_rectangle((x, y - 1, x + 96, y + 19), 4, fill=(36, 22, 12, 235), outline=(150, 110, 60, 255))
        img = draw_text(img, key, 12, centre=(x + 48, y + 9), fill=(255, 196, 100))
        img = draw_text(img, what, 14, pos=(x + 103, y + 1), fnt="Vera.ttf")
    save(img, "help.png")


def credits_picture():
    """144 x 96 emblem: a turned spindle between two crossed chisels."""
    w, h = 144, 96
    img = plate(w, h, 150, radius=14, frame=5, dark_wood=True)
    S = SS
    big = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    for sgn in (-1, 1):
        cx = 72 + sgn * 30
        d.line([((cx - sgn * 22) * S, 78 * S), ((cx + sgn * 4) * S, 22 * S)], fill=(150, 96, 46), width=7 * S)
        d.line([((cx + sgn * 4) * S, 22 * S), ((cx + sgn * 9) * S, 10 * S)], fill=(200, 206, 220), width=6 * S)
    profile = [10, 14, 9, 16, 18, 12, 8, 15, 10]
    xs = np.linspace(40, 104, len(profile))
    top = [(x * S, (48 - r) * S) for x, r in zip(xs, profile)]
    bottom = [(x * S, (48 + r) * S) for x, r in zip(xs[::-1], profile[::-1])]
    d.polygon(top + bottom, fill=(226, 190, 130), outline=(120, 74, 30))
    img = Image.alpha_composite(img, big.resize((w, h), Image.LANCZOS))
    save(draw_text(img, "ZINDREL TEAM", 11, centre=(72, 86)), "magix.png")


def enter_name():
    img = plate(320, 64, 160, radius=14, frame=5)
    save(draw_text(img, "Enter your name:", 24, centre=(160, 32)), "entername.png")


def failed_stamp():
    """300 x 128 red rubber stamp; its centre (150, 64) is the point it zooms about."""
    w, h = 300, 128
    S = SS
    big = Image.new("L", (w * S, h * S), 0)
    d = ImageDraw.Draw(big)
    d.rounded_rectangle((14 * S, 14 * S, (w - 14) * S, (h - 14) * S), 12 * S, outline=255, width=7 * S)
    d.rounded_rectangle((24 * S, 24 * S, (w - 24) * S, (h - 24) * S), 8 * S, outline=255, width=2 * S)
    f = font("VeraBd.ttf", 60 * S)
    box = d.textbbox((0, 0), "FAILED", font=f)
    d.text(((w * S - box[2] - box[0]) / 2, (h * S - box[3] - box[1]) / 2), "FAILED", font=f, fill=255)
    big = big.rotate(-8, resample=Image.BICUBIC, center=(w * S / 2, h * S / 2))
    ink = np.asarray(big.resize((w, h), Image.LANCZOS), float)
    rng = np.random.default_rng(170)
    wear = smooth_noise(rng, h, w, 3)
    alpha = ink * np.clip(0.55 + 0.7 * wear, 0, 1)
    rgb = np.zeros((h, w, 3))
    rgb[...] = (200, 24, 20)
    ink_img = Image.fromarray(rgb.astype(np.uint8), "RGB").convert("RGBA")
    ink_img.putalpha(Image.fromarray(np.clip(alpha, 0, 255).astype(np.uint8), "L"))
    # stamped on a pale card, so that the red reads over the dark wood and the room alike
    card = Image.new("L", (w * S, h * S), 0)
    ImageDraw.Draw(card).rounded_rectangle((18 * S, 18 * S, (w - 18) * S, (h - 18) * S), 12 * S, fill=215)
    card = card.rotate(-8, resample=Image.BICUBIC, center=(w * S / 2, h * S / 2)).resize((w, h), Image.LANCZOS)
    img = Image.new("RGBA", (w, h), (246, 236, 214, 0))
    img.putalpha(card)
    save(Image.alpha_composite(img, ink_img), "failed.png")


def main():
    os.makedirs(OUT, exist_ok=True)
    buttons()
    endgame()
    logo()
    title("Mission", "mission.png", 111)
    title("Finished", "finished.png", 112)
    title("High scores", "highscores.png", 113)
    title("Chisel shop", "shop.png", 114)
    for i, (text, name) in enumerate((("Start game", "menu_start.png"), ("Help", "menu_help.png"),
                                      ("High scores", "menu_high.png"), ("Settings", "menu_settings.png"),
                                      ("Credits", "menu_credits.png"), ("Quit", "menu_quit.png"))):
        menu_item(text, name, 180 + i)
    digits()
    chisel_icon("basic_icon.png", 120, handle=(176, 120, 60), ferrule=(150, 150, 156))
    chisel_icon("pro_icon.png", 121, handle=(110, 58, 30), ferrule=(214, 170, 70))
    chisel_icon("ultimate_icon.png", 122, handle=(150, 30, 26), ferrule=(226, 228, 236), blade=(220, 226, 240))
    chisel_icon("scifi_icon.png", 123, handle=(30, 40, 70), ferrule=(80, 220, 255), blade=(150, 230, 255),
                glow=(40, 160, 255), blade_len=0.45)
    lightsaber_icon()
    hand_icon()
    check_box("checked.png", True)
    check_box("refused.png", False)
    help_picture()
    credits_picture()
    enter_name()
    failed_stamp()


if __name__ == "__main__":
    main()
