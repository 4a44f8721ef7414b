# kit.py: the modelling kit shared by the Blender scripts: materials, bevelled boxes,
# cylinders, revolved profiles, gridded walls, planar UVs and the OBJ/MTL export with the
# game's own "spec" and "bloom" keys. Runs inside Blender (blender -b --factory-startup -P).
import math
import os
import re

import bmesh
import bpy
from mathutils import Matrix, Vector

AUTO_SMOOTH = math.radians(35)  # edges sharper than this stay hard


class Material:
    """What the game's MTL subset says about a material."""

    def __init__(self, name, kd, tex=None, spec=False, bloom=None):
        self.name, self.kd, self.tex, self.spec, self.bloom = name, kd, tex, spec, bloom


_materials = {}


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    _materials.clear()


def material(name, kd=(0.8, 0.8, 0.8), tex=None, spec=False, bloom=None):
    """Defines (once) and returns the Blender material `name`; textured ones get a white Kd."""
    if name not in _materials:
        _materials[name] = Material(name, (1.0, 1.0, 1.0) if tex else kd, tex, spec, bloom)
        m = bpy.data.materials.new(name)
        m.diffuse_color = tuple(kd) + (1.0,)
    return bpy.data.materials[name]


def _object(name, bm, mat, smooth=True, bevel=0.0, segments=2, sharp=AUTO_SMOOTH):
    mesh = bpy.data.meshes.new(name)
    bm.normal_update()
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    mesh.materials.append(mat)
    for p in mesh.polygons:
        p.use_smooth = smooth
    mesh.use_auto_smooth = True
    mesh.auto_smooth_angle = sharp
    if bevel > 0:
        mod = obj.modifiers.new("bevel", "BEVEL")
        mod.width = bevel
        mod.segments = segments
        mod.limit_method = "ANGLE"
        mod.angle_limit = math.radians(30)
        mod.harden_normals = True
    return obj


LIGHT_CELL = 8.0  # units: the game lights per vertex, so big faces are split into cells this size


def _grid_cuts(bm, lo, hi, cell):
    """Cuts a convex mesh by planes every `cell` units so that no face is much larger."""
    for axis in range(3):
        n = int((hi[axis] - lo[axis]) / cell)
        for k in range(1, n + 1):
            co = Vector(lo)
            co[axis] = lo[axis] + (hi[axis] - lo[axis]) * k / (n + 1)
            no = Vector((0, 0, 0))
            no[axis] = 1
            geom = bm.verts[:] + bm.edges[:] + bm.faces[:]
            bmesh.ops.bisect_plane(bm, geom=geom, plane_co=co, plane_no=no)


def box(name, lo, hi, mat, bevel=0.0, segments=2, cell=LIGHT_CELL):
    """Axis-aligned box from corner `lo` to corner `hi`, optionally with rounded edges."""
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    size = Vector(hi) - Vector(lo)
    centre = (Vector(hi) + Vector(lo)) / 2
    bmesh.ops.transform(bm, matrix=Matrix.Translation(centre) @ Matrix.Diagonal(size.to_4d()),
                        verts=bm.verts)
    if cell:
        _grid_cuts(bm, lo, hi, cell)
    return _object(name, bm, mat, smooth=bevel > 0, bevel=min(bevel, min(size) * 0.45), segments=segments)


def _outward(bm):
    """Normals away from the enclosed volume: Blender's recalculation guesses wrong on thin
    shells such as a lamp shade, so the signed volume decides."""
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    volume = 0.0
    for f in bm.faces:
        v = [l.vert.co for l in f.loops]
        for k in range(1, len(v) - 1):
            volume += v[0].dot(v[k].cross(v[k + 1]))
    if volume < 0:
        bmesh.ops.reverse_faces(bm, faces=bm.faces)


