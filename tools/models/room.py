# room.py: room.obj, the woodworking workshop around the lathe. The walkable floor is
# x in [-230, 110], y in [-215, 90]; the walls stand just outside it, the floor is 100 below
# the lathe axis. The chisel shop is an alcove beyond the wall x = -240 around y = -100, with
# the chisel shelf at (-315, -100), top at z = -41.5. Lamps, windows and the stove's fire are
# "bloom" materials (five lights in all); steam rises from the kettle's "smoke" spout.
import os
import random
import sys

sys.path.insert(0, os.path.dirname(__file__))
import kit  # noqa: E402

OUT = sys.argv[sys.argv.index("--") + 1]

X0, X1 = -240.0, 120.0     # left and right walls
Y0, Y1 = -220.0, 100.0     # front and back walls
FLOOR, CEIL = -100.0, 140.0
WAINSCOT = -40.0           # top of the wooden panelling
WALL = 8.0                 # wall thickness, seen in window reveals
CELL = 20.0                # grid of the large surfaces (the game lights per vertex)

SHOP_X0 = -360.0           # back wall of the alcove
SHOP_Y0, SHOP_Y1 = -160.0, -40.0
SHOP_TOP = 40.0            # alcove ceiling and top of the opening
SHELF_TOP = -41.5
SHELF_X, SHELF_Y = -315.0, -100.0

BACK_WINDOWS = [(-40.0, 20.0), (40.0, 100.0)]   # x ranges on the back wall
RIGHT_WINDOW = (-140.0, -80.0)                  # y range on the right wall
WINDOW_Z = (0.0, 80.0)


def mats():
    return {
        "floor": kit.material("floor", tex="floor.jpg"),
        "plaster": kit.material("plaster", tex="plaster.jpg"),
        "panel": kit.material("panel", tex="panel.jpg"),
        "ceiling": kit.material("ceiling", tex="ceiling.jpg"),
        "pegboard": kit.material("pegboard", tex="pegboard.jpg"),
        "brick": kit.material("brick", tex="brick.jpg"),
        "sign": kit.material("sign", tex="sign.jpg"),
        "beam": kit.material("beam", (0.30, 0.18, 0.09)),
        "trim": kit.material("trim", (0.46, 0.28, 0.14)),
        "bench": kit.material("bench_wood", (0.72, 0.52, 0.30)),
        "pine": kit.material("pine", (0.85, 0.66, 0.40)),
        "iron": kit.material("iron", (0.13, 0.13, 0.14), spec=True),
        "steel": kit.material("tool_steel", (0.60, 0.62, 0.66), spec=True),
        "red": kit.material("red_paint", (0.62, 0.10, 0.07), spec=True),
        "green": kit.material("green_enamel", (0.18, 0.34, 0.26), spec=True),
        "handle": kit.material("tool_handle", (0.62, 0.40, 0.20)),
        "bark": kit.material("bark", (0.30, 0.21, 0.13)),
        "log_end": kit.material("log_end", (0.80, 0.64, 0.42)),
        "shavings": kit.material("shavings", (0.90, 0.74, 0.50)),
        "copper": kit.material("copper", (0.72, 0.38, 0.20), spec=True),
        "rubber": kit.material("rubber_mat", (0.10, 0.10, 0.10)),
        "smoke": kit.material("smoke", (0.20, 0.20, 0.20), spec=True),
        "glass": kit.material("window", (0.78, 0.86, 1.0), bloom=0.35),
        "lamp_lathe": kit.material("lamp_lathe", (1.0, 0.92, 0.80), bloom=0.5),
        "lamp_bench": kit.material("lamp_bench", (1.0, 0.82, 0.58), bloom=0.35),
        "lamp_shop": kit.material("lamp_shop", (1.0, 0.85, 0.62), bloom=0.6),
        "fire": kit.material("fire", (1.0, 0.55, 0.22), bloom=0.3),
    }


def uv(obj, scale):
    kit.planar_uv(obj, scale)
    return obj


