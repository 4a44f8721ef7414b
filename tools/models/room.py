# room.py: room.obj, the woodworking workshop around the lathe. The walker and the orbiting
# eye stay in x in [-230, 110], y in [-215, 90] and below 300 above the axis; that space is
# kept empty, the walls stand 45 units outside it and the ceiling beams start above it, so the
# eye never meets a surface. The floor is 100 below the lathe axis. The chisel shop is an
# alcove beyond the left wall around y = -100, with the chisel shelf at (-315, -100), top at
# z = -41.5. Three lamps light the room (the "bloom" materials): two pendants under the tie
# beams, two sconces on the front wall and the shop's lamp. Steam rises from the kettle's
# "smoke" spout. Surfaces facing the same way keep at least 1.5 units apart, so nothing
# fights in the depth buffer.
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import kit  # noqa: E402

OUT = sys.argv[sys.argv.index("--") + 1]

X0, X1 = -275.0, 155.0     # left and right walls
Y0, Y1 = -260.0, 135.0     # front and back walls
FLOOR, CEIL = -100.0, 340.0
BEAM_LOW = 312.0           # underside of the tie beams, above the orbit's top
WAINSCOT = 30.0            # top of the dark panelling
WALL = 8.0                 # wall thickness, seen in window reveals
CELL = 55.0                # grid of the large surfaces (the game lights per vertex)
# The floor runs under the eye: a triangle clipped that close to the eye loses its depth
# precision on the handheld's GL ES path, so that it hides the mat and the furniture beyond;
# smaller cells keep the clipped pieces small.
FLOOR_CELL = 27.0

SHOP_X0 = -360.0           # back wall of the alcove
SHOP_Y0, SHOP_Y1 = -160.0, -40.0
SHOP_TOP = 40.0            # alcove ceiling and top of the opening
SHELF_TOP = -41.5
SHELF_X, SHELF_Y = -315.0, -100.0

WINDOW_Z = (130.0, 230.0)
BACK_WINDOWS = [(-160.0, -100.0), (-20.0, 40.0)]   # x ranges on the back wall
RIGHT_WINDOW = (-150.0, -90.0)                     # y range on the right wall


def mats():
    return {
        "floor": kit.material("floor", tex="floor.jpg"),
        "plaster": kit.material("plaster", tex="plaster.jpg"),
        "panel": kit.material("panel", tex="panel.jpg"),
        "ceiling": kit.material("ceiling", tex="ceiling.jpg"),
        "pegboard": kit.material("pegboard", tex="pegboard.jpg"),
        "brick": kit.material("brick", tex="brick.jpg"),
        "sign": kit.material("sign", tex="sign.jpg"),
        "window": kit.material("window", tex="window.jpg"),
        "shavings": kit.material("shavings", tex="wood.jpg"),
        "beam": kit.material("beam", (0.26, 0.16, 0.08)),
        "trim": kit.material("trim", (0.34, 0.21, 0.10)),
        "bench": kit.material("bench_wood", (0.52, 0.36, 0.20)),
        "pine": kit.material("pine", (0.62, 0.46, 0.28)),
        "iron": kit.material("iron", (0.11, 0.11, 0.12), spec=True),
        "steel": kit.material("tool_steel", (0.46, 0.47, 0.50), spec=True),
        "red": kit.material("red_paint", (0.50, 0.09, 0.06), spec=True),
        "green": kit.material("green_enamel", (0.15, 0.28, 0.21), spec=True),
        "handle": kit.material("tool_handle", (0.50, 0.32, 0.16)),
        "bark": kit.material("bark", (0.24, 0.17, 0.11)),
        "log_end": kit.material("log_end", (0.58, 0.44, 0.28)),
        "copper": kit.material("copper", (0.60, 0.32, 0.17), spec=True),
        "embers": kit.material("embers", (0.60, 0.16, 0.04)),
        "rubber": kit.material("rubber_mat", (0.13, 0.12, 0.11)),
        "smoke": kit.material("smoke", (0.20, 0.20, 0.20), spec=True),
        "lamp_beam": kit.material("lamp_beam", (1.0, 0.94, 0.84), bloom=1.55),
        "lamp_wall": kit.material("lamp_wall", (1.0, 0.92, 0.80), bloom=1.25),
        "lamp_shop": kit.material("lamp_shop", (1.0, 0.84, 0.62), bloom=0.8),
    }


