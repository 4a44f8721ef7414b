# handles.py: the six chisel handles in the chisel's own frame: x along the edge (centred on
# 0), the metal blade from y = 0 (its back) to y = 10 (the edge), z across the blade. A handle
# runs from y = 0 towards -y. basic, pro, ultimate and scifi are each finer than the last;
# the lightsaber brings its own glowing blade; the gloved hand holds a sanding paddle whose
# abrasive face is at y = 0 (the game draws it raised by 10, so it meets the wood where an
# edge would). Each stays under 800 triangles.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import kit  # noqa: E402

OUT = sys.argv[sys.argv.index("--") + 1]


def tang(mat, length=2.0):
    """The flat steel neck between the blade's back and the ferrule."""
    kit.box("tang", (-0.45, -length, -0.22), (0.45, 0.0, 0.22), mat, cell=0)


def basic():
    steel = kit.material("basic_steel", (0.55, 0.56, 0.6), spec=True)
    wood = kit.material("basic_wood", (0.80, 0.58, 0.33))
    tang(steel)
    kit.lathe("ferrule", [(-2, 0), (-2, 0.95), (-4.5, 0.95), (-4.5, 0)], steel, "y", segments=10)
    kit.lathe("handle", [(-4.5, 0), (-4.5, 1.0), (-8, 1.25), (-18, 1.35), (-22, 1.15), (-23, 0.7), (-23.3, 0)],
              wood, "y", segments=10)


def pro():
    steel = kit.material("pro_steel", (0.62, 0.63, 0.68), spec=True)
    brass = kit.material("pro_brass", (0.82, 0.62, 0.24), spec=True)
    walnut = kit.material("pro_walnut", (0.42, 0.24, 0.12), spec=True)
    tang(steel)
    kit.lathe("bolster", [(-1.2, 0), (-1.2, 0.6), (-2.0, 0.9), (-2.2, 0)], steel, "y", segments=16)
    kit.lathe("ferrule", [(-2, 0), (-2, 1.0), (-2.3, 1.1), (-5.2, 1.1), (-5.5, 1.0), (-5.5, 0)], brass, "y",
              segments=12)
    kit.lathe("handle", [(-5.5, 0), (-5.5, 1.05), (-7, 1.0), (-10, 1.3), (-16, 1.55), (-22, 1.45), (-25, 1.25),
                         (-26.2, 0.9), (-26.6, 0)], walnut, "y", segments=12)


def ultimate():
    chrome = kit.material("ult_chrome", (0.80, 0.82, 0.88), spec=True)
    red = kit.material("ult_lacquer", (0.62, 0.06, 0.05), spec=True)
    ebony = kit.material("ult_ebony", (0.08, 0.06, 0.05), spec=True)
    tang(chrome, 1.5)
    kit.lathe("bolster", [(-0.8, 0), (-0.8, 0.55), (-1.5, 0.95), (-1.8, 1.0), (-1.8, 0)], chrome, "y", segments=14)
    kit.lathe("ferrule", [(-1.8, 0), (-1.8, 1.15), (-2.1, 1.25), (-4.6, 1.2), (-5.0, 1.1), (-5.0, 0)], chrome, "y",
              segments=14)
    kit.lathe("ring", [(-5.0, 0), (-5.0, 1.15), (-5.8, 1.15), (-5.8, 0)], ebony, "y", segments=14)
    kit.lathe("handle", [(-5.8, 0), (-5.8, 1.1), (-7.5, 1.05), (-9, 1.25), (-14, 1.6), (-20, 1.65), (-24, 1.45),
                         (-26, 1.3), (-26, 0)], red, "y", segments=14)
    kit.lathe("ring2", [(-26, 0), (-26, 1.32), (-26.8, 1.32), (-26.8, 0)], ebony, "y", segments=14)
    kit.lathe("end_cap", [(-26.8, 0), (-26.8, 1.25), (-27.4, 1.2), (-28.0, 0.9), (-28.3, 0.4), (-28.4, 0)], chrome,
              "y", segments=14)


