#!/usr/bin/python3
# check_data.py: checks every data file the game opens for what the game relies on in it:
# picture formats and sizes, power-of-two textures, the digit strip, MP3 sample rates and
# channels, the model and material files (triangles, indices, textures, winding), the room's
# smoke group, light clusters and shop views, the lathe leaving the wood's space free, the
# triangle budgets of a handheld, no surfaces close enough to the same plane to fight in the
# depth buffer, and a room whose walls and ceiling keep clear of every place the eye can go.
# Standard library only: it runs wherever the game's tests run.
import math
import os
import re
import struct
import sys
import zlib

# ---------------------------------------------------------------- what the game names

MODELS = ["room.obj", "vrondel.obj", "akseli.obj", "support.obj", "basic.obj", "pro.obj",
          "ultimate.obj", "scifi.obj", "lightsaber.obj", "deadhand.obj"]
TEXTURES = ["wood.jpg", "smoke.jpg", "noise.jpg", "digits.png"]
EFFECTS = ["motor.mp3", "cutting.mp3", "sanding.mp3", "lightsaberalways.mp3", "lightsaberhit.mp3",
           "explosion.mp3", "overheated.mp3", "coin.mp3", "buy.mp3", "awwyeah.mp3", "hayjoo.mp3"]
MUSIC = ["vrondelpop.mp3", "talttapop.mp3", "lightsaberpop.mp3", "lobby.mp3"]
FONT = "Vera.ttf"
FONT_LICENCE = "Vera-COPYRIGHT.txt"

# picture -> (width, height); None leaves that side free
PICTURES = {
    "start_button.png": (128, 64), "stop_button.png": (128, 64), "shop_button.png": (128, 64),
    "back_button.png": (128, 64), "buy_button.png": (128, 64), "continue_button.png": (160, 64),
    "endgame.png": (256, None),
    "basic_icon.png": (64, 64), "pro_icon.png": (64, 64), "ultimate_icon.png": (64, 64),
    "scifi_icon.png": (64, 64), "lightsaber_icon.png": (64, 64), "hand_icon.png": (64, 64),
    "logo.png": (None, None), "mission.png": (None, None), "finished.png": (None, None),
    "highscores.png": (None, None), "shop.png": (None, None),
    "menu_start.png": (512, 80), "menu_help.png": (512, 80), "menu_high.png": (512, 80),
    "menu_settings.png": (512, 80), "menu_credits.png": (512, 80), "menu_quit.png": (512, 80),
    "help.png": (450, None), "magix.png": (144, None), "checked.png": (32, 32),
    "refused.png": (32, 32), "entername.png": (None, None), "failed.png": (300, 128),
}
# The help panel's top is 120 rows under the screen's middle: on the handheld's 480 lines
# it ends on screen only this tall
HELP_MAX_HEIGHT = 120

MAX_ROOM_LIGHTS = 6          # the lightsaber and the chips need two of GL's eight lights
MIN_MUSIC_SECONDS = 60.0
CLUSTER_RANGE2 = 1000000.0   # squared distance (units^2) within which bloom faces share a light
WOOD_HALF_LENGTH = 25.6      # units either side of the origin along x
WOOD_CLEAR_RADIUS = 6.5      # units around the axis that the lathe must leave free
FLOOR_Z = -100.0
SHOP_SHELF_Z = -41.5         # top of the chisel shelf; the chisels lie at z = -41
SHOP_CENTRE = (-315.0, -100.0)
SHOP_EYES = [(-285.0, -100.0, -30.0), (-115.0, -100.0, -20.0)]
LIGHT_REACH = 320.0          # units: a lamp this near gives a spot half its light or more (0.00001 d^2)
# triangles a 2010-class handheld draws at a steady frame rate
ROOM_TRIANGLES = 5000
STATIC_SCENE = ["room.obj", "vrondel.obj", "akseli.obj", "support.obj"]   # drawn every frame
STATIC_TRIANGLES = 10000
HANDLES = ["basic.obj", "pro.obj", "ultimate.obj", "scifi.obj", "lightsaber.obj", "deadhand.obj"]
HANDLE_TRIANGLES = 800
# Two faces facing the same way closer than this to one plane, and overlapping, fight in the
# depth buffer; the room is seen from up to 400 units away, the lathe and handles from close by.
PLANE_GAP = {"room.obj": 1.0}
SMALL_PLANE_GAP = 0.05
PARALLEL_COS = math.cos(math.radians(3))
DETAIL_SHARE = 0.25         # of a face's width: nearer than this to a parallel face lies on it
OVERLAP_EPS = 1e-3           # units: faces that only touch along an edge do not overlap
# where the eye goes: the walker and the orbiting camera stay in this rectangle, the orbit
# reaches this high above the axis; walls keep this far outside the rectangle
WALK_X = (-230.0, 110.0)
WALK_Y = (-215.0, 90.0)
EYE_TOP = 300.0
WALL_CLEARANCE = 40.0
CEILING_CLEARANCE = 5.0
FLOOR_ITEMS = 3.0            # units above the floor that mats and shavings may fill
SOURCE_NAME = re.compile(r'"([A-Za-z0-9_]+\.(?:png|jpg|mp3|obj|ttf))"')