def _frame(axis, centre):
    """Rotation taking the local Z axis onto `axis` ('x', 'y', 'z' or a vector), then moved to centre."""
    a = {"x": Vector((1, 0, 0)), "y": Vector((0, 1, 0)), "z": Vector((0, 0, 1))}.get(axis, None)
    a = Vector(axis).normalized() if a is None else a
    rot = Vector((0, 0, 1)).rotation_difference(a).to_matrix().to_4x4()
    return Matrix.Translation(Vector(centre)) @ rot


def lathe(name, profile, mat, axis="z", centre=(0, 0, 0), segments=24, smooth=True, sharp=AUTO_SMOOTH,
          start_angle=0.0):
    """Solid of revolution of `profile`, a list of (height, radius) pairs from one end to the
    other along `axis`; radius 0 at an end closes it. Faces point away from the axis."""
    bm = bmesh.new()
    rings = []
    for h, r in profile:
        if r <= 1e-6:
            rings.append([bm.verts.new((0, 0, h))])
            continue
        ring = []
        for k in range(segments):
            t = start_angle + 2 * math.pi * k / segments
            ring.append(bm.verts.new((r * math.cos(t), r * math.sin(t), h)))
        rings.append(ring)
    for a, b in zip(rings, rings[1:]):
        if len(a) == 1 and len(b) == 1:
            continue
        for k in range(segments):
            k2 = (k + 1) % segments
            if len(a) == 1:
                quad = [a[0], b[k], b[k2]]
            elif len(b) == 1:
                quad = [a[k], b[0], a[k2]]
            else:
                quad = [a[k], b[k], b[k2], a[k2]]
            bm.faces.new(quad)
    # open end rings become flat caps; normals are made outward afterwards
    for ring, outward in ((rings[0], -1), (rings[-1], 1)):
        if len(ring) > 1:
            bm.faces.new(ring if outward > 0 else ring[::-1])
    _outward(bm)
    bmesh.ops.transform(bm, matrix=_frame(axis, centre), verts=bm.verts)
    return _object(name, bm, mat, smooth=smooth, sharp=sharp)


def cylinder(name, axis, centre, radius, length, mat, segments=24, bevel=0.0, radius2=None):
    """Closed cylinder (or cone frustum with `radius2`) along `axis`, centred on `centre`."""
    r2 = radius if radius2 is None else radius2
    obj = lathe(name, [(-length / 2, 0), (-length / 2, radius), (length / 2, r2), (length / 2, 0)],
                mat, axis, centre, segments)
    if bevel > 0:
        mod = obj.modifiers.new("bevel", "BEVEL")
        mod.width = bevel
        mod.segments = 1
        mod.limit_method = "ANGLE"
        mod.angle_limit = math.radians(60)
    return obj


def torus(name, axis, centre, major, minor, mat, segments=32, tube=10):
    bm = bmesh.new()
    rings = []
    for i in range(segments):
        t = 2 * math.pi * i / segments
        ring = []
        for j in range(tube):
            p = 2 * math.pi * j / tube
            r = major + minor * math.cos(p)
            ring.append(bm.verts.new((r * math.cos(t), r * math.sin(t), minor * math.sin(p))))
        rings.append(ring)
    for i in range(segments):
        a, b = rings[i], rings[(i + 1) % segments]
        for j in range(tube):
            j2 = (j + 1) % tube
            bm.faces.new([a[j], b[j], b[j2], a[j2]])
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bmesh.ops.transform(bm, matrix=_frame(axis, centre), verts=bm.verts)
    return _object(name, bm, mat)


def prism(name, outline, lo, hi, mat, axis="z", bevel=0.0, cell=LIGHT_CELL):
    """Extrudes a 2-D outline from `lo` to `hi` along `axis`; the outline's points are in the
    other two axes in order ((y, z) for x, (x, z) for y, (x, y) for z)."""
    def place(a, b, h):
        return {"x": (h, a, b), "y": (a, h, b), "z": (a, b, h)}[axis]

    bm = bmesh.new()
    bottom = [bm.verts.new(place(a, b, lo)) for a, b in outline]
    top = [bm.verts.new(place(a, b, hi)) for a, b in outline]
    n = len(outline)
    bm.faces.new(top)
    bm.faces.new(bottom[::-1])
    for k in range(n):
        k2 = (k + 1) % n
        bm.faces.new([bottom[k], bottom[k2], top[k2], top[k]])
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    los = [min(v.co[k] for v in bm.verts) for k in range(3)]
    his = [max(v.co[k] for v in bm.verts) for k in range(3)]
    if cell:
        _grid_cuts(bm, los, his, cell)
    return _object(name, bm, mat, smooth=bevel > 0, bevel=bevel)