def uv(obj, scale):
    kit.planar_uv(obj, scale)
    return obj


def box(name, lo, hi, mat, bevel=0.0):
    """A piece of furniture: plain boxes, no light grid (they are small)."""
    return kit.box(name, lo, hi, mat, bevel=bevel, segments=1, cell=0)


# ---------------------------------------------------------------- the shell

def wall(name, corner, u_dir, length, holes, m):
    """A wall from the floor to the ceiling along u_dir from `corner`, facing u x z: dark
    panelling below WAINSCOT, plaster above; `holes` are (u0, u1, z0, z1) openings."""
    edges_u = [e for h in holes for e in h[:2]]
    us = kit.breaks(length, CELL, edges_u)
    origin = (corner[0], corner[1], FLOOR)
    for mat, scale, z0, z1 in ((m["panel"], 60, FLOOR, WAINSCOT), (m["plaster"], 90, WAINSCOT, CEIL)):
        edges_z = [e - z0 for h in holes for e in h[2:]]
        vs = kit.breaks(z1 - z0, CELL, edges_z)
        local = [(u0, u1, a - z0, b - z0) for u0, u1, a, b in holes]
        uv(kit.grid_panel(name, (origin[0], origin[1], z0), u_dir, (0, 0, 1), us, vs, mat, local), scale)
    # skirting: against the wall, between the side walls' skirtings at the corners
    normal = (u_dir[1], -u_dir[0])
    short = 0.0 if u_dir[0] else 3.0
    for z0, z1, depth in ((FLOOR - 4, FLOOR + 9, 2.0),):
        for a, b in spans(short, length - short, [(h[0], h[1]) for h in holes if h[2] <= FLOOR]):
            pa = (corner[0] + u_dir[0] * a, corner[1] + u_dir[1] * a)
            pb = (corner[0] + u_dir[0] * b + normal[0] * depth, corner[1] + u_dir[1] * b + normal[1] * depth)
            box(name + "_skirting", (min(pa[0], pb[0]), min(pa[1], pb[1]), z0),
                (max(pa[0], pb[0]), max(pa[1], pb[1]), z1), m["trim"])
    # the rail on top of the panelling, the same way round
    for a, b in spans(short, length - short, [(h[0], h[1]) for h in holes if h[2] <= WAINSCOT <= h[3]]):
        pa = (corner[0] + u_dir[0] * a, corner[1] + u_dir[1] * a)
        pb = (corner[0] + u_dir[0] * b + normal[0] * 2.5, corner[1] + u_dir[1] * b + normal[1] * 2.5)
        box(name + "_rail", (min(pa[0], pb[0]), min(pa[1], pb[1]), WAINSCOT - 2),
            (max(pa[0], pb[0]), max(pa[1], pb[1]), WAINSCOT + 2.5), m["trim"])


def spans(a, b, gaps):
    """The parts of [a, b] outside the gaps."""
    out, start = [], a
    for g0, g1 in sorted(gaps):
        if g0 > start:
            out.append((start, min(g0, b)))
        start = max(start, g1)
    if start < b:
        out.append((start, b))
    return out


def shell(m):
    back_holes = [(x0 - X0, x1 - X0) + WINDOW_Z for x0, x1 in BACK_WINDOWS]
    right_holes = [(Y1 - y1, Y1 - y0) + WINDOW_Z for y0, y1 in [RIGHT_WINDOW]]
    left_holes = [(SHOP_Y0 - Y0, SHOP_Y1 - Y0, FLOOR, SHOP_TOP)]
    wall("back", (X0, Y1), (1, 0, 0), X1 - X0, back_holes, m)
    wall("front", (X1, Y0), (-1, 0, 0), X1 - X0, [], m)
    wall("right", (X1, Y1), (0, -1, 0), Y1 - Y0, right_holes, m)
    wall("left", (X0, Y0), (0, 1, 0), Y1 - Y0, left_holes, m)
    floor = kit.grid_panel("floor", (X0, Y0, FLOOR), (1, 0, 0), (0, 1, 0), kit.breaks(X1 - X0, FLOOR_CELL),
                           kit.breaks(Y1 - Y0, FLOOR_CELL), m["floor"])
    uv(floor, 120)
    ceiling = kit.grid_panel("ceiling", (X0, Y1, CEIL), (1, 0, 0), (0, -1, 0), kit.breaks(X1 - X0, CELL * 1.5),
                             kit.breaks(Y1 - Y0, CELL * 1.5), m["ceiling"])
    uv(ceiling, 100)
    # tie beams across the room, their ends set into the walls
    for x in (-170.0, -50.0, 70.0):
        box("beam", (x - 8, Y0 - 4, BEAM_LOW), (x + 8, Y1 + 4, BEAM_LOW + 16), m["beam"])
    for y in (-120.0, 0.0, 100.0):
        box("purlin", (X0 - 4, y - 6, BEAM_LOW + 16), (X1 + 4, y + 6, CEIL + 4), m["beam"])