class Failure(Exception):
    pass


def fail(msg):
    raise Failure(msg)


# ---------------------------------------------------------------- pictures

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunks(data, path):
    if data[:8] != PNG_SIGNATURE:
        fail("%s: not a PNG file" % path)
    pos = 8
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            fail("%s: truncated PNG chunk %r" % (path, kind))
        yield kind, body
        pos += 12 + length


def png_info(path):
    """(width, height, components) of an 8-bit grey, RGB or RGBA PNG; anything else fails."""
    with open(path, "rb") as f:
        data = f.read()
    kind, body = next(png_chunks(data, path))
    if kind != b"IHDR":
        fail("%s: PNG does not start with IHDR" % path)
    w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
    if depth != 8:
        fail("%s: PNG has %d bits per channel, the game reads 8" % (path, depth))
    components = {0: 1, 2: 3, 6: 4}.get(ctype)
    if components is None:
        fail("%s: PNG colour type %d; the game reads grey (0), RGB (2) and RGBA (6)" % (path, ctype))
    if interlace:
        fail("%s: interlaced PNG" % path)
    return w, h, components


def png_pixels(path, want):
    """Rows of an 8-bit PNG with `want` components a texel, unfiltered, `want` bytes a texel."""
    with open(path, "rb") as f:
        data = f.read()
    w, h, components = png_info(path)
    if components != want:
        fail("%s: expected a PNG with %d components a texel" % (path, want))
    n = w * components
    raw = zlib.decompress(b"".join(body for kind, body in png_chunks(data, path) if kind == b"IDAT"))
    rows, prev, pos = [], bytearray(n), 0
    for _ in range(h):
        ftype, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + n])
        pos += 1 + n
        for i in range(n):
            a = line[i - components] if i >= components else 0
            b = prev[i]
            c = prev[i - components] if i >= components else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return rows