def panel(name, origin, du, dv, nu, nv, mat, skip=None):
    """A flat grid of nu x nv cells spanned by vectors du, dv (one cell each) from `origin`,
    facing du x dv. Cells for which skip(i, j) is true are left open (windows, doors).
    Large surfaces are gridded because the game lights them per vertex."""
    bm = bmesh.new()
    o, du, dv = Vector(origin), Vector(du), Vector(dv)
    verts = {}

    def vert(i, j):
        if (i, j) not in verts:
            verts[(i, j)] = bm.verts.new(o + du * i + dv * j)
        return verts[(i, j)]

    for i in range(nu):
        for j in range(nv):
            if skip and skip(i, j):
                continue
            bm.faces.new([vert(i, j), vert(i + 1, j), vert(i + 1, j + 1), vert(i, j + 1)])
    return _object(name, bm, mat, smooth=False)


def breaks(length, cell, edges=()):
    """Offsets from 0 to `length` about `cell` apart that include every edge in `edges`;
    neighbouring cells share their corners, so no vertex sits on another cell's side."""
    fixed = sorted({0.0, float(length)} | {float(e) for e in edges if 0 < e < length})
    out = [fixed[0]]
    for a, b in zip(fixed, fixed[1:]):
        n = max(1, round((b - a) / cell))
        out += [a + (b - a) * k / n for k in range(1, n + 1)]
    return out


def grid_panel(name, origin, u_dir, v_dir, us, vs, mat, holes=()):
    """A flat grid from `origin` over the offsets `us` along the unit vector u_dir and `vs`
    along v_dir, facing u_dir x v_dir; cells inside one of `holes` (u0, u1, v0, v1) stay open."""
    bm = bmesh.new()
    o, du, dv = Vector(origin), Vector(u_dir), Vector(v_dir)
    verts = {}

    def vert(i, j):
        if (i, j) not in verts:
            verts[(i, j)] = bm.verts.new(o + du * us[i] + dv * vs[j])
        return verts[(i, j)]

    for i in range(len(us) - 1):
        for j in range(len(vs) - 1):
            cu, cv = (us[i] + us[i + 1]) / 2, (vs[j] + vs[j + 1]) / 2
            if any(u0 < cu < u1 and v0 < cv < v1 for u0, u1, v0, v1 in holes):
                continue
            bm.faces.new([vert(i, j), vert(i + 1, j), vert(i + 1, j + 1), vert(i, j + 1)])
    return _object(name, bm, mat, smooth=False)


def rect_panel(name, corner, u_vec, v_vec, cell, mat, holes=()):
    """A rectangle from `corner` spanned by u_vec and v_vec, gridded in cells of about `cell`
    units and facing u_vec x v_vec; `holes` are (u0, u1, v0, v1) ranges in units left open."""
    u_len, v_len = Vector(u_vec).length, Vector(v_vec).length
    nu, nv = max(1, round(u_len / cell)), max(1, round(v_len / cell))
    du, dv = Vector(u_vec) / nu, Vector(v_vec) / nv

    def skip(i, j):
        cu, cv = (i + 0.5) * u_len / nu, (j + 0.5) * v_len / nv
        return any(u0 < cu < u1 and v0 < cv < v1 for u0, u1, v0, v1 in holes)

    return panel(name, corner, du, dv, nu, nv, mat, skip)


