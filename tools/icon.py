#!/usr/bin/env python3
"""icon.py: draws the desktop icon, a turned spindle on the lathe with a chisel
at its cove, as a 256 x 256 PNG and as SVG from the same shapes.

    tools/icon.py [OUTPUT_DIR]      (default packaging/: icon-256.png, icon.svg)

Deterministic: no randomness, so a rerun gives the same files. Needs
python3-pil.
"""
import math
import os
import sys

from PIL import Image, ImageDraw

SIZE = 256
SCALE = 4                       # supersampling of the PNG, for smooth edges
AXIS_Y = 128
WOOD_X0, WOOD_X1 = 44, 212      # ends of the spindle, pixels

BACKGROUND_TOP = (44, 62, 80)
BACKGROUND_BOTTOM = (18, 26, 34)
WOOD_LIGHT = (236, 196, 132)
WOOD_DARK = (138, 88, 42)
GRAIN = (120, 74, 34)
STEEL_LIGHT = (214, 222, 230)
STEEL_DARK = (112, 124, 136)
HANDLE = (150, 46, 30)
CHIP = (244, 178, 92)

# (centre x, height, width) of the bumps that shape the spindle: beads add,
# coves take away
BUMPS = (
    (70, 14, 12),
    (108, -12, 11),
    (146, 12, 13),
    (188, -6, 14),
)
BASE_RADIUS = 26


def radius(x):
    r = BASE_RADIUS + sum(h * math.exp(-((x - c) / w) ** 2) for c, h, w in BUMPS)
    return max(r, 8.0)


def profile_outline(step=2):
    xs = list(range(WOOD_X0, WOOD_X1 + 1, step))
    top = [(x, AXIS_Y - radius(x)) for x in xs]
    bottom = [(x, AXIS_Y + radius(x)) for x in reversed(xs)]
    return top + bottom


def grain_lines(step=4):
    lines = []
    for f in (-0.62, -0.25, 0.18, 0.55):
        lines.append([(x, AXIS_Y + f * radius(x)) for x in range(WOOD_X0 + 4, WOOD_X1 - 3, step)])
    return lines


CENTRES = (((20, AXIS_Y - 7), (WOOD_X0, AXIS_Y - 3), (WOOD_X0, AXIS_Y + 3), (20, AXIS_Y + 7)),
           ((236, AXIS_Y - 7), (WOOD_X1, AXIS_Y - 3), (WOOD_X1, AXIS_Y + 3), (236, AXIS_Y + 7)))
# the blade rests in the cove at x = 108, its handle out to the bottom right
BLADE = ((104, AXIS_Y + radius(108) - 2), (114, AXIS_Y + radius(108) - 2), (170, 214), (156, 222))
HANDLE_SHAPE = ((154, 223), (172, 213), (200, 236), (184, 246))
CHIPS = ((86, 172, 5), (78, 186, 4), (94, 192, 3), (70, 168, 3))


def lerp(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def vertical_gradient(width, height, top, bottom, y0, y1):
    img = Image.new("RGB", (width, height))
    px = img.load()
    for y in range(height):
        t = min(max((y - y0) / max(y1 - y0, 1), 0.0), 1.0)
        c = lerp(top, bottom, t)
        for x in range(width):
            px[x, y] = c
    return img


def scaled(points):
    return [(x * SCALE, y * SCALE) for x, y in points]


def paste_shape(img, points, fill_img):
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).polygon(scaled(points), fill=255)
    img.paste(fill_img, (0, 0), mask)


def draw_png(path):
    big = SIZE * SCALE
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    mask = Image.new("L", (big, big), 0)
    ImageDraw.Draw(mask).rounded_rectangle((8 * SCALE, 8 * SCALE, 248 * SCALE, 248 * SCALE),
                                           radius=40 * SCALE, fill=255)
    img.paste(vertical_gradient(big, big, BACKGROUND_TOP, BACKGROUND_BOTTOM, 0, big), (0, 0), mask)

    steel = vertical_gradient(big, big, STEEL_LIGHT, STEEL_DARK,
                              (AXIS_Y - 8) * SCALE, (AXIS_Y + 8) * SCALE)
    for centre in CENTRES:
        paste_shape(img, centre, steel)
    top = AXIS_Y - BASE_RADIUS - 14
    wood = vertical_gradient(big, big, WOOD_LIGHT, WOOD_DARK, top * SCALE, (2 * AXIS_Y - top) * SCALE)
    paste_shape(img, profile_outline(), wood)
    draw = ImageDraw.Draw(img)
    for line in grain_lines():
        draw.line(scaled(line), fill=GRAIN, width=SCALE * 2, joint="curve")
    blade = vertical_gradient(big, big, STEEL_LIGHT, STEEL_DARK, 150 * SCALE, 222 * SCALE)
    paste_shape(img, BLADE, blade)
    draw.polygon(scaled(HANDLE_SHAPE), fill=HANDLE)
    for x, y, r in CHIPS:
        draw.ellipse(((x - r) * SCALE, (y - r) * SCALE, (x + r) * SCALE, (y + r) * SCALE), fill=CHIP)
    img = img.resize((SIZE, SIZE), Image.LANCZOS)
    img.save(path, optimize=True)


def svg_points(points):
    return " ".join(f"{x:.1f},{y:.1f}" for x, y in points)


def hex_colour(c):
    return "#%02x%02x%02x" % c


def gradient(name, top, bottom, y0, y1):
    return (f'<linearGradient id="{name}" x1="0" y1="{y0}" x2="0" y2="{y1}" '
            f'gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="{hex_colour(top)}"/>'
            f'<stop offset="1" stop-color="{hex_colour(bottom)}"/></linearGradient>')


def draw_svg(path):
    top = AXIS_Y - BASE_RADIUS - 14
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
        f'viewBox="0 0 {SIZE} {SIZE}">',
        "<defs>",
        gradient("background", BACKGROUND_TOP, BACKGROUND_BOTTOM, 0, SIZE),
        gradient("steel", STEEL_LIGHT, STEEL_DARK, AXIS_Y - 8, AXIS_Y + 8),
        gradient("wood", WOOD_LIGHT, WOOD_DARK, top, 2 * AXIS_Y - top),
        gradient("blade", STEEL_LIGHT, STEEL_DARK, 150, 222),
        "</defs>",
        '<rect x="8" y="8" width="240" height="240" rx="40" fill="url(#background)"/>',
    ]
    for centre in CENTRES:
        parts.append(f'<polygon points="{svg_points(centre)}" fill="url(#steel)"/>')
    parts.append(f'<polygon points="{svg_points(profile_outline())}" fill="url(#wood)"/>')
    for line in grain_lines():
        parts.append(f'<polyline points="{svg_points(line)}" fill="none" '
                     f'stroke="{hex_colour(GRAIN)}" stroke-width="2" stroke-linejoin="round"/>')
    parts.append(f'<polygon points="{svg_points(BLADE)}" fill="url(#blade)"/>')
    parts.append(f'<polygon points="{svg_points(HANDLE_SHAPE)}" fill="{hex_colour(HANDLE)}"/>')
    for x, y, r in CHIPS:
        parts.append(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{hex_colour(CHIP)}"/>')
    parts.append("</svg>")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(parts) + "\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "packaging")
    os.makedirs(out, exist_ok=True)
    draw_png(os.path.join(out, "icon-256.png"))
    draw_svg(os.path.join(out, "icon.svg"))


if __name__ == "__main__":
    main()