def jpeg_info(path):
    """(width, height, components) from the JPEG's frame header."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"\xff\xd8":
        fail("%s: not a JPEG file" % path)
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            fail("%s: damaged JPEG marker at byte %d" % (path, pos))
        marker = data[pos + 1]
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            precision, h, w, components = struct.unpack(">BHHB", data[pos + 4:pos + 10])
            if precision != 8:
                fail("%s: %d-bit JPEG" % (path, precision))
            if components not in (1, 3):
                fail("%s: JPEG with %d components; the game reads grey and colour" % (path, components))
            return w, h, components
        pos += 2 + length
    fail("%s: JPEG without a frame header" % path)


def picture_info(path):
    # the game picks the decoder by the name: ".png" exactly, everything else JPEG
    name = os.path.basename(path)
    dot = name.find(".")
    if dot >= 0 and name[dot:] == ".png":
        return png_info(path)
    return jpeg_info(path)


def power_of_two(n):
    return n >= 1 and n & (n - 1) == 0


def check_texture(path):
    w, h, _ = picture_info(path)
    if not (power_of_two(w) and power_of_two(h)):
        fail("%s: texture is %d x %d, not a power of two on both sides" % (path, w, h))


def check_pictures(data):
    for name, (want_w, want_h) in sorted(PICTURES.items()):
        w, h, components = png_info(os.path.join(data, name))
        if components != 4:
            fail("%s: expected RGBA (a picture with alpha), has %d components" % (name, components))
        if (want_w and w != want_w) or (want_h and h != want_h):
            fail("%s: is %d x %d, the game places it as %s x %s" % (name, w, h, want_w or "any", want_h or "any"))
    help_h = png_info(os.path.join(data, "help.png"))[1]
    if help_h > HELP_MAX_HEIGHT:
        fail("help.png: is %d rows tall, runs off an 800 x 480 screen beyond %d" % (help_h, HELP_MAX_HEIGHT))
    for name in TEXTURES:
        check_texture(os.path.join(data, name))
    if jpeg_info(os.path.join(data, "wood.jpg"))[2] != 3:
        fail("wood.jpg: must be a colour picture")
    if jpeg_info(os.path.join(data, "smoke.jpg"))[2] != 1:
        fail("smoke.jpg: must be grey, so that it loads as an alpha texture")


def check_digits(data):
    path = os.path.join(data, "digits.png")
    w, h, components = png_info(path)
    if (w, h, components) != (256, 32, 4):
        fail("digits.png: is %d x %d x %d, the game needs 256 x 32 RGBA" % (w, h, components))
    rows = png_pixels(path, 4)

    def texels(d, test):
        """texels of digit d's cell whose (grey, alpha) pass the test"""
        return sum(1 for row in rows for x in range(20 * d, 20 * d + 20) if test(row[4 * x], row[4 * x + 3]))

    for d in range(10):
        if texels(d, lambda grey, alpha: grey > 200 and alpha > 200) < 20:
            fail("digits.png: digit %d has no white glyph in texels %d to %d" % (d, 20 * d, 20 * d + 19))
        # the outline keeps a read-out readable over white window panes
        if texels(d, lambda grey, alpha: grey < 64 and alpha > 128) < 20:
            fail("digits.png: digit %d has no dark outline in texels %d to %d" % (d, 20 * d, 20 * d + 19))
        if any(row[4 * x] != row[4 * x + 1] or row[4 * x] != row[4 * x + 2]
               for row in rows for x in range(20 * d, 20 * d + 20)):
            fail("digits.png: digit %d is not grey; the read-out's colour comes from the game" % d)
    if any(row[4 * x + 3] for row in rows for x in range(200, 256)):
        fail("digits.png: texels 200 to 255 must be transparent")


# ---------------------------------------------------------------- sound

MP3_BITRATES = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
MP3_RATES = [44100, 48000, 32000]


def mp3_info(path):
    """(sample rates, channel counts, seconds) over all MPEG-1 layer III frames of the file."""
    with open(path, "rb") as f:
        data = f.read()
    pos = 0
    if data[:3] == b"ID3":
        size = data[6:10]
        pos = 10 + (size[0] << 21 | size[1] << 14 | size[2] << 7 | size[3])
    rates, channels, frames = set(), set(), 0
    while pos + 4 <= len(data):
        if data[pos:pos + 3] == b"TAG" and len(data) - pos == 128:
            break
        b1, b2, b3 = data[pos + 1], data[pos + 2], data[pos + 3]
        if data[pos] != 0xFF or b1 & 0xE0 != 0xE0:
            fail("%s: no MP3 frame at byte %d" % (path, pos))
        if (b1 >> 3) & 3 != 3 or (b1 >> 1) & 3 != 1:
            fail("%s: frame at byte %d is not MPEG-1 layer III" % (path, pos))
        bitrate = MP3_BITRATES[(b2 >> 4) & 15] if (b2 >> 4) & 15 < 15 else 0
        rate_index = (b2 >> 2) & 3
        if not bitrate or rate_index == 3:
            fail("%s: bad frame header at byte %d" % (path, pos))
        rate = MP3_RATES[rate_index]
        rates.add(rate)
        channels.add(1 if (b3 >> 6) == 3 else 2)
        pos += 144000 * bitrate // rate + ((b2 >> 1) & 1)
        frames += 1
    if not frames:
        fail("%s: no MP3 frames" % path)
    return rates, channels, frames * 1152.0 / 44100


def check_sounds(data):
    for name in EFFECTS + MUSIC:
        rates, channels, seconds = mp3_info(os.path.join(data, name))
        if rates != {44100}:
            fail("%s: sample rates %s, the game plays 44100 Hz only" % (name, sorted(rates)))
        if len(channels) != 1:
            fail("%s: changes its channel count" % name)
        if name in MUSIC:
            if channels != {2}:
                fail("%s: music must be stereo" % name)
            if seconds < MIN_MUSIC_SECONDS:
                fail("%s: %.1f s of music, at least %.0f s wanted" % (name, seconds, MIN_MUSIC_SECONDS))


# ---------------------------------------------------------------- models