def picture_quad(name, corner, u_vec, v_vec, mat):
    """One quad showing a whole picture, its top edge along corner + v_vec; faces u_vec x v_vec."""
    bm = bmesh.new()
    c, u, v = Vector(corner), Vector(u_vec), Vector(v_vec)
    vs = [bm.verts.new(c), bm.verts.new(c + u), bm.verts.new(c + u + v), bm.verts.new(c + v)]
    bm.faces.new(vs)
    obj = _object(name, bm, mat, smooth=False)
    layer = obj.data.uv_layers.new(name="uv")
    for li, uv in zip(obj.data.polygons[0].loop_indices, ((0, 0), (1, 0), (1, 1), (0, 1))):
        layer.data[li].uv = uv
    return obj


def planar_uv(obj, scale, offset=(0.0, 0.0)):
    """UVs by projecting each face along its main normal axis: one texture repeat per `scale`
    world units, so textures keep their size on every surface."""
    mesh = obj.data
    if not mesh.uv_layers:
        mesh.uv_layers.new(name="uv")
    uv = mesh.uv_layers.active.data
    mw = obj.matrix_world
    for poly in mesh.polygons:
        n = poly.normal
        ax = max(range(3), key=lambda k: abs(n[k]))
        for li in poly.loop_indices:
            co = mw @ mesh.vertices[mesh.loops[li].vertex_index].co
            if ax == 0:
                u, v = co.y * (1 if n.x < 0 else -1), co.z
            elif ax == 1:
                u, v = co.x * (1 if n.y > 0 else -1), co.z
            else:
                u, v = co.x, co.y * (1 if n.z > 0 else -1)
            uv[li].uv = (u / scale + offset[0], v / scale + offset[1])


def scale_all(factor):
    """Scales every object about the origin (the chisel frame's origin stays put)."""
    for o in bpy.context.scene.objects:
        o.matrix_world = Matrix.Scale(factor, 4) @ o.matrix_world


def rotation(axis, degrees):
    return Matrix.Rotation(math.radians(degrees), 4, axis.upper())


def translation(v):
    return Matrix.Translation(Vector(v))


_NUMBER = re.compile(r"-?\d+\.\d+")


def _trim(match, digits):
    s = ("%." + str(digits) + "f") % float(match.group(0))
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# where the walker and the orbiting eye can be: the game holds the eye in this box (lower and
# upper corner), 10 above the floor up to the orbit's top
WALKER_BOX = ((-230.0, -215.0, -90.0), (110.0, 90.0, 300.0))


def corners(lo, hi):
    """The eight corners of the box from `lo` to `hi`."""
    return [(x, y, z) for x in (lo[0], hi[0]) for y in (lo[1], hi[1]) for z in (lo[2], hi[2])]


def _facing_someone(triangle, eyes):
    """Whether the triangle's front (counter-clockwise) side faces at least one of `eyes`, with a
    hundredth of a unit to spare: a triangle that faces away from every one of them is always
    culled as a back face."""
    a, b, c = triangle
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(sum(x * x for x in n))
    if length == 0:
        return True
    return any(sum(n[i] * (e[i] - a[i]) for i in range(3)) / length > -0.01 for e in eyes)


def _drop_unseen(lines, eyes, keep):
    """The OBJ `lines` without the triangles no eye within the convex hull of `eyes` can see
    (their front faces away from every corner of it), except those of the materials in `keep`;
    the positions, texture coordinates and normals nothing uses any more go too."""
    pos = [tuple(float(x) for x in line.split()[1:4]) for line in lines if line.startswith("v ")]
    kept, used, mat, shown = [], {"v": set(), "vt": set(), "vn": set()}, None, None
    for line in lines:
        if line.startswith("usemtl "):
            mat = line.split()[1]
            continue
        if line.startswith("f "):
            refs = [corner.split("/") for corner in line.split()[1:]]
            if mat not in keep and not _facing_someone([pos[int(r[0]) - 1] for r in refs], eyes):
                continue
            for r in refs:
                for key, index in zip(("v", "vt", "vn"), r):
                    if index:
                        used[key].add(int(index))
            # a material is named only before a triangle of it that stays
            if mat != shown:
                kept.append("usemtl " + mat)
                shown = mat
        kept.append(line)
    # renumber what is left, in file order
    renumber, count, out = {"v": {}, "vt": {}, "vn": {}}, {"v": 0, "vt": 0, "vn": 0}, []
    for line in kept:
        key = line.split(" ", 1)[0]
        if key in count:
            count[key] += 1
            if count[key] not in used[key]:
                continue
            renumber[key][count[key]] = len(renumber[key]) + 1
        elif key == "f":
            refs = [corner.split("/") for corner in line.split()[1:]]
            line = "f " + " ".join("/".join(str(renumber[k][int(i)]) if i else "" for k, i in zip(("v", "vt", "vn"), r))
                                   for r in refs)
        out.append(line)
    return out