def scifi():
    """Hexagonal carbon grip with cyan light rings, cooling fins and a chrome emitter."""
    chrome = kit.material("sf_chrome", (0.78, 0.84, 0.92), spec=True)
    carbon = kit.material("sf_carbon", (0.10, 0.11, 0.14), spec=True)
    cyan = kit.material("sf_cyan", (0.25, 0.85, 1.0), spec=True)
    tang(chrome, 1.2)
    kit.lathe("emitter", [(-0.6, 0), (-0.6, 0.45), (-1.2, 1.05), (-2.2, 1.15), (-2.6, 0.95), (-2.6, 0)], chrome,
              "y", segments=14)
    for k in range(4):
        y = -3.2 - 0.9 * k
        kit.lathe("fin", [(y, 0), (y, 1.35 + 0.05 * k), (y - 0.4, 1.35 + 0.05 * k), (y - 0.4, 0)], chrome, "y",
                  segments=14)
    kit.lathe("core", [(-2.6, 0), (-2.6, 1.0), (-6.6, 1.0), (-6.6, 0)], carbon, "y", segments=14)
    kit.lathe("grip", [(-6.6, 0), (-6.6, 1.5), (-25, 1.5), (-25, 0)], carbon, "y", segments=6, smooth=False,
              start_angle=math.pi / 6)
    for y in (-8.0, -15.5, -23.0):
        kit.lathe("light_ring", [(y, 0), (y, 1.62), (y - 0.7, 1.62), (y - 0.7, 0)], cyan, "y", segments=14)
    kit.lathe("pommel", [(-25, 0), (-25, 1.7), (-26.2, 1.7), (-27.2, 1.0), (-27.6, 0)], chrome, "y", segments=14)


def lightsaber():
    """A hilt from y = 0 back to -24, and a glowing blade 3 units wide reaching to y = 10."""
    steel = kit.material("ls_steel", (0.70, 0.72, 0.76), spec=True)
    black = kit.material("ls_grip", (0.06, 0.06, 0.07), spec=True)
    glow = kit.material("ls_blade", (0.35, 1.0, 0.45), bloom=1.2)
    kit.lathe("emitter", [(0.3, 0), (0.3, 1.4), (-0.5, 2.0), (-2.5, 2.0), (-3.0, 1.6), (-3.0, 0)], steel, "y",
              segments=12)
    kit.lathe("hilt", [(-3.0, 0), (-3.0, 1.6), (-24, 1.6), (-24, 0)], steel, "y", segments=12)
    for k in range(6):
        y = -6 - 2.4 * k
        kit.lathe("grip_ridge", [(y, 0), (y, 1.75), (y - 1.0, 1.75), (y - 1.0, 0)], black, "y", segments=12)
    kit.box("switch", (-0.5, -5.0, 1.5), (0.5, -3.6, 2.1), kit.material("ls_switch", (0.75, 0.1, 0.08)), cell=0)
    kit.lathe("pommel", [(-24, 0), (-24, 1.8), (-25.5, 1.8), (-26.2, 1.2), (-26.4, 0)], steel, "y", segments=12)
    tip = [(8.5 + 1.5 * math.sin(a), 1.5 * math.cos(a)) for a in [i * math.pi / 12 for i in range(1, 7)]]
    kit.lathe("blade", [(0.2, 0), (0.2, 1.5)] + tip, glow, "y", segments=12)


def hand():
    """A gloved fist holding a sanding paddle: the abrasive pad's face is the plane y = 0, its
    stick runs back towards -y into the fist, and the glove's cuff flares behind it. The fist
    sits some way back, where the shop's camera shows each chisel over its own column."""
    paper = kit.material("sandpaper", (0.52, 0.40, 0.22))
    wood = kit.material("paddle", (0.46, 0.30, 0.15))
    glove = kit.material("glove", (0.62, 0.46, 0.26))
    cuff = kit.material("glove_cuff", (0.26, 0.17, 0.10))
    kit.box("sandpaper", (-2.6, -0.5, -1.3), (2.6, 0.0, 1.3), paper, cell=0)
    kit.box("pad", (-2.8, -2.0, -1.45), (2.8, -0.5, 1.45), wood, bevel=0.3, segments=1, cell=0)
    kit.cylinder("stick", "y", (0, -9.0, 0), 0.6, 14.0, wood, segments=8)
    kit.box("fist", (-2.0, -18.3, -2.2), (2.0, -12.8, 1.0), glove, bevel=1.1, segments=3, cell=0)
    for k in range(4):
        kit.cylinder("finger", "x", (0.2, -13.5 - 1.3 * k, 1.3), 0.62, 4.2 - 0.3 * k, glove, segments=8)
    thumb = kit.lathe("thumb", [(0, 0), (0, 0.75), (3.2, 0.68), (3.8, 0.4), (4.0, 0)], glove, "y", (0, 0, 0),
                      segments=8)
    thumb.matrix_world = kit.translation((-2.1, -16.0, 0.4)) @ kit.rotation("z", -15)
    kit.lathe("cuff", [(-17.5, 0), (-17.5, 2.4), (-22, 2.9), (-25, 3.3), (-25, 0)], cuff, "y", segments=12)
    kit.lathe("wrist", [(-16.5, 0), (-16.5, 2.0), (-18.5, 2.3), (-18.5, 0)], glove, "y", segments=12)


def main():
    for name, build in (("basic", basic), ("pro", pro), ("ultimate", ultimate), ("scifi", scifi),
                        ("lightsaber", lightsaber), ("deadhand", hand)):
        kit.reset()
        build()
        kit.export(os.path.join(OUT, name + ".obj"), "%s.obj: a chisel handle, made by tools/models/handles.py" % name)


main()