def window(m, span, on_back):
    """Reveals, sill and the pane (frame and dusk sky painted in window.jpg) of one window."""
    z0, z1 = WINDOW_Z
    a, b = span
    if on_back:  # along x at y = Y1, outside towards +y
        w_in, w_out = Y1, Y1 + WALL

        def at(u, w, z):
            return (u, w, z)
    else:        # along y at x = X1, outside towards +x; u runs along -y as seen from inside
        w_in, w_out = X1, X1 + WALL

        def at(u, w, z):
            return (w, -u, z)
    ua, ub = (a, b) if on_back else (-b, -a)
    reveal = m["plaster"]
    # the sides and the head of the opening, facing into it
    for corner, du, dv in ((at(ua, w_in, z0), sub(at(ua, w_out, z0), at(ua, w_in, z0)), (0, 0, z1 - z0)),
                           (at(ub, w_out, z0), sub(at(ub, w_in, z0), at(ub, w_out, z0)), (0, 0, z1 - z0)),
                           (at(ua, w_out, z1), sub(at(ub, w_out, z1), at(ua, w_out, z1)),
                            sub(at(ua, w_in, z1), at(ua, w_out, z1)))):
        uv(kit.rect_panel("window_reveal", corner, du, dv, 200, reveal), 90)
    kit.picture_quad("window_pane", at(ua, w_out - 2, z0), sub(at(ub, 0, 0), at(ua, 0, 0)), (0, 0, z1 - z0),
                     m["window"])
    lo = at(ua - 4, w_in - 5, z0 - 3)
    hi = at(ub + 4, w_out - 1, z0 + 1.5)
    box("window_sill", tuple(min(p, q) for p, q in zip(lo, hi)), tuple(max(p, q) for p, q in zip(lo, hi)),
        m["trim"])


def sub(p, q):
    return tuple(a - c for a, c in zip(p, q))


def windows(m):
    for span in BACK_WINDOWS:
        window(m, span, True)
    window(m, RIGHT_WINDOW, False)


def door(m):
    """The closed workshop door on the front wall."""
    x0, x1 = 30.0, 80.0
    box("door", (x0, Y0 - 2.5, FLOOR - 2.5), (x1, Y0 + 4, FLOOR + 110), m["beam"])
    for z in (-80.0, -30.0, 0.0):
        box("door_plank", (x0 + 3, Y0 + 3, z), (x1 - 3, Y0 + 6, z + 6), m["trim"])
    box("door_frame_l", (x0 - 5, Y0 - 2.5, FLOOR - 2.5), (x0, Y0 + 5.5, FLOOR + 110), m["trim"])
    box("door_frame_r", (x1, Y0 - 2.5, FLOOR - 2.5), (x1 + 5, Y0 + 5.5, FLOOR + 110), m["trim"])
    box("door_frame_t", (x0 - 5, Y0 - 2.5, FLOOR + 110), (x1 + 5, Y0 + 5.5, FLOOR + 115), m["trim"])
    kit.cylinder("door_knob", "y", (x1 - 8, Y0 + 7.5, -45), 2.0, 3.5, m["copper"], segments=8)


# ---------------------------------------------------------------- lamps