def _split_by_place(lines, cell, keep):
    """The OBJ `lines` with each material's triangles, except those of the materials in `keep`,
    named apart by the `cell` x `cell` square (in x and y) their centre lies in: "name_1",
    "name_2", ... in the order the squares first appear. The game draws each material group
    whole, and leaves out a group outside the view only if the group keeps to one place."""
    pos = [tuple(float(x) for x in line.split()[1:4]) for line in lines if line.startswith("v ")]
    out, mat, shown, squares = [], None, None, {}
    for line in lines:
        if line.startswith("usemtl "):
            mat = line.split()[1]
            continue
        if line.startswith("f "):
            name = mat
            if mat not in keep:
                refs = [int(corner.split("/")[0]) - 1 for corner in line.split()[1:]]
                square = tuple(math.floor(sum(pos[r][i] for r in refs) / len(refs) / cell) for i in (0, 1))
                numbers = squares.setdefault(mat, {})
                name = "%s_%d" % (mat, numbers.setdefault(square, len(numbers) + 1))
            if name != shown:
                out.append("usemtl " + name)
                shown = name
        out.append(line)
    return out


def export(path, header, eyes=None, keep=(), cell=None):
    """Writes every object into `path` (OBJ, triangles, Z up, coordinates as modelled) and a
    material library beside it holding only the keys the game reads. With `eyes`, the corners
    of where the eye can be, triangles that face away from all of them are left out; with
    `cell`, each material is split by place (see _split_by_place). Neither touches the
    materials in `keep`."""
    bpy.ops.object.select_all(action="SELECT")
    bpy.ops.wm.obj_export(filepath=path, forward_axis="Y", up_axis="Z", export_selected_objects=False,
                          apply_modifiers=True, export_uv=True, export_normals=True,
                          export_materials=True, export_triangulated_mesh=True, path_mode="STRIP",
                          export_object_groups=False, export_material_groups=False,
                          export_smooth_groups=False)
    mtl_name = os.path.splitext(os.path.basename(path))[0] + ".mtl"
    lines = ["# " + header]
    with open(path) as f:
        for line in f:
            if line.startswith("#") or line.startswith("s ") or line.startswith("o "):
                continue
            if line.startswith("v ") or line.startswith("vn ") or line.startswith("vt "):
                digits = 3 if line.startswith("v ") else 4
                line = _NUMBER.sub(lambda m: _trim(m, digits), line)
            lines.append(line.rstrip("\n"))
    if eyes:
        lines = _drop_unseen(lines, eyes, keep)
    if cell:
        lines = _split_by_place(lines, cell, keep)
    used = {line.split()[1] for line in lines if line.startswith("usemtl ")}
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(os.path.dirname(path), mtl_name), "w") as f:
        f.write("# " + header + "\n")
        for name in sorted(used):
            # a material split by place: "name_number"
            m = _materials[name] if name in _materials else _materials[name.rsplit("_", 1)[0]]
            f.write("\nnewmtl %s\n" % name)
            f.write("Kd %.3f %.3f %.3f\n" % tuple(m.kd))
            if m.tex:
                f.write("map_Kd %s\n" % m.tex)
            if m.spec:
                f.write("spec\n")
            if m.bloom:
                f.write("bloom %.2f\n" % m.bloom)