def wall(name, corner, u_vec, height_from, height_to, length, holes, mat, scale):
    """A wall strip from height_from to height_to along u_vec, facing u x z."""
    u = tuple(c * length for c in u_vec)
    v = (0, 0, height_to - height_from)
    c = (corner[0], corner[1], height_from)
    shifted = [(u0, u1, v0 - (height_from - FLOOR), v1 - (height_from - FLOOR)) for u0, u1, v0, v1 in holes]
    return uv(kit.rect_panel(name, c, u, v, CELL, mat, shifted), scale)


def walls(m):
    back_holes = [(x0 - X0, x1 - X0, WINDOW_Z[0] - FLOOR, WINDOW_Z[1] - FLOOR) for x0, x1 in BACK_WINDOWS]
    right_holes = [(Y1 - y1, Y1 - y0, WINDOW_Z[0] - FLOOR, WINDOW_Z[1] - FLOOR) for y0, y1 in [RIGHT_WINDOW]]
    left_holes = [(SHOP_Y0 - Y0, SHOP_Y1 - Y0, 0, SHOP_TOP - FLOOR)]
    sides = [  # corner at floor level, unit direction along the wall, length, holes
        ("back", (X0, Y1), (1, 0, 0), X1 - X0, back_holes),
        ("front", (X1, Y0), (-1, 0, 0), X1 - X0, []),
        ("right", (X1, Y1), (0, -1, 0), Y1 - Y0, right_holes),
        ("left", (X0, Y0), (0, 1, 0), Y1 - Y0, left_holes),
    ]
    for name, corner, u_vec, length, holes in sides:
        wall(name + "_panelling", corner, u_vec, FLOOR, WAINSCOT, length, holes, m["panel"], 60)
        wall(name + "_plaster", corner, u_vec, WAINSCOT, CEIL, length, holes, m["plaster"], 90)
        # skirting and the rail on top of the panelling
        normal = (u_vec[1], -u_vec[0])  # points into the room
        for z0, z1, depth in ((FLOOR, FLOOR + 8, 1.5), (WAINSCOT - 1, WAINSCOT + 2, 2.0)):
            a = (corner[0], corner[1])
            b = (corner[0] + u_vec[0] * length, corner[1] + u_vec[1] * length)
            lo = (min(a[0], b[0], a[0] + normal[0] * depth), min(a[1], b[1], a[1] + normal[1] * depth), z0)
            hi = (max(a[0], b[0], a[0] + normal[0] * depth), max(a[1], b[1], a[1] + normal[1] * depth), z1)
            for piece in split_around(lo, hi, holes, corner, u_vec, z0):
                kit.box(name + "_trim", piece[0], piece[1], m["trim"], cell=CELL)
    floor = kit.rect_panel("floor", (X0, Y0, FLOOR), (X1 - X0, 0, 0), (0, Y1 - Y0, 0), CELL, m["floor"])
    uv(floor, 120)
    ceiling = kit.rect_panel("ceiling", (X0, Y1, CEIL), (X1 - X0, 0, 0), (0, Y0 - Y1, 0), CELL, m["ceiling"])
    uv(ceiling, 100)
    for x in (-170.0, -50.0, 70.0):
        kit.box("beam", (x - 7, Y0, CEIL - 16), (x + 7, Y1, CEIL), m["beam"], bevel=0.8, cell=CELL)


def split_around(lo, hi, holes, corner, u_vec, z0):
    """Pieces of a trim box along a wall that leave out the openings reaching down to z0."""
    pieces = [(list(lo), list(hi))]
    axis = 0 if u_vec[0] else 1
    for u0, u1, v0, v1 in holes:
        if not (FLOOR + v0 <= z0 < FLOOR + v1):
            continue
        a = corner[axis] + u_vec[axis] * u0
        b = corner[axis] + u_vec[axis] * u1
        a, b = min(a, b), max(a, b)
        out = []
        for plo, phi in pieces:
            if phi[axis] <= a or plo[axis] >= b:
                out.append((plo, phi))
                continue
            if plo[axis] < a:
                h = list(phi)
                h[axis] = a
                out.append((plo, h))
            if phi[axis] > b:
                l2 = list(plo)
                l2[axis] = b
                out.append((l2, phi))
        pieces = out
    return pieces