def shade(name, pos, radius, depth, m, glow, bulb):
    """An enamelled cone shade with its rim at `pos` and a bulb of radius `bulb` under its
    mouth; the shade's top is `depth` above the rim."""
    x, y, z = pos
    kit.lathe(name, [(depth, 0), (depth, 2.5), (0, radius), (0.5, radius - 0.8), (depth - 0.7, 1.8),
                     (depth - 0.7, 0)], m["green"], "z", (x, y, z), segments=10)
    kit.lathe(name + "_bulb", [(depth * 0.4, 0), (depth * 0.4, bulb * 0.5), (-bulb * 0.3, bulb),
                               (-bulb * 0.9, bulb * 0.5), (-bulb, 0)], glow, "z", (x, y, z), segments=8)


def lamps(m):
    # two pendants under the middle and right tie beams, in front of the lathe: the bulbs' lowest
    # point stays above the orbit's top
    for x in (-50.0, 70.0):
        shade("beam_lamp", (x, -50.0, BEAM_LOW - 3.5), 11.0, 3.0, m, m["lamp_beam"], 2.8)
    # two sconces on the front wall, behind the player at the lathe, lighting the wood from in front
    for x in (-70.0, 70.0):
        y = Y0 + 9.0
        box("sconce_plate", (x - 4, Y0 - 1, 43), (x + 4, Y0 + 1.5, 59), m["iron"])
        box("sconce_arm", (x - 0.8, Y0 + 1.5, 53), (x + 0.8, y + 0.8, 54.6), m["iron"])
        shade("sconce", (x, y, 45.0), 6.5, 7.0, m, m["lamp_wall"], 2.2)
    # the shop's lamp in the alcove, over the shelf
    x, y, z = SHELF_X - 5, SHELF_Y, 14.0
    shade("shop_lamp", (x, y, z), 14.0, 11.0, m, m["lamp_shop"], 3.0)
    # the cord ends in a socket inside the shade
    low = z + 11.0 - 2.0
    kit.cylinder("cord", "z", (x, y, (low + SHOP_TOP + 1) / 2), 0.35, SHOP_TOP + 1 - low, m["iron"], segments=4)


# ---------------------------------------------------------------- furniture

def bench(m):
    """The workbench along the back wall with a pegboard of tools above it."""
    x0, x1, y0, y1 = -225.0, -70.0, 100.0, 131.0
    box("bench_top", (x0, y0, -14), (x1, y1, -9), m["bench"], bevel=0.5)
    for x in (x0 + 4, x1 - 9):
        for y in (y0 + 3, y1 - 8):
            box("bench_leg", (x, y, FLOOR - 1), (x + 5, y + 5, -14), m["bench"])
    box("bench_shelf", (x0 + 1, y0 + 0.5, -80), (x1 - 1, y1 - 0.5, -77), m["bench"])
    # a vice on the front left corner
    vx = x0 + 20
    box("vice_jaw_back", (vx - 9, y0 + 0.5, -9), (vx + 9, y0 + 4, -1), m["green"])
    box("vice_jaw_front", (vx - 9, y0 - 4, -9), (vx + 9, y0 - 1, -1), m["green"])
    kit.cylinder("vice_screw", "y", (vx, y0 - 5.5, -6), 1.0, 5, m["steel"], segments=6)
    kit.cylinder("vice_bar", "x", (vx, y0 - 7.5, -6), 0.6, 16, m["steel"], segments=5)
    # things lying on the bench
    box("plane_body", (-150, 108, -9), (-128, 114, -5), m["red"])
    box("plane_tote", (-133, 110, -5), (-129, 112, 0), m["beam"])
    for k, (x, length, r) in enumerate(((-190, 40, 3), (-188, 34, 2.2), (-110, 28, 4))):
        kit.cylinder("blank", "x", (x + length / 2 + k * 30, 120 - 6 * k, -9 + r), r, length, m["pine"], segments=8)
    box("offcut", (-100, 106, -9), (-84, 116, -5), m["pine"])
    kit.cylinder("mallet_head", "y", (-160, 107, -4.5), 4.5, 10, m["bench"], segments=10)
    kit.cylinder("mallet_handle", "x", (-171, 107, -4.5), 1.1, 14, m["handle"], segments=6)
    # pegboard and tools
    board = kit.rect_panel("pegboard", (x0 + 5, Y1 - 4, -2), (x1 - x0 - 10, 0, 0), (0, 0, 64), 80, m["pegboard"])
    uv(board, 32)
    wall_tools(m, Y1 - 6)


