# lathe.py: the wood lathe in three models: vrondel.obj (bed, stands, headstock with motor,
# tailstock, switch box), akseli.obj (what turns with the wood: spindle, drive and live
# centres) and support.obj (the tool rest on its banjo, drawn translucent).
# World units are about centimetres, Z is up, the lathe axis is the X axis; the wood spans
# x in [-25.6, 25.6] with a radius of at most 6 and nothing may enter that space.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import kit  # noqa: E402

OUT = sys.argv[sys.argv.index("--") + 1]
FLOOR = -100.0
BED_TOP = -17.0
WOOD_END = 25.6


def box(name, lo, hi, mat, bevel=0.0, segments=1):
    """A box with chamfered edges; no light grid: the lathe's parts are small."""
    return kit.box(name, lo, hi, mat, bevel=bevel, segments=segments, cell=0)


def enamel():
    return kit.material("lathe_enamel", (0.13, 0.27, 0.21), spec=True)


def steel():
    return kit.material("lathe_steel", (0.42, 0.43, 0.46), spec=True)


def dark():
    return kit.material("lathe_black", (0.07, 0.07, 0.08), spec=True)


def stand(x):
    """A cast stand: tapered sides from the bed down to a wide foot on the floor."""
    e = enamel()
    outline = [(-20, FLOOR + 2.5), (20, FLOOR + 2.5), (12.5, -24.5), (-12.5, -24.5)]
    for dx in (-4.0, 4.0):
        kit.prism("stand_side", outline, x + dx - 0.8, x + dx + 0.8, e, axis="x", bevel=0.3, cell=0)
    box("stand_web", (x - 4, -12, -60), (x + 4, 12, -56), e, bevel=0.6)
    box("stand_top", (x - 6, -13, -25), (x + 6, 13, BED_TOP - 7), e, bevel=0.8)
    box("foot", (x - 7, -23, FLOOR), (x + 7, 23, FLOOR + 3), dark(), bevel=0.8)
    for y in (-19, 19):
        kit.cylinder("foot_bolt", "z", (x, y, FLOOR + 3.4), 1.0, 0.8, steel(), segments=6)


def bed():
    for y0, y1 in ((-9, -2.5), (2.5, 9)):
        box("way", (-80, y0, BED_TOP - 7), (70, y1, BED_TOP), steel(), bevel=0.5)
    box("bed_web", (-80, -2.5, BED_TOP - 7), (70, 2.5, BED_TOP - 5), enamel())
    for x in (-80, 70):
        box("bed_end", (x - 2, -10, BED_TOP - 8), (x + 2, 10, BED_TOP + 0.5), enamel(), bevel=0.8)
    stand(-68)
    stand(58)
    shelf = kit.material("lathe_shelf", tex="floor.jpg")
    board = box("tray", (-72, -14, -62), (62, 14, -60), shelf, bevel=0.3)
    kit.planar_uv(board, 120)
    # a couple of blanks waiting on the tray
    blank = kit.material("blank_wood", (0.62, 0.45, 0.26))
    for k, y in enumerate((-8, -2, 5)):
        kit.cylinder("blank", "x", (-20 + 14 * k, y, -57), 3.0, 50 - 6 * k, blank, segments=12)


