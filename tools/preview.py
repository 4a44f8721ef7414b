# preview.py: renders the models the way the game's fixed-function renderer does (per-vertex
# lights from "bloom" groups, black ambient, glowing groups unlit white, back faces culled) to
# check the look of the data without the game. Needs a display: xvfb-run /usr/bin/python3 ...
#   preview.py DATA_DIR VIEW OUT.png [angle]     VIEW: menu, play, wide, shop, shopdoor, bench,
#                                                stove, handles, or eye=x,y,z:at=x,y,z
import math
import os
import sys

import numpy as np
from OpenGL.GL import *  # noqa: F401,F403
from OpenGL.GLU import gluLookAt, gluPerspective
from OpenGL.GLUT import (GLUT_DEPTH, GLUT_DOUBLE, GLUT_RGBA, glutCreateWindow, glutInit,
                         glutInitDisplayMode, glutInitWindowSize)
from PIL import Image

W, H = 1024, 768
DATA = sys.argv[1]


class Group:
    pass


def load_texture(name):
    img = Image.open(os.path.join(DATA, name))
    fmt = {"L": GL_ALPHA, "RGB": GL_RGB, "RGBA": GL_RGBA}[img.mode]
    tex = glGenTextures(1)
    glBindTexture(GL_TEXTURE_2D, tex)
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR)
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR)
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE)
    glTexImage2D(GL_TEXTURE_2D, 0, fmt, img.width, img.height, 0, fmt, GL_UNSIGNED_BYTE, img.tobytes())
    return tex


def load_model(name):
    groups = {}
    verts, norms, tcs = [], [], []
    cur = None
    for line in open(os.path.join(DATA, name)):
        w = line.split()
        if not w or w[0].startswith("#"):
            continue
        if w[0] == "v":
            verts.append([float(a) for a in w[1:4]])
        elif w[0] == "vn":
            norms.append([float(a) for a in w[1:4]])
        elif w[0] == "vt":
            tcs.append([float(w[1]), -float(w[2])])
        elif w[0] == "mtllib":
            g = None
            for ml in open(os.path.join(DATA, w[1])):
                m = ml.split()
                if not m:
                    continue
                if m[0] == "newmtl":
                    g = Group()
                    g.name, g.col, g.tex, g.spec, g.bloom, g.data = m[1], [1, 1, 1, 1], None, False, 0.0, []
                    groups[m[1]] = g
                elif m[0] == "Kd":
                    g.col = [float(a) for a in m[1:4]] + [1.0]
                elif m[0] == "map_Kd":
                    g.tex = load_texture(m[1])
                elif m[0] == "spec":
                    g.spec = True
                elif m[0] == "bloom":
                    g.bloom = float(m[1])
        elif w[0] == "usemtl":
            cur = groups[w[1]]
        elif w[0] == "f":
            for c in w[1:4]:
                p = c.split("/")
                v = verts[int(p[0]) - 1]
                t = tcs[int(p[1]) - 1] if len(p) > 1 and p[1] else [0, 0]
                n = norms[int(p[2]) - 1] if len(p) > 2 and p[2] else [0, 0, 0]
                cur.data.append(v + n + t)
    lights = []
    for g in sorted(groups.values(), key=lambda g: g.name):
        g.data = np.array(g.data, np.float32)
        if g.bloom > 0 and len(g.data):
            tri = g.data[:, :3].reshape(-1, 3, 3).mean(axis=1)
            clusters = []
            for c in tri:
                best, pick = 1e6, None
                for cl in clusters:
                    d = ((cl[0] / cl[1] - c) ** 2).sum()
                    if d < best:
                        best, pick = d, cl
                if pick:
                    pick[0] += c
                    pick[1] += 1
                else:
                    clusters.append([c.copy(), 1])
            inten = g.bloom / len(clusters)
            for s, n in clusters:
                lights.append((s / n, [g.col[0] * inten, g.col[1] * inten, g.col[2] * inten, 1]))
    return sorted(groups.values(), key=lambda g: g.name), lights


def draw_arrays(data):
    """Draws Vertex records (position, normal, texture coordinate) as triangles."""
    pos = np.ascontiguousarray(data[:, 0:3])
    nrm = np.ascontiguousarray(data[:, 3:6])
    tex = np.ascontiguousarray(data[:, 6:8])
    glVertexPointer(3, GL_FLOAT, 0, pos)
    glNormalPointer(GL_FLOAT, 0, nrm)
    glTexCoordPointer(2, GL_FLOAT, 0, tex)
    glDrawArrays(GL_TRIANGLES, 0, len(data))