class Model:
    def __init__(self):
        self.materials = {}     # name -> dict(kd, tex, spec, bloom)
        self.faces = {}         # material -> list of ((p0, p1, p2), (n0, n1, n2) or None)


def parse_mtl(path, model, data):
    if not os.path.isfile(path):
        fail("%s: material library missing" % path)
    current = None
    with open(path) as f:
        for num, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            key, args = words[0], words[1:]
            where = "%s:%d" % (os.path.basename(path), num)
            if key == "newmtl":
                if len(args) != 1:
                    fail("%s: a material name is one word" % where)
                current = {"kd": (1.0, 1.0, 1.0), "tex": None, "spec": False, "bloom": 0.0}
                if args[0] in model.materials:
                    fail("%s: material %s defined twice" % (where, args[0]))
                model.materials[args[0]] = current
            elif current is None:
                continue
            elif key == "Kd":
                current["kd"] = tuple(float(a) for a in args[:3])
            elif key == "map_Kd":
                if len(args) != 1:
                    fail("%s: map_Kd takes one file name" % where)
                tex = os.path.join(data, args[0])
                if not os.path.isfile(tex):
                    fail("%s: texture %s missing" % (where, args[0]))
                check_texture(tex)
                current["tex"] = args[0]
            elif key == "spec":
                current["spec"] = True
            elif key == "bloom":
                if len(args) != 1 or float(args[0]) <= 0:
                    fail("%s: bloom needs an intensity above 0" % where)
                current["bloom"] = float(args[0])


def parse_obj(data, name):
    """Reads a model the way the game does, failing on anything it would drop or assert on."""
    path = os.path.join(data, name)
    model = Model()
    verts, normals, texcoords = [], [], []
    current = None
    with open(path) as f:
        for num, line in enumerate(f, 1):
            words = line.split()
            if not words or line.startswith("#"):
                continue
            key, args = words[0], words[1:]
            where = "%s:%d" % (name, num)
            if key == "v":
                verts.append(tuple(float(a) for a in args[:3]))
            elif key == "vn":
                normals.append(tuple(float(a) for a in args[:3]))
            elif key == "vt":
                texcoords.append(tuple(float(a) for a in args[:2]))
            elif key == "mtllib":
                parse_mtl(os.path.join(data, args[0]), model, data)
            elif key == "usemtl":
                if args[0] not in model.materials:
                    fail("%s: usemtl %s names no material read so far" % (where, args[0]))
                current = args[0]
            elif key == "f":
                if len(args) != 3:
                    fail("%s: a face needs exactly 3 corners, has %d" % (where, len(args)))
                if current is None:
                    fail("%s: face before any usemtl (the game drops it)" % where)
                ps, ns = [], []
                for corner in args:
                    parts = corner.split("/")
                    p = int(parts[0])
                    if not 0 < p <= len(verts):
                        fail("%s: vertex index %d out of range" % (where, p))
                    ps.append(verts[p - 1])
                    if len(parts) > 1 and parts[1]:
                        if not 0 < int(parts[1]) <= len(texcoords):
                            fail("%s: texture index %s out of range" % (where, parts[1]))
                    if len(parts) > 2 and parts[2]:
                        n = int(parts[2])
                        if not 0 < n <= len(normals):
                            fail("%s: normal index %d out of range" % (where, n))
                        ns.append(normals[n - 1])
                model.faces.setdefault(current, []).append((tuple(ps), tuple(ns) if len(ns) == 3 else None))
    if not model.faces:
        fail("%s: no faces" % name)
    return model


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def check_winding(name, model):
    """Counter-clockwise seen from the side the normals point to: back-face culling is on for
    the whole run, so a face wound against its normals disappears where it should show."""
    bad = 0
    total = 0
    for faces in model.faces.values():
        for ps, ns in faces:
            if ns is None:
                continue
            g = cross(sub(ps[1], ps[0]), sub(ps[2], ps[0]))
            glen = math.sqrt(dot(g, g))
            if glen < 1e-6:
                continue
            total += 1
            if sum(dot(g, n) / (glen * max(1e-9, math.sqrt(dot(n, n)))) for n in ns) < 0:
                bad += 1
    if bad:
        fail("%s: %d of %d faces are wound against their normals" % (name, bad, total))