def window_in_wall(m, centre_line, span, facing, name):
    """Reveals, frame, sill, muntins and the glowing pane of one window. `facing` is the
    inward normal of the wall; span the (a, b) range along the wall."""
    z0, z1 = WINDOW_Z
    a, b = span
    if facing[1]:  # back wall: the wall runs along x at y = centre_line, glass further out
        y_in, y_out = centre_line, centre_line + WALL
        kit.rect_panel(name + "_rev_l", (a, y_in, z0), (0, WALL, 0), (0, 0, z1 - z0), CELL, m["plaster"])
        kit.rect_panel(name + "_rev_r", (b, y_out, z0), (0, -WALL, 0), (0, 0, z1 - z0), CELL, m["plaster"])
        kit.rect_panel(name + "_rev_t", (a, y_out, z1), (b - a, 0, 0), (0, -WALL, 0), CELL, m["plaster"])
        kit.box(name + "_sill", (a - 4, y_in - 5, z0 - 3), (b + 4, y_out, z0), m["trim"], bevel=0.5, cell=CELL)
        g = y_out - 1
        kit.rect_panel(name + "_glass", (a, g, z0), (b - a, 0, 0), (0, 0, z1 - z0), CELL, m["glass"])
        for lo, hi in (((a, g - 3, z0), (a + 3, g, z1)), ((b - 3, g - 3, z0), (b, g, z1)),
                       ((a, g - 3, z1 - 3), (b, g, z1)), (((a + b) / 2 - 1.2, g - 2.5, z0), ((a + b) / 2 + 1.2, g, z1)),
                       ((a, g - 2.5, (z0 + z1) / 2 - 1.2), (b, g, (z0 + z1) / 2 + 1.2))):
            kit.box(name + "_frame", lo, hi, m["trim"], cell=CELL)
    else:  # right wall: runs along y at x = centre_line
        x_in, x_out = centre_line, centre_line + WALL
        kit.rect_panel(name + "_rev_l", (x_out, a, z0), (-WALL, 0, 0), (0, 0, z1 - z0), CELL, m["plaster"])
        kit.rect_panel(name + "_rev_r", (x_in, b, z0), (WALL, 0, 0), (0, 0, z1 - z0), CELL, m["plaster"])
        kit.rect_panel(name + "_rev_t", (x_in, a, z1), (0, b - a, 0), (WALL, 0, 0), CELL, m["plaster"])
        kit.box(name + "_sill", (x_in - 5, a - 4, z0 - 3), (x_out, b + 4, z0), m["trim"], bevel=0.5, cell=CELL)
        g = x_out - 1
        kit.rect_panel(name + "_glass", (g, b, z0), (0, a - b, 0), (0, 0, z1 - z0), CELL, m["glass"])
        for lo, hi in (((g - 3, a, z0), (g, a + 3, z1)), ((g - 3, b - 3, z0), (g, b, z1)),
                       ((g - 3, a, z1 - 3), (g, b, z1)), ((g - 2.5, (a + b) / 2 - 1.2, z0), (g, (a + b) / 2 + 1.2, z1)),
                       ((g - 2.5, a, (z0 + z1) / 2 - 1.2), (g, b, (z0 + z1) / 2 + 1.2))):
            kit.box(name + "_frame", lo, hi, m["trim"], cell=CELL)


def windows(m):
    for k, span in enumerate(BACK_WINDOWS):
        window_in_wall(m, Y1, span, (0, -1), "back_window%d" % k)
    window_in_wall(m, X1, RIGHT_WINDOW, (-1, 0), "right_window")


def door(m):
    """The closed workshop door on the front wall."""
    x0, x1 = 30.0, 80.0
    kit.box("door", (x0, Y0, FLOOR), (x1, Y0 + 3, FLOOR + 110), m["beam"], bevel=0.6, cell=CELL)
    for z in (-80.0, -30.0, 0.0):
        kit.box("door_plank", (x0 + 3, Y0 + 3, z), (x1 - 3, Y0 + 4.5, z + 6), m["trim"], bevel=0.4, cell=CELL)
    kit.box("door_frame_l", (x0 - 5, Y0, FLOOR), (x0, Y0 + 4, FLOOR + 115), m["trim"], cell=CELL)
    kit.box("door_frame_r", (x1, Y0, FLOOR), (x1 + 5, Y0 + 4, FLOOR + 115), m["trim"], cell=CELL)
    kit.box("door_frame_t", (x0 - 5, Y0, FLOOR + 110), (x1 + 5, Y0 + 4, FLOOR + 115), m["trim"], cell=CELL)
    kit.cylinder("door_knob", "y", (x1 - 8, Y0 + 6, -45), 2.0, 3.5, m["copper"], segments=12, bevel=0.5)