def set_lights(lights):
    for i, (pos, col) in enumerate(lights[:8]):
        li = GL_LIGHT0 + i
        glLightfv(li, GL_DIFFUSE, col)
        glLightfv(li, GL_AMBIENT, [0.3, 0.3, 0.3, 1])
        glLightf(li, GL_QUADRATIC_ATTENUATION, 0.00001)
        glLightfv(li, GL_SPECULAR, col)
        glLightfv(li, GL_POSITION, [float(pos[0]), float(pos[1]), float(pos[2]), 1.0])
        glEnable(li)
    for i in range(len(lights), 8):
        glDisable(GL_LIGHT0 + i)


def draw_model(groups, alpha=1.0):
    for g in groups:
        if not len(g.data):
            continue
        if g.spec:
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, [0.4, 0.4, 0.4, 1])
        if g.tex is not None:
            glEnable(GL_LIGHTING)
            glEnable(GL_TEXTURE_2D)
            glBindTexture(GL_TEXTURE_2D, g.tex)
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, [1, 1, 1, 1])
        elif g.bloom > 0.001:
            pass
        else:
            glEnable(GL_LIGHTING)
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, g.col[:3] + [alpha])
        glEnableClientState(GL_VERTEX_ARRAY)
        glEnableClientState(GL_NORMAL_ARRAY)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY)
        draw_arrays(g.data)
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, [0, 0, 0, 1])
        glDisable(GL_LIGHTING)
        glDisable(GL_TEXTURE_2D)


def wood_mesh():
    """A half-turned piece: a blank of radius 5 with a few grooves, textured like the game."""
    prof = np.full(512, 5 / 6.0)
    x = np.arange(512)
    prof -= 0.25 * np.exp(-((x - 150) / 25.0) ** 2) + 0.2 * np.exp(-((x - 330) / 40.0) ** 2)
    prof[400:] = np.minimum(prof[400:], 0.62)
    data = []
    for i in range(511):
        for l in range(32):
            quad = []
            for (xi, li) in ((i, l), (i, l + 1), (i + 1, l), (i, l + 1), (i + 1, l + 1), (i + 1, l)):
                th = li * math.pi / 16
                r = prof[xi] * 6
                lo, hi = max(xi - 1, 0), min(xi + 1, 511)
                p = [xi * 0.1 - 25.6, math.cos(th) * r, math.sin(th) * r]
                n = [(prof[lo] - prof[hi]) * 6, (hi - lo) * math.cos(th), (hi - lo) * math.sin(th)]
                quad.append(p + n + [p[1] * 0.1, p[2] * 0.1])
            data += quad
    return np.array(data, np.float32)


def draw_wood(data, tex):
    glEnable(GL_LIGHTING)
    glEnable(GL_TEXTURE_2D)
    glBindTexture(GL_TEXTURE_2D, tex)
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, [1, 1, 1, 1])
    glEnableClientState(GL_VERTEX_ARRAY)
    glEnableClientState(GL_NORMAL_ARRAY)
    glEnableClientState(GL_TEXTURE_COORD_ARRAY)
    draw_arrays(data)
    glDisable(GL_LIGHTING)
    glDisable(GL_TEXTURE_2D)


def blade(width):
    """The game's flat blade mesh: 10 long, `width` cells wide, 0.4 thick."""
    w = width * 0.1
    x0, x1 = -w / 2, w / 2
    d = []
    for z, nz in ((0.2, 1), (-0.2, -1)):
        quad = [(x0, 0), (x1, 0), (x1, 10), (x0, 0), (x1, 10), (x0, 10)]
        if nz < 0:
            quad = quad[::-1]
        for x, y in quad:
            d.append([x, y, z, 0, 0, nz, 0, 0])
    return np.array(d, np.float32)