def wall_tools(m, y):
    """Hand tools hanging on the pegboard: a saw, hammers, a square, chisels and clamps."""
    kit.prism("saw_blade", [(-212, 30), (-170, 22), (-170, 38), (-208, 38)], y - 0.4, y, m["steel"], axis="y", cell=0)
    box("saw_handle", (-176, y - 2.2, 24), (-162, y + 1.5, 42), m["handle"])
    for x in (-147.0, -135.0):
        kit.cylinder("hammer_handle", "z", (x, y - 2, 28), 1.0, 28, m["handle"], segments=6)
        box("hammer_head", (x - 5, y - 4, 42.5), (x + 5, y, 47), m["iron"])
    box("square_stock", (-125, y - 2, 14), (-121, y, 40), m["beam"])
    box("square_blade", (-121, y - 0.6, 14), (-100, y, 18), m["steel"])
    box("chisel_rack", (-122, y - 5, 46), (-78, y, 50), m["bench"])
    for k in range(6):
        x = -118 + 7.5 * k
        kit.cylinder("rack_handle", "z", (x, y - 2.5, 55.5), 1.3, 11, m["handle"], segments=6)
        box("rack_blade", (x - 0.6, y - 2.8, 34), (x + 0.6, y - 2.2, 46), m["steel"])
    for x in (-96.0, -86.0):
        box("clamp_bar", (x - 0.8, y - 2, 2), (x + 0.8, y, 34), m["steel"])
        box("clamp_jaw", (x + 0.8, y - 2.5, 30), (x + 7, y, 34), m["red"])
        box("clamp_jaw2", (x + 0.8, y - 2.5, 8), (x + 7, y, 12), m["red"])