def lamps(m):
    # a fluorescent fitting in front of and above the lathe, hung from the beam
    kit.box("fitting", (-45, -40, 92), (45, -28, 97), m["green"], bevel=1.0, cell=CELL)
    kit.cylinder("tube", "x", (0, -34, 90.5), 1.6, 84, m["lamp_lathe"], segments=10)
    for x in (-40.0, 40.0):
        kit.cylinder("fitting_cord", "z", (x, -34, (97 + CEIL) / 2), 0.3, CEIL - 97, m["iron"], segments=6)
    pendant(m, (-140.0, 62.0, 55.0), m["lamp_bench"], CEIL - 16)
    pendant(m, (SHELF_X - 5, SHELF_Y, 14.0), m["lamp_shop"], SHOP_TOP)


def pendant(m, pos, glow, ceiling):
    """An enamelled cone shade on a cord with a glowing bulb under it."""
    x, y, z = pos
    kit.lathe("shade", [(0, 0), (0, 2.5), (-2, 3), (-6, 6), (-11, 14), (-11.6, 14.6), (-11.6, 13.8), (-10.5, 13.2),
                        (-5.5, 5.4), (-1.5, 2.2), (-1.5, 0)], m["green"], "z", (x, y, z), segments=24)
    kit.lathe("bulb", [(-4, 0), (-4, 1.5), (-6, 2.6), (-8.5, 3.1), (-10.5, 2.4), (-11.5, 0)], glow, "z", (x, y, z),
              segments=16)
    kit.cylinder("cord", "z", (x, y, (z + ceiling) / 2), 0.35, ceiling - z, m["iron"], segments=6)


def bench(m):
    """The workbench along the back wall with a pegboard of tools above it."""
    x0, x1, y0, y1 = -225.0, -70.0, 64.0, 96.0
    top = kit.box("bench_top", (x0, y0, -14), (x1, y1, -9), m["bench"], bevel=0.6, cell=CELL)
    for x in (x0 + 4, x1 - 8):
        for y in (y0 + 3, y1 - 7):
            kit.box("bench_leg", (x, y, FLOOR), (x + 5, y + 5, -14), m["bench"], bevel=0.5, cell=CELL)
    kit.box("bench_shelf", (x0 + 2, y0 + 2, -80), (x1 - 2, y1 - 2, -77), m["bench"], bevel=0.4, cell=CELL)
    kit.box("bench_rail", (x0 + 4, y0 + 3, -30), (x1 - 4, y0 + 6, -24), m["bench"], cell=CELL)
    # a vice on the front left corner
    vx = x0 + 20
    kit.box("vice_jaw_back", (vx - 10, y0 - 1, -9), (vx + 10, y0 + 3, -1), m["green"], bevel=0.6)
    kit.box("vice_jaw_front", (vx - 10, y0 - 7, -9), (vx + 10, y0 - 3, -1), m["green"], bevel=0.6)
    kit.cylinder("vice_screw", "y", (vx, y0 - 6, -6), 1.0, 14, m["steel"], segments=10)
    kit.cylinder("vice_bar", "x", (vx, y0 - 13, -6), 0.6, 18, m["steel"], segments=8)
    # things lying on the bench
    kit.box("plane_body", (-150, 72, -9), (-128, 78, -5), m["red"], bevel=0.5)
    kit.cylinder("plane_knob", "z", (-148, 75, -3.5), 1.3, 3, m["beam"], segments=10, bevel=0.4)
    kit.box("plane_tote", (-133, 74, -5), (-129, 76, 0), m["beam"], bevel=0.5)
    for k, (x, length, r) in enumerate(((-190, 40, 3), (-188, 34, 2.2), (-110, 28, 4))):
        kit.cylinder("blank", "x", (x + length / 2 + k * 30, 84 - 6 * k, -9 + r), r, length, m["pine"], segments=10)
    kit.box("offcut", (-100, 70, -9), (-84, 80, -5), m["pine"], bevel=0.5)
    kit.cylinder("mallet_head", "y", (-160, 70, -4.5), 4.5, 12, m["bench"], segments=14, bevel=0.6)
    kit.cylinder("mallet_handle", "x", (-170, 70, -4.5), 1.1, 18, m["handle"], segments=8)
    # pegboard and tools
    board = kit.rect_panel("pegboard", (x0 + 5, Y1 - 1.0, -2), (x1 - x0 - 10, 0, 0), (0, 0, 64), CELL, m["pegboard"])
    uv(board, 32)
    wall_tools(m, Y1 - 2.5)