def headstock():
    e = enamel()
    box("headstock", (-66, -12, BED_TOP), (-37, 12, 11), e, bevel=2.5, segments=2)
    box("head_base", (-68, -13, BED_TOP - 1), (-35, 13, BED_TOP + 2), e, bevel=0.8)
    kit.cylinder("bearing", "x", (-36, 0, 0), 5.5, 3.0, e, segments=16, bevel=0.5)
    kit.cylinder("bearing_ring", "x", (-34.2, 0, 0), 4.0, 0.8, steel(), segments=12)
    # belt guard over the pulleys at the left end
    box("belt_guard", (-72, -9, -13), (-66, 30, 11), e, bevel=2.5, segments=2)
    kit.cylinder("guard_knob", "x", (-72.6, 10, 2), 1.4, 1.2, dark(), segments=8)
    # motor behind the headstock
    grey = kit.material("motor_grey", (0.22, 0.24, 0.27), spec=True)
    kit.lathe("motor", [(-64, 0), (-64, 6.2), (-63, 7.2), (-43, 7.2), (-42, 6.4), (-40, 4), (-40, 0)],
              grey, "x", (0, 21, -4), segments=12)
    for k in range(4):
        kit.torus("motor_fin", "x", (-59 + 5 * k, 21, -4), 7.3, 0.35, grey, segments=12, tube=3)
    box("motor_box", (-56, 17, 2), (-48, 25, 6.5), grey, bevel=0.6)
    box("motor_mount", (-62, 12, -14), (-44, 22, -10), e, bevel=0.6)
    kit.cylinder("motor_shaft", "x", (-67, 21, -4), 1.0, 6, steel(), segments=10)
    # front panel: nameplate and speed dial
    brass = kit.material("brass", (0.62, 0.46, 0.18), spec=True)
    box("nameplate", (-60, -12.4, 1), (-44, -11.9, 7), brass, bevel=0.2)
    kit.cylinder("dial", "y", (-52, -13, -7), 2.6, 1.6, dark(), segments=10, bevel=0.3)
    box("dial_mark", (-52.3, -14.1, -6.5), (-51.7, -13.6, -4.8), kit.material("white_paint", (0.7, 0.68, 0.62)))


def tailstock():
    e = enamel()
    box("tail_base", (31, -11, BED_TOP), (55, 11, BED_TOP + 6), e, bevel=1.0)
    box("tail_body", (33, -7, BED_TOP + 5), (51, 7, -2), e, bevel=1.2)
    kit.cylinder("barrel", "x", (42.8, 0, 0), 5.5, 17.6, e, segments=16, bevel=0.8)
    kit.cylinder("quill", "x", (33.5, 0, 0), 2.6, 4, steel(), segments=12, bevel=0.2)
    kit.cylinder("tail_axle", "x", (54, 0, 0), 1.2, 6, steel(), segments=12)
    wheel = kit.material("handwheel", (0.09, 0.09, 0.10), spec=True)
    kit.torus("handwheel", "x", (57, 0, 0), 6.0, 0.8, wheel, segments=14, tube=6)
    kit.cylinder("wheel_hub", "x", (57, 0, 0), 1.8, 2.4, wheel, segments=10)
    for k in range(3):
        a = math.radians(90 + 120 * k)
        mid = (57, 3.0 * math.cos(a), 3.0 * math.sin(a))
        spoke = kit.cylinder("spoke", "x", (0, 0, 0), 0.5, 5.0, wheel, segments=8)
        spoke.matrix_world = kit.translation(mid) @ kit.rotation("x", 90 + 120 * k) @ kit.rotation("y", 90)
    kit.cylinder("crank", "x", (60, 0, -6), 0.7, 5, dark(), segments=10)
    # lock lever on the body side
    lever = kit.cylinder("tail_lever", "z", (0, 0, 0), 0.6, 9, dark(), segments=8)
    lever.matrix_world = kit.translation((46, -9.5, -6)) @ kit.rotation("x", -35)
    kit.cylinder("lever_ball", "y", (46, -12, -2.3), 1.1, 1.6, dark(), segments=8, bevel=0.4)
    box("tail_clamp", (38, -13, BED_TOP - 9), (48, 13, BED_TOP - 7), steel(), bevel=0.4)


def switch_box():
    e = enamel()
    box("switch_box", (-74, -21, -34), (-62, -15, -24), e, bevel=0.8)
    kit.cylinder("start", "y", (-71, -21.6, -29), 1.6, 1.4, kit.material("button_green", (0.1, 0.6, 0.15), spec=True),
                 segments=10, bevel=0.3)
    kit.cylinder("stop", "y", (-65, -21.8, -29), 2.0, 1.8, kit.material("button_red", (0.75, 0.08, 0.06), spec=True),
                 segments=10, bevel=0.3)
    kit.cylinder("cable", "z", (-68, -17, -62), 0.6, 56, dark(), segments=8)