def main():
    view = sys.argv[2]
    out = sys.argv[3]
    angle = float(sys.argv[4]) if len(sys.argv) > 4 else 30.0
    glutInit(sys.argv[:1])
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH)
    glutInitWindowSize(W, H)
    glutCreateWindow(b"preview")
    glEnable(GL_LIGHT0)
    glEnable(GL_NORMALIZE)
    glEnable(GL_CULL_FACE)
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, [0, 0, 0, 1])
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 70)
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, [0, 0, 0, 1])
    glViewport(0, 0, W, H)
    glClearColor(0, 0, 0, 1)
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)
    glEnable(GL_DEPTH_TEST)
    glMatrixMode(GL_PROJECTION)
    glLoadIdentity()
    lathe = [load_model(n)[0] for n in ("vrondel.obj", "akseli.obj", "support.obj")]
    if view == "menu":
        gluPerspective(45, W / H, 0.01, 500)
        glMatrixMode(GL_MODELVIEW)
        glLoadIdentity()
        gluLookAt(-50, -200, -90, -50, 0, -50, 0, 0, 1)
        set_lights([((-50, -100, 40), [1, 1, 1, 1]), ((50, -100, -80), [0.2, 0.4, 0.8, 1]),
                    ((80, -100, -80), [1, 1, 1, 1])])
        glRotatef(angle, 0, 0, 1)
        draw_model(lathe[0])
        draw_model(lathe[1])
        glEnable(GL_BLEND)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
        glDepthMask(GL_FALSE)
        draw_model(lathe[2], 0.6)
        glDepthMask(GL_TRUE)
    elif view == "handles":
        gluPerspective(30, W / H, 0.1, 500)
        glMatrixMode(GL_MODELVIEW)
        glLoadIdentity()
        gluLookAt(0, -80, 50, 0, -8, 0, 0, 0, 1)
        set_lights([((60, -40, 80), [1, 1, 1, 1]), ((-60, -80, 20), [0.5, 0.5, 0.6, 1])])
        for k, name in enumerate(("basic", "pro", "ultimate", "scifi", "lightsaber", "deadhand")):
            glPushMatrix()
            glTranslatef(-25 + 10 * k, 0, 0)
            if name == "deadhand":
                glTranslatef(0, 10, 0)
            draw_model(load_model(name + ".obj")[0])
            glPopMatrix()
            if name not in ("lightsaber", "deadhand"):
                glPushMatrix()
                glTranslatef(-25 + 10 * k, 0, 0)
                glEnable(GL_LIGHTING)
                glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, [0.5, 0.5, 0.7, 1])
                glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, [0.4, 0.4, 0.4, 1])
                draw_wood_like_blade(30 if name == "scifi" else 15)
                glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, [0, 0, 0, 1])
                glDisable(GL_LIGHTING)
                glPopMatrix()
    else:
        room, lights = load_model("room.obj")
        presets = {
            "play": ((0, -26, 15), (0, 0, 0)),
            "start": ((50, -150, 0), (0, 0, 0)),
            "wide": ((90, -200, 60), (-40, 0, -30)),
            "back": ((-100, 80, 40), (0, -100, -30)),
            "shop": ((-285, -100, -30), (-315, -100, -35)),
            "shopdoor": ((-115, -100, -20), (-315, -100, -35)),
            "bench": ((-40, -60, 10), (-90, 100, -20)),
            "stove": ((0, -80, 10), (90, 70, -40)),
        }
        if view.startswith("eye="):
            e, a = view.split(":")
            eye = [float(v) for v in e[4:].split(",")]
            at = [float(v) for v in a[3:].split(",")]
        else:
            eye, at = presets[view]
        fov = 45 if view.startswith("shop") else 50
        gluPerspective(fov, W / H, 0.01, 1000)
        glMatrixMode(GL_MODELVIEW)
        glLoadIdentity()
        gluLookAt(*eye, *at, 0, 0, 1)
        set_lights(lights)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)
        draw_model(room)
        draw_model(lathe[0])
        draw_wood(wood_mesh(), load_texture("wood.jpg"))
        draw_model(lathe[1])
        if view.startswith("shop"):
            handles = [load_model(n + ".obj")[0] for n in ("basic", "pro", "ultimate", "scifi", "lightsaber", "deadhand")]
            a = 5 * 8 - 5
            for k, hi in enumerate((0, 0, 0, 1, 5, 0, 2, 2, 3, 4)[:8]):
                glPushMatrix()
                glTranslatef(-315, -100, -40)
                glTranslatef(0, -a, -1)
                glRotatef(-90, 0, 0, 1)
                if hi < 4:
                    glEnable(GL_LIGHTING)
                    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, [0.5, 0.5, 0.7, 1])
                    draw_wood_like_blade(15)
                    glDisable(GL_LIGHTING)
                if hi == 5:
                    glTranslatef(0, 10, 0)
                draw_model(handles[hi])
                glPopMatrix()
                a -= 10
        glEnable(GL_BLEND)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
        glDepthMask(GL_FALSE)
        draw_model(lathe[2], 0.6)
        glDepthMask(GL_TRUE)
    glFinish()
    glReadBuffer(GL_BACK)
    pix = glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE)
    Image.frombytes("RGB", (W, H), pix).transpose(Image.FLIP_TOP_BOTTOM).save(out)


def draw_wood_like_blade(width):
    d = blade(width)
    glEnableClientState(GL_VERTEX_ARRAY)
    glEnableClientState(GL_NORMAL_ARRAY)
    glDisableClientState(GL_TEXTURE_COORD_ARRAY)
    draw_arrays(d)


if __name__ == "__main__":
    main()