def light_clusters(model):
    """The game's greedy clustering of glowing faces into lights: [(material, mean position)]."""
    result = []
    for mat in sorted(model.faces):
        if model.materials[mat]["bloom"] <= 0:
            continue
        lights = []  # [sum, count]
        for ps, _ in model.faces[mat]:
            c = tuple(sum(p[k] for p in ps) / 3.0 for k in range(3))
            best, chosen = CLUSTER_RANGE2, None
            for light in lights:
                m = tuple(s / light[1] for s in light[0])
                d2 = dot(sub(m, c), sub(m, c))
                if d2 < best:
                    best, chosen = d2, light
            if chosen:
                chosen[0] = tuple(chosen[0][k] + c[k] for k in range(3))
                chosen[1] += 1
            else:
                lights.append([c, 1])
        result += [(mat, tuple(s / n for s in total)) for total, n in lights]
    return result


def all_points(model):
    for faces in model.faces.values():
        for ps, _ in faces:
            for p in ps:
                yield p
            yield tuple(sum(p[k] for p in ps) / 3.0 for k in range(3))
            for a, b in ((0, 1), (1, 2), (2, 0)):
                yield tuple((ps[a][k] + ps[b][k]) / 2 for k in range(3))


def segment_hits(a, b, tri):
    """True when the segment a-b passes through triangle tri (Moller-Trumbore)."""
    d = sub(b, a)
    e1, e2 = sub(tri[1], tri[0]), sub(tri[2], tri[0])
    p = cross(d, e2)
    det = dot(e1, p)
    if abs(det) < 1e-9:
        return False
    inv = 1.0 / det
    s = sub(a, tri[0])
    u = dot(s, p) * inv
    if u < 0 or u > 1:
        return False
    q = cross(s, e1)
    v = dot(d, q) * inv
    if v < 0 or u + v > 1:
        return False
    t = dot(e2, q) * inv
    return 0 < t < 1


def first_blocker(model, a, b):
    lo = [min(a[k], b[k]) for k in range(3)]
    hi = [max(a[k], b[k]) for k in range(3)]
    for mat, faces in model.faces.items():
        for ps, _ in faces:
            if any(max(p[k] for p in ps) < lo[k] or min(p[k] for p in ps) > hi[k] for k in range(3)):
                continue
            if segment_hits(a, b, ps):
                return mat, ps
    return None


def check_room(model):
    if not model.faces.get("smoke"):
        fail("room.obj: no faces in the material group \"smoke\" (the workshop smoke rises from it)")
    lights = light_clusters(model)
    if not lights:
        fail("room.obj: no glowing (bloom) material, the room would be dark")
    if len(lights) > MAX_ROOM_LIGHTS:
        fail("room.obj: %d light clusters, at most %d leave room for the lightsaber and the chips"
             % (len(lights), MAX_ROOM_LIGHTS))
    for spot, where in (((0.0, 0.0, 0.0), "the lathe"), ((SHOP_CENTRE[0], SHOP_CENTRE[1], SHOP_SHELF_Z), "the shop shelf")):
        near = min(math.sqrt(dot(sub(p, spot), sub(p, spot))) for _, p in lights)
        if near > LIGHT_REACH:
            fail("room.obj: no lamp within %.0f units of %s (nearest %.0f)" % (LIGHT_REACH, where, near))
    # the shelf under the chisels: ten chisels 10 apart, blades towards +x, at z = -41
    x0, y0 = SHOP_CENTRE
    for dy in range(-45, 46, 10):
        for dx in (-20.0, 0.0, 8.0):
            top, bottom = (x0 + dx, y0 + dy, -41.0), (x0 + dx, y0 + dy, -43.0)
            hit = first_blocker(model, top, bottom)
            if dx == 0.0 and hit is None:
                fail("room.obj: no shelf under the chisel at y = %.0f" % (y0 + dy))
            if hit and max(p[2] for p in hit[1]) > SHOP_SHELF_Z + 0.3:
                fail("room.obj: the shelf rises above z = %.1f under the chisels" % (SHOP_SHELF_Z + 0.3))
        above = first_blocker(model, (x0, y0 + dy, SHOP_SHELF_Z + 0.3), (x0, y0 + dy, SHOP_SHELF_Z + 40))
        if above:
            fail("room.obj: %s lies on the shelf above the chisel at y = %.0f" % (above[0], y0 + dy))
    for eye in SHOP_EYES:
        for dy in range(-25, 26, 5):
            for dx in (-15.0, 0.0, 10.0):
                target = (x0 + dx, y0 + dy, -40.5)
                hit = first_blocker(model, eye, target)
                if hit:
                    fail("room.obj: material %s blocks the view of the shelf from %s to %s"
                         % (hit[0], eye, target))