def spindle():
    """akseli.obj: the parts that turn: spindle nose, locking collar, drive spur and live centre."""
    s = steel()
    kit.cylinder("spindle_nose", "x", (-34.5, 0, 0), 2.4, 4, s, segments=14)
    kit.lathe("collar", [(-33, 0), (-33, 3.2), (-31, 3.2), (-31, 0)], kit.material("collar", (0.35, 0.36, 0.4), spec=True),
              "x", (0, 0, 0), segments=8, smooth=False)
    kit.lathe("drive_centre", [(-31, 0), (-31, 2.0), (-28.5, 1.8), (-26.2, 1.2), (-26.2, 0.5), (-25.7, 0.12),
                               (-25.7, 0)], s, "x", (0, 0, 0), segments=12)
    for k in range(4):
        prong = box("prong", (-26.8, -0.25, 0.5), (-25.8, 0.25, 1.7), s)
        prong.matrix_world = kit.rotation("x", 45 + 90 * k) @ prong.matrix_world
    kit.lathe("live_centre", [(34, 0), (34, 2.4), (31.5, 2.4), (31, 1.8), (28, 1.4), (25.8, 0.15), (25.7, 0)],
              s, "x", (0, 0, 0), segments=12)
    kit.lathe("live_ring", [(32.5, 0), (32.5, 2.7), (31.7, 2.7), (31.7, 0)], kit.material("collar", (0.35, 0.36, 0.4)),
              "x", (0, 0, 0), segments=8, smooth=False)


def tool_rest():
    """support.obj: the rest bar the chisel slides on, just below the blade at y = -8.7 to -10.3,
    its two stems and the banjo clamped to the bed."""
    s = kit.material("rest_steel", (0.40, 0.42, 0.46), spec=True)
    box("rest_bar", (-28, -10.3, -1.2), (28, -8.7, 0.4), s, bevel=0.4)
    for x in (-16, 16):
        kit.cylinder("rest_stem", "z", (x, -9.5, -8), 1.2, 13, s, segments=14)
        kit.cylinder("stem_socket", "z", (x, -9.5, -13.5), 2.0, 3, s, segments=14, bevel=0.3)
    box("banjo", (-22, -16, BED_TOP), (22, -3, BED_TOP + 3), s, bevel=0.8)
    kit.cylinder("banjo_bolt", "y", (0, -18, -15.5), 0.8, 5, s, segments=10)
    kit.cylinder("banjo_knob", "y", (0, -21, -15.5), 1.8, 1.6, s, segments=14, bevel=0.5)


# The menu turns the lathe about the Z axis under an eye MENU_EYE_RADIUS from it, MENU_EYE_Z high:
# the square around that circle holds the menu's eye.
MENU_EYE_RADIUS = 207.0
MENU_EYE_Z = -90.0


def eye_reach():
    """Corners whose hull holds every place the eye can be around the standing parts: the
    walker's box and the menu's circle. What faces away from all of it (the undersides of the
    feet) is never drawn, and is left out."""
    r = MENU_EYE_RADIUS
    return kit.corners(*kit.WALKER_BOX) + kit.corners((-r, -r, MENU_EYE_Z), (r, r, MENU_EYE_Z))


def main():
    kit.reset()
    bed()
    headstock()
    tailstock()
    switch_box()
    kit.export(os.path.join(OUT, "vrondel.obj"), "vrondel.obj: the lathe, made by tools/models/lathe.py",
               eyes=eye_reach())
    kit.reset()
    spindle()
    # turns with the wood: every side of it faces the eye at some time
    kit.export(os.path.join(OUT, "akseli.obj"), "akseli.obj: spindle and centres, made by tools/models/lathe.py")
    kit.reset()
    tool_rest()
    kit.export(os.path.join(OUT, "support.obj"), "support.obj: the tool rest, made by tools/models/lathe.py",
               eyes=eye_reach())


main()