def wall_tools(m, y):
    """Hand tools hanging on the pegboard: a saw, hammers, a square, chisels and clamps."""
    # saw: a blade plate with a wooden handle
    kit.prism("saw_blade", [(-212, 30), (-170, 22), (-170, 38), (-208, 38)], y - 0.4, y, m["steel"], axis="y")
    kit.box("saw_handle", (-176, y - 1.6, 24), (-162, y, 42), m["handle"], bevel=0.6)
    # hammers
    for k, x in enumerate((-150.0, -138.0)):
        kit.cylinder("hammer_handle", "z", (x, y - 2, 28), 1.0, 28, m["handle"], segments=8)
        kit.box("hammer_head", (x - 5, y - 4, 41), (x + 5, y, 46), m["iron"], bevel=0.5)
    # try square
    kit.box("square_stock", (-125, y - 2, 14), (-121, y, 40), m["beam"])
    kit.box("square_blade", (-121, y - 0.6, 14), (-100, y, 18), m["steel"])
    # a rack of chisels
    kit.box("chisel_rack", (-122, y - 5, 46), (-78, y, 50), m["bench"], bevel=0.4)
    for k in range(6):
        x = -118 + 7.5 * k
        kit.cylinder("rack_handle", "z", (x, y - 2.5, 55), 1.3, 10, m["handle"], segments=8)
        kit.box("rack_blade", (x - 0.6, y - 2.8, 34), (x + 0.6, y - 2.2, 46), m["steel"], cell=0)
    # clamps
    for k, x in enumerate((-96.0, -86.0)):
        kit.box("clamp_bar", (x - 0.8, y - 2, 2), (x + 0.8, y, 34), m["steel"])
        kit.box("clamp_jaw", (x - 0.8, y - 2, 30), (x + 7, y, 34), m["red"])
        kit.box("clamp_jaw2", (x - 0.8, y - 2, 8), (x + 7, y, 12), m["red"])