def triangle_count(model):
    return sum(len(faces) for faces in model.faces.values())


def check_budgets(models):
    """The handheld's budget: the room and the lathe are drawn every frame, a handle per chisel."""
    room = triangle_count(models["room.obj"])
    if room > ROOM_TRIANGLES:
        fail("room.obj: %d triangles, at most %d" % (room, ROOM_TRIANGLES))
    static = sum(triangle_count(models[name]) for name in STATIC_SCENE)
    if static > STATIC_TRIANGLES:
        fail("the static scene (%s) has %d triangles, at most %d"
             % (", ".join(STATIC_SCENE), static, STATIC_TRIANGLES))
    for name in HANDLES:
        n = triangle_count(models[name])
        if n > HANDLE_TRIANGLES:
            fail("%s: %d triangles, at most %d for a chisel handle" % (name, n, HANDLE_TRIANGLES))


def unit(v):
    n = math.sqrt(dot(v, v))
    return (v[0] / n, v[1] / n, v[2] / n)


def overlap_2d(a, b):
    """True when two 2-D triangles share more than an edge or a corner (separating axes)."""
    for tri in (a, b):
        for k in range(3):
            p, q = tri[k], tri[(k + 1) % 3]
            axis = (q[1] - p[1], p[0] - q[0])
            length = math.hypot(axis[0], axis[1])
            if length < 1e-12:
                continue
            pa = [(v[0] * axis[0] + v[1] * axis[1]) / length for v in a]
            pb = [(v[0] * axis[0] + v[1] * axis[1]) / length for v in b]
            if max(pa) <= min(pb) + OVERLAP_EPS or max(pb) <= min(pa) + OVERLAP_EPS:
                return False
    return True


def width(ps):
    """The triangle's height over its longest side: how narrow it is."""
    g = cross(sub(ps[1], ps[0]), sub(ps[2], ps[0]))
    longest = max(math.sqrt(dot(sub(ps[a], ps[b]), sub(ps[a], ps[b]))) for a, b in ((0, 1), (1, 2), (2, 0)))
    return math.sqrt(dot(g, g)) / longest


def fighting_faces(model, gap):
    """The first pair of faces facing the same way, within `gap` of one plane and overlapping:
    the depth buffer cannot tell them apart, and the picture flickers between them."""
    faces = []
    for mat, group in model.faces.items():
        for ps, _ in group:
            g = cross(sub(ps[1], ps[0]), sub(ps[2], ps[0]))
            if dot(g, g) < 1e-12:
                continue
            n = unit(g)
            axis = max(range(3), key=lambda k: abs(n[k]))
            lo = tuple(min(p[k] for p in ps) for k in range(3))
            hi = tuple(max(p[k] for p in ps) for k in range(3))
            faces.append((axis, n[axis] > 0, dot(n, ps[0]), n, ps, lo, hi, mat))
    faces.sort(key=lambda f: (f[0], f[1], f[2]))
    for i, (axis, sign, d, n, ps, lo, hi, mat) in enumerate(faces):
        keep = [k for k in range(3) if k != axis]
        flat = [(p[keep[0]], p[keep[1]]) for p in ps]
        for other in faces[i + 1:]:
            if other[0] != axis or other[1] != sign or other[2] - d > 2 * gap:
                break
            n2, ps2, lo2, hi2 = other[3], other[4], other[5], other[6]
            if dot(n, n2) < PARALLEL_COS:
                continue
            if any(hi[k] < lo2[k] - gap or hi2[k] < lo[k] - gap for k in range(3)):
                continue
            # a detail smaller than the gap crosses its neighbour rather than lying on it
            near = min(gap, DETAIL_SHARE * min(width(ps), width(ps2)))
            if any(abs(dot(n, sub(q, ps[0]))) > near for q in ps2):
                continue
            if overlap_2d(flat, [(q[keep[0]], q[keep[1]]) for q in ps2]):
                return mat, other[7], ps[0]
    return None


def check_coplanar(name, model):
    hit = fighting_faces(model, PLANE_GAP.get(name, SMALL_PLANE_GAP))
    if hit:
        fail("%s: faces of %s and %s near (%.1f, %.1f, %.1f) overlap in one plane and would flicker"
             % ((name, hit[0], hit[1]) + hit[2]))