def left_wall(m):
    """Saws and a lumber rack between the shop opening and the back corner, a cabinet in front."""
    x = X0 + 1.5
    for y, z in ((-10.0, 60.0), (30.0, 64.0)):
        kit.prism("wall_saw", [(y - 26, z - 10), (y + 14, z - 14), (y + 14, z + 4), (y - 22, z + 4)], x, x + 0.4,
                  m["steel"], axis="x", cell=0)
        box("wall_saw_handle", (X0 + 0.2, y + 12, z - 16), (x + 2, y + 26, z + 6), m["handle"])
    for y in (50.0, 95.0):
        for z in (-60.0, -20.0):
            box("rack_arm", (X0 - 3, y, z), (X0 + 28, y + 3, z + 3), m["iron"])
    for k in range(4):
        z = -57 + (k % 2) * 4.5 + (k // 2) * 40
        box("lumber", (X0 + 3 + 6 * (k % 2), 40, z), (X0 + 24 - 4 * (k % 2), 125, z + 3.5), m["pine"])
    box("cabinet", (X0 - 3, -215, FLOOR - 1), (X0 + 12, -175, 5), m["green"])
    box("cabinet_line", (X0 + 11, -195.6, FLOOR + 10), (X0 + 13.5, -194.4, -5), m["iron"])
    kit.cylinder("cabinet_knob", "x", (X0 + 13.5, -199, -45), 1.0, 1.5, m["copper"], segments=6)


def stove(m):
    """Cast-iron stove by the right wall in front of a brick chimney breast, its pipe going into
    the breast; a kettle on top whose spout is the "smoke" group: the workshop's smoke rises
    from there."""
    uv(box("hearth", (114, -10, FLOOR - 1), (X1 + 2.5, 50, FLOOR + 2), m["brick"]), 48)
    breast = box("chimney_breast", (X1 - 4.5, -8, FLOOR + 2), (X1 + 2.5, 48, CEIL + 1), m["brick"])
    uv(breast, 48)
    sx0, sx1, sy0, sy1 = 120.0, 144.0, 5.0, 33.0
    for x in (sx0 + 2, sx1 - 4):
        for y in (sy0 + 2, sy1 - 4):
            box("stove_leg", (x, y, FLOOR + 1), (x + 2, y + 2, FLOOR + 12.5), m["iron"])
    box("stove_body", (sx0, sy0, FLOOR + 12), (sx1, sy1, -48), m["iron"], bevel=1.2)
    box("stove_top", (sx0 - 2, sy0 - 2, -48.5), (sx1 + 2, sy1 + 2, -45), m["iron"])
    box("fire_door", (sx0 - 1.5, sy0 + 5, -82), (sx0 + 0.5, sy1 - 5, -58), m["iron"])
    kit.rect_panel("fire_glass", (sx0 - 3, sy1 - 8, -79), (0, sy0 - sy1 + 16, 0), (0, 0, 18), 40, m["embers"])
    kit.cylinder("door_handle", "x", (sx0 - 4, sy1 - 8, -70), 0.8, 4, m["steel"], segments=6)
    kit.cylinder("stove_pipe", "z", (138, 24, -35), 5.0, 21, m["iron"], segments=10)
    kit.cylinder("stove_pipe_bend", "x", (X1 - 10, 24, -26), 3.8, 20, m["iron"], segments=10)
    # kettle
    kx, ky = 127.0, 12.0
    kit.lathe("kettle", [(0, 0), (0, 6), (1, 7), (5, 7.2), (8, 5.5), (9.5, 3), (10, 0)], m["copper"], "z",
              (kx, ky, -45.5), segments=12)
    spout = kit.cylinder("kettle_spout", "z", (0, 0, 0), 1.0, 9, m["copper"], segments=6, radius2=0.6)
    spout.matrix_world = kit.translation((kx - 8.5, ky, -38.5)) @ kit.rotation("y", -50)
    kit.cylinder("smoke", "z", (kx - 12.0, ky, -35.1), 0.75, 0.8, m["smoke"], segments=6)
    kit.torus("kettle_handle", "x", (kx, ky, -36.5), 5.5, 0.5, m["iron"], segments=10, tube=4)
    # firewood stacked against the wall
    for k in range(6):
        r = 4.0 + 0.3 * (k % 3)
        row = k // 3
        y = 62 + (k % 3) * 10 + row * 5
        z = FLOOR + r + row * 8
        kit.cylinder("log", "x", (135, y, z), r, 30, m["bark"], segments=7)
        kit.cylinder("log_end", "x", (119.2, y, z), r * 0.8, 1.2, m["log_end"], segments=7)


def lathe_corner(m):
    """A rubber mat in front of the lathe and the shavings swept up under it."""
    box("mat", (-80, -62, FLOOR - 1), (70, -24, FLOOR + 2), m["rubber"], bevel=0.6)
    for (x, y, r, h) in ((-8.0, 4.0, 22.0, 2.6), (34.0, -8.0, 11.0, 1.8), (-46.0, 12.0, 9.0, 1.5)):
        profile = [(FLOOR + h, 0)]
        for k in range(1, 4):
            t = k / 3.0
            profile.append((FLOOR + h * math.cos(t * math.pi / 2) ** 0.6, r * t))
        profile.append((FLOOR - 0.5, r))
        profile.append((FLOOR - 0.5, 0))
        pile = kit.lathe("shavings", profile, m["shavings"], "z", (x, y, 0), segments=10, smooth=True)
        uv(pile, 14)


def shop(m):
    """The alcove: panelled walls, a counter with the chisel shelf, a sign and a lamp."""
    depth = X0 - SHOP_X0
    f = kit.grid_panel("shop_floor", (SHOP_X0, SHOP_Y0, FLOOR), (1, 0, 0), (0, 1, 0), kit.breaks(depth, CELL),
                       kit.breaks(SHOP_Y1 - SHOP_Y0, CELL), m["floor"])
    uv(f, 120)
    c = kit.grid_panel("shop_ceiling", (SHOP_X0, SHOP_Y1, SHOP_TOP), (1, 0, 0), (0, -1, 0),
                       kit.breaks(depth, CELL), kit.breaks(SHOP_Y1 - SHOP_Y0, CELL), m["ceiling"])
    uv(c, 100)
    height = SHOP_TOP - FLOOR
    for name, corner, u_dir, length in (("shop_back", (SHOP_X0, SHOP_Y0, FLOOR), (0, 1, 0), SHOP_Y1 - SHOP_Y0),
                                        ("shop_side_a", (X0, SHOP_Y0, FLOOR), (-1, 0, 0), depth),
                                        ("shop_side_b", (SHOP_X0, SHOP_Y1, FLOOR), (1, 0, 0), depth)):
        w = kit.grid_panel(name, corner, u_dir, (0, 0, 1), kit.breaks(length, CELL), kit.breaks(height, CELL),
                           m["panel"])
        uv(w, 60)
    for y in (SHOP_Y0, SHOP_Y1 - 4):
        box("shop_post", (X0 - 2.5, y, FLOOR - 1), (X0 + 2, y + 4, SHOP_TOP - 4), m["trim"])
    box("shop_head", (X0 - 2.5, SHOP_Y0 - 1, SHOP_TOP - 4), (X0 + 2, SHOP_Y1 + 1, SHOP_TOP + 4), m["trim"])
    kit.picture_quad("shop_sign", (X0 + 1.5, SHOP_Y0 + 20, SHOP_TOP + 10), (0, 80, 0), (0, 0, 20), m["sign"])
    # counter: the chisels' blades rest on the raised front rail (top z = -41.5), their handles
    # in the lower trough behind it
    cy0, cy1 = SHELF_Y - 56, SHELF_Y + 56
    counter = box("counter", (SHELF_X - 37, cy0, FLOOR - 1), (SHELF_X + 21, cy1, -47), m["panel"])
    uv(counter, 60)
    box("counter_plinth", (SHELF_X - 35, cy0 + 2, FLOOR - 2.5), (SHELF_X + 22.5, cy1 - 2, FLOOR + 6), m["beam"])
    box("shelf_rail", (SHELF_X - 0.5, cy0 - 2, -47), (SHELF_X + 23, cy1 + 2, SHELF_TOP), m["beam"])
    box("shelf_back", (SHELF_X - 38.5, cy0 - 2, -47), (SHELF_X - 33, cy1 + 2, -40), m["beam"])
    # behind: a sign and tools for sale on the back wall
    kit.picture_quad("shelf_sign", (SHOP_X0 + 1.5, SHELF_Y - 30, -24), (0, 60, 0), (0, 0, 15), m["sign"])
    board = kit.rect_panel("shop_pegboard", (SHOP_X0 + 1.5, SHOP_Y0 + 8, -5), (0, SHOP_Y1 - SHOP_Y0 - 16, 0),
                           (0, 0, 38), 60, m["pegboard"])
    uv(board, 32)
    for k in range(9):
        y = SHOP_Y0 + 20 + 10 * k
        kit.cylinder("shop_gouge", "z", (SHOP_X0 + 3.5, y, 20), 1.2, 14, m["handle"], segments=6)
        kit.cylinder("shop_gouge_blade", "z", (SHOP_X0 + 3.5, y, 8), 0.5, 10, m["steel"], segments=4)


# Where the eye can be: the walker's box, and the shop's camera between where a visit starts and
# the shelf, with room to spare for its spring. What faces away from all of it is never drawn,
# and is left out; the lamps keep every triangle, as their triangles make the lights, and so
# does the steam.
SHOP_EYES = [(-115.0, -100.0, -20.0), (-285.0, -100.0, -30.0)]
# Each material is split into groups by squares of this many units, so that the groups out of
# the view can be left out whole; the lamps make the lights and the steam is found by its
# name, so they stay one group each.
PLACE = 150.0
SHOP_SPARE = 20.0


def eye_reach():
    """Corners whose hull holds every place the eye can be."""
    eyes = kit.corners(*kit.WALKER_BOX)
    for x, y, z in SHOP_EYES:
        eyes += kit.corners((x - SHOP_SPARE, y - SHOP_SPARE, z - SHOP_SPARE),
                            (x + SHOP_SPARE, y + SHOP_SPARE, z + SHOP_SPARE))
    return eyes


def main():
    kit.reset()
    m = mats()
    shell(m)
    windows(m)
    door(m)
    lamps(m)
    bench(m)
    left_wall(m)
    stove(m)
    lathe_corner(m)
    shop(m)
    kit.export(os.path.join(OUT, "room.obj"), "room.obj: the workshop, made by tools/models/room.py",
               eyes=eye_reach(), keep=("lamp_beam", "lamp_wall", "lamp_shop", "smoke"), cell=PLACE)


main()