def left_wall(m):
    """Saws and a lumber rack between the shop opening and the back corner."""
    x = X0 + 1.5
    for k, (y, z) in enumerate(((-10.0, 30.0), (30.0, 34.0))):
        kit.prism("wall_saw", [(y - 26, z - 10), (y + 14, z - 14), (y + 14, z + 4), (y - 22, z + 4)], x, x + 0.4,
                  m["steel"], axis="x")
        kit.box("wall_saw_handle", (x, y + 12, z - 16), (x + 1.6, y + 26, z + 6), m["handle"], bevel=0.6)
    # lumber rack: brackets and boards
    for y in (50.0, 85.0):
        for z in (-60.0, -20.0):
            kit.box("rack_arm", (X0, y, z), (X0 + 25, y + 3, z + 3), m["iron"], cell=CELL)
    rng = random.Random(7)
    for k in range(4):
        z = -57 + (k % 2) * 3 + (k // 2) * 40
        t = rng.uniform(2.5, 4)
        kit.box("lumber", (X0 + 2 + 5 * (k % 2), 40, z), (X0 + 20 - 3 * (k % 2), 99, z + t), m["pine"], cell=CELL)
    # a shallow tool cabinet by the front corner, out of the walker's way
    kit.box("cabinet", (X0, -215, FLOOR), (X0 + 9, -175, 30), m["green"], bevel=1.0, cell=CELL)
    kit.box("cabinet_line", (X0 + 9, -195.5, FLOOR + 10), (X0 + 9.6, -194.5, 20), m["iron"])
    kit.cylinder("cabinet_knob", "x", (X0 + 10, -199, -30), 1.0, 1.5, m["copper"], segments=8)


def stove(m):
    """Cast-iron stove by the right wall on a brick chimney breast, a kettle on top whose
    spout is the "smoke" group: the workshop's smoke rises from there."""
    kit.box("hearth", (70, -8, FLOOR), (X1, 48, FLOOR + 3), m["brick"], cell=CELL)
    breast = kit.rect_panel("chimney_breast", (X1 - 1.0, 48, FLOOR), (0, -56, 0), (0, 0, CEIL - FLOOR), CELL,
                            m["brick"])
    uv(breast, 48)
    sx0, sx1, sy0, sy1 = 80.0, 108.0, 5.0, 35.0
    for x in (sx0 + 2, sx1 - 4):
        for y in (sy0 + 2, sy1 - 4):
            kit.box("stove_leg", (x, y, FLOOR + 3), (x + 2, y + 2, FLOOR + 12), m["iron"])
    kit.box("stove_body", (sx0, sy0, FLOOR + 12), (sx1, sy1, -48), m["iron"], bevel=1.5, cell=CELL)
    kit.box("stove_top", (sx0 - 2, sy0 - 2, -48), (sx1 + 2, sy1 + 2, -45), m["iron"], bevel=0.8, cell=CELL)
    kit.box("fire_door", (sx0 - 1.5, sy0 + 5, -82), (sx0, sy1 - 5, -58), m["iron"], bevel=0.6)
    kit.rect_panel("fire_glass", (sx0 - 1.7, sy1 - 8, -79), (0, sy0 - sy1 + 16, 0), (0, 0, 18), 9, m["fire"])
    kit.cylinder("door_handle", "x", (sx0 - 3.5, sy1 - 8, -70), 0.8, 4, m["steel"], segments=8)
    kit.cylinder("stove_pipe", "z", (100, 20, (CEIL - 45) / 2), 5.0, CEIL + 45, m["iron"], segments=18)
    kit.torus("pipe_collar", "z", (100, 20, -43), 5.2, 0.8, m["iron"], segments=18, tube=6)
    # kettle
    kx, ky = 87.0, 20.0
    kit.lathe("kettle", [(0, 0), (0, 6), (1, 7), (5, 7.2), (8, 5.5), (9.5, 3), (10, 0)], m["copper"], "z",
              (kx, ky, -45), segments=20)
    kit.cylinder("kettle_knob", "z", (kx, ky, -34.5), 1.0, 1.5, m["iron"], segments=8)
    spout = kit.cylinder("kettle_spout", "z", (0, 0, 0), 1.0, 9, m["copper"], segments=10, radius2=0.6)
    spout.matrix_world = kit.translation((kx - 8.5, ky, -38)) @ kit.rotation("y", -50)
    kit.cylinder("smoke", "z", (kx - 12.0, ky, -34.6), 0.75, 0.8, m["smoke"], segments=10)
    kit.torus("kettle_handle", "x", (kx, ky, -36), 5.5, 0.5, m["iron"], segments=16, tube=6)
    # firewood
    rng = random.Random(5)
    for k in range(7):
        r = rng.uniform(3.5, 5)
        row = k // 4
        y = 60 + (k % 4) * 9 + row * 4.5
        z = FLOOR + r + row * 8
        kit.cylinder("log", "x", (100, y, z), r, 34, m["bark"], segments=9)
        kit.cylinder("log_end", "x", (82.8, y, z), r * 0.85, 0.4, m["log_end"], segments=9)


def lathe_corner(m):
    """A rubber mat in front of the lathe and the shavings swept under it."""
    kit.box("mat", (-80, -60, FLOOR), (70, -22, FLOOR + 0.6), m["rubber"], cell=CELL)
    rng = random.Random(3)
    for k in range(90):
        x = rng.gauss(-5, 25)
        y = rng.gauss(-10, 14)
        a = rng.uniform(0, 360)
        curl = kit.box("shaving", (-1.6, -0.5, 0), (1.6, 0.5, 0.5), m["shavings"], cell=0)
        curl.matrix_world = (kit.translation((x, y, FLOOR + 0.6 + rng.uniform(0, 0.6))) @ kit.rotation("z", a)
                             @ kit.rotation("x", rng.uniform(-30, 30)))


def shop(m):
    """The alcove: panelled walls, a counter with the chisel shelf, a sign and a lamp."""
    # floor and ceiling of the alcove, and its panelled walls
    f = kit.rect_panel("shop_floor", (SHOP_X0, SHOP_Y0, FLOOR), (X0 - SHOP_X0, 0, 0),
                       (0, SHOP_Y1 - SHOP_Y0, 0), CELL, m["floor"])
    uv(f, 120)
    c = kit.rect_panel("shop_ceiling", (SHOP_X0, SHOP_Y1, SHOP_TOP), (X0 - SHOP_X0, 0, 0),
                       (0, SHOP_Y0 - SHOP_Y1, 0), CELL, m["ceiling"])
    uv(c, 100)
    depth = X0 - SHOP_X0
    height = SHOP_TOP - FLOOR
    for name, corner, u_vec in (("shop_back", (SHOP_X0, SHOP_Y0, FLOOR), (0, SHOP_Y1 - SHOP_Y0, 0)),
                                ("shop_side_a", (X0, SHOP_Y0, FLOOR), (-depth, 0, 0)),
                                ("shop_side_b", (SHOP_X0, SHOP_Y1, FLOOR), (depth, 0, 0))):
        w = kit.rect_panel(name, corner, u_vec, (0, 0, height), CELL, m["panel"])
        uv(w, 60)
    for y in (SHOP_Y0, SHOP_Y1 - 4):
        kit.box("shop_post", (X0 - 2, y, FLOOR), (X0 + 2, y + 4, SHOP_TOP), m["trim"], bevel=0.5, cell=CELL)
    kit.box("shop_head", (X0 - 2, SHOP_Y0, SHOP_TOP - 4), (X0 + 2, SHOP_Y1, SHOP_TOP + 4), m["trim"], bevel=0.5,
            cell=CELL)
    kit.picture_quad("shop_sign", (X0 + 1.0, SHOP_Y0 + 20, SHOP_TOP + 10), (0, 80, 0), (0, 0, 20), m["sign"])
    # counter: the chisels' blades rest on the raised front rail (top z = -41.5), their handles
    # in the lower trough behind it
    cy0, cy1 = SHELF_Y - 56, SHELF_Y + 56
    counter = kit.box("counter", (SHELF_X - 37, cy0, FLOOR), (SHELF_X + 21, cy1, -47), m["panel"], cell=CELL)
    uv(counter, 60)
    kit.box("counter_plinth", (SHELF_X - 36, cy0 + 1, FLOOR), (SHELF_X + 22, cy1 - 1, FLOOR + 6), m["beam"],
            cell=CELL)
    kit.box("shelf_rail", (SHELF_X - 0.5, cy0, -47), (SHELF_X + 21, cy1, SHELF_TOP), m["beam"], bevel=0.4,
            cell=CELL)
    kit.box("shelf_back", (SHELF_X - 37, cy0, -47), (SHELF_X - 33, cy1, -40), m["beam"], bevel=0.4, cell=CELL)
    # behind: a panel with a sign and tools for sale on the back wall
    kit.picture_quad("shelf_sign", (SHOP_X0 + 0.8, SHELF_Y - 30, -24), (0, 60, 0), (0, 0, 15), m["sign"])
    board = kit.rect_panel("shop_pegboard", (SHOP_X0 + 0.5, SHOP_Y0 + 8, -5), (0, SHOP_Y1 - SHOP_Y0 - 16, 0),
                           (0, 0, 38), CELL, m["pegboard"])
    uv(board, 32)
    for k in range(9):
        y = SHOP_Y0 + 20 + 10 * k
        kit.cylinder("shop_gouge", "z", (SHOP_X0 + 2.5, y, 20), 1.2, 14, m["handle"], segments=8)
        kit.cylinder("shop_gouge_blade", "z", (SHOP_X0 + 2.5, y, 8), 0.5, 10, m["steel"], segments=6)


def main():
    kit.reset()
    m = mats()
    walls(m)
    windows(m)
    door(m)
    lamps(m)
    bench(m)
    left_wall(m)
    stove(m)
    lathe_corner(m)
    shop(m)
    kit.export(os.path.join(OUT, "room.obj"), "room.obj: the workshop, made by tools/models/room.py")


main()