def triangle_meets_box(tri, lo, hi):
    """Separating-axis test of a triangle against the open box lo..hi."""
    centre = tuple((lo[k] + hi[k]) / 2 for k in range(3))
    half = tuple((hi[k] - lo[k]) / 2 for k in range(3))
    v = [sub(p, centre) for p in tri]
    edges = [sub(v[1], v[0]), sub(v[2], v[1]), sub(v[0], v[2])]
    axes = [(1, 0, 0), (0, 1, 0), (0, 0, 1), cross(edges[0], edges[1])]
    axes += [cross(a, e) for a in axes[:3] for e in edges]
    for axis in axes:
        if dot(axis, axis) < 1e-12:
            continue
        proj = [dot(p, axis) for p in v]
        reach = sum(half[k] * abs(axis[k]) for k in range(3))
        if min(proj) >= reach - 1e-6 or max(proj) <= -reach + 1e-6:
            return False
    return True


def first_hit(model, origin, direction, reach):
    """Distance along the ray to the nearest face within `reach`, or None."""
    end = tuple(origin[k] + direction[k] * reach for k in range(3))
    lo = [min(origin[k], end[k]) for k in range(3)]
    hi = [max(origin[k], end[k]) for k in range(3)]
    best = None
    for faces in model.faces.values():
        for ps, _ in faces:
            if any(max(p[k] for p in ps) < lo[k] or min(p[k] for p in ps) > hi[k] for k in range(3)):
                continue
            e1, e2 = sub(ps[1], ps[0]), sub(ps[2], ps[0])
            p = cross(direction, e2)
            det = dot(e1, p)
            if abs(det) < 1e-12:
                continue
            s = sub(origin, ps[0])
            u = dot(s, p) / det
            q = cross(s, e1)
            v = dot(direction, q) / det
            t = dot(e2, q) / det
            if u >= 0 and v >= 0 and u + v <= 1 and 0 < t <= reach and (best is None or t < best):
                best = t
    return best


def check_room_shell(model):
    """The walker and the orbiting eye move freely in the walkable rectangle up to the orbit's
    top: nothing may stand there but what lies on the floor; the walls close the room at least
    WALL_CLEARANCE outside it and the ceiling closes it above the orbit's top."""
    lo = (WALK_X[0], WALK_Y[0], FLOOR_Z + FLOOR_ITEMS)
    hi = (WALK_X[1], WALK_Y[1], EYE_TOP + CEILING_CLEARANCE)
    for mat, faces in sorted(model.faces.items()):
        for ps, _ in faces:
            if triangle_meets_box(ps, lo, hi):
                fail("room.obj: %s at (%.0f, %.0f, %.0f) stands where the eye goes" % ((mat,) + ps[0]))
    far = 400.0
    for z in (20.0, 100.0, 200.0, EYE_TOP - 10):
        starts = [((x, WALK_Y[0], z), (0, -1, 0)) for x in range(int(WALK_X[0]), int(WALK_X[1]) + 1, 20)]
        starts += [((x, WALK_Y[1], z), (0, 1, 0)) for x in range(int(WALK_X[0]), int(WALK_X[1]) + 1, 20)]
        starts += [((WALK_X[0], y, z), (-1, 0, 0)) for y in range(int(WALK_Y[0]), int(WALK_Y[1]) + 1, 20)]
        starts += [((WALK_X[1], y, z), (1, 0, 0)) for y in range(int(WALK_Y[0]), int(WALK_Y[1]) + 1, 20)]
        for origin, direction in starts:
            t = first_hit(model, origin, direction, far)
            if t is None:
                fail("room.obj: no wall beyond (%.0f, %.0f, %.0f): the room is open there" % origin)
            if t < WALL_CLEARANCE:
                fail("room.obj: a surface %.0f units beyond the walkable edge at (%.0f, %.0f, %.0f), at least %.0f"
                     " wanted" % ((t,) + origin + (WALL_CLEARANCE,)))
    for x in range(int(WALK_X[0]), int(WALK_X[1]) + 1, 40):
        for y in range(int(WALK_Y[0]), int(WALK_Y[1]) + 1, 40):
            if first_hit(model, (x, y, 0.0), (0, 0, 1), far) is None:
                fail("room.obj: no ceiling above (%d, %d)" % (x, y))


def check_lathe(name, model):
    for p in all_points(model):
        if abs(p[0]) < WOOD_HALF_LENGTH and math.hypot(p[1], p[2]) < WOOD_CLEAR_RADIUS:
            fail("%s: geometry at (%.1f, %.1f, %.1f) lies in the wood's space" % ((name,) + p))


def check_models(data):
    models = {}
    for name in MODELS:
        model = parse_obj(data, name)
        check_winding(name, model)
        check_coplanar(name, model)
        models[name] = model
    check_budgets(models)
    check_room(models["room.obj"])
    check_room_shell(models["room.obj"])
    for name in ("vrondel.obj", "akseli.obj", "support.obj"):
        check_lathe(name, models[name])
    lowest = min(p[2] for p in all_points(models["vrondel.obj"]))
    if abs(lowest - FLOOR_Z) > 1.0:
        fail("vrondel.obj: the legs end at z = %.1f, the floor is at %.0f" % (lowest, FLOOR_Z))
    if not light_clusters(models["lightsaber.obj"]):
        fail("lightsaber.obj: the blade must glow (a bloom material)")
    blade_tip = max(p[1] for p in all_points(models["lightsaber.obj"]))
    if abs(blade_tip - 10.0) > 1.0:
        fail("lightsaber.obj: the blade reaches y = %.1f, the edge is at y = 10" % blade_tip)
    palm = max(p[1] for p in all_points(models["deadhand.obj"]))
    if abs(palm) > 1.0:
        fail("deadhand.obj: the palm reaches y = %.1f; drawn raised by 10 it must meet the edge line" % palm)
    for name in ("basic.obj", "pro.obj", "ultimate.obj", "scifi.obj"):
        front = max(p[1] for p in all_points(models[name]))
        back = min(p[1] for p in all_points(models[name]))
        if front > 1.0 or back > -10.0:
            fail("%s: a handle runs from y = 0 towards -y; this one spans %.1f to %.1f" % (name, back, front))


# ---------------------------------------------------------------- the file list

def names_in_sources(src):
    names = set()
    if os.path.isdir(src):
        for f in sorted(os.listdir(src)):
            if f.endswith((".cpp", ".h")):
                with open(os.path.join(src, f), encoding="latin-1") as text:
                    names.update(SOURCE_NAME.findall(text.read()))
    return names


def referenced_files(data, names):
    """The named files plus the libraries and textures the models pull in."""
    files = set(names)
    for name in names:
        if not name.endswith(".obj") or not os.path.isfile(os.path.join(data, name)):
            continue
        with open(os.path.join(data, name)) as f:
            for line in f:
                if line.startswith("mtllib"):
                    mtl = line.split()[1]
                    files.add(mtl)
                    if os.path.isfile(os.path.join(data, mtl)):
                        with open(os.path.join(data, mtl)) as m:
                            files.update(l.split()[1] for l in m if l.startswith("map_Kd"))
    return files


def check_files(data, src):
    names = set(MODELS + TEXTURES + EFFECTS + MUSIC + list(PICTURES) + [FONT]) | names_in_sources(src)
    for name in sorted(names):
        if not os.path.isfile(os.path.join(data, name)):
            fail("%s: missing from %s" % (name, data))
    wanted = referenced_files(data, names) | {FONT_LICENCE}
    for name in sorted(wanted):
        if not os.path.isfile(os.path.join(data, name)):
            fail("%s: named by a model but missing" % name)
    extra = sorted(set(os.listdir(data)) - wanted)
    if extra:
        fail("data holds files the game never opens: %s" % ", ".join(extra))
    with open(os.path.join(data, FONT), "rb") as f:
        if f.read(4) not in (b"\x00\x01\x00\x00", b"true"):
            fail("%s: not a TrueType font" % FONT)
    return len(wanted)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    data, src = os.path.join(root, "data"), os.path.join(root, "src")
    steps = [("files", lambda: check_files(data, src)), ("pictures", lambda: check_pictures(data)),
             ("digits", lambda: check_digits(data)), ("sounds", lambda: check_sounds(data)),
             ("models", lambda: check_models(data))]
    passed = 0
    for title, step in steps:
        try:
            step()
        except Failure as e:
            print("FAIL %s: %s" % (title, e))
            print("%d passed, 1 failed" % passed)
            return 1
        print("ok   %s" % title)
        passed += 1
    print("%d passed, 0 failed" % passed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
