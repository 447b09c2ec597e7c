"""Editor round trips through the real programs: quarvel extracts an archive
(make_edit_archive), PIL, ImageMagick and GIMP save its images again as a
person saves them (unchanged, edited, with alpha kept, changed or removed, as
BMP and PNG; from trees extracted as BMP and with --png), quarvel-pack --like
repacks the tree, quarvel extracts the result. Each case ends with exactly the
pixels the editor meant, the original archive byte for byte, or the documented
refusal (status 255, no output). An edit ("edit" cases) changes exactly the
pixels edited: every other pixel keeps its stored bytes (an 8-bit pixel its
index) and the palette only gains entries for new colours. Extraction on one
thread and on several writes the same trees, and plain --images packs the
extracted tree back into the same images.

Usage: check_editor_round_trips.py --make-archive CMD --quarvel CMD --pack CMD
                                   [--convert PATH] [--gimp PATH]
Exits 77 (skipped) when PIL is not installed; the ImageMagick cases are left
out when convert is not given, the GIMP ones when gimp-console is not. Every
GIMP edit of a run is done by one GIMP process, which starts slowly."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print(f"skipped: PIL (Debian's python3-pil) is not installed for {sys.executable}")
    sys.exit(77)


def read_extracted(path):
    """(width, height, RGBA bytes top row first) of a BMP as extraction
    writes it: 8, 24 or 32 bits, the fourth byte of 32-bit pixels alpha."""
    with open(path, "rb") as f:
        d = f.read()
    offset, = struct.unpack_from("<I", d, 10)
    width, height = struct.unpack_from("<ii", d, 18)
    bits, = struct.unpack_from("<H", d, 28)
    stride = (width * bits // 8 + 3) & ~3
    rgba = bytearray()
    for row in range(height - 1, -1, -1):
        at = offset + row * stride
        for x in range(width):
            if bits == 8:
                e = 54 + d[at + x] * 4
                rgba += bytes((d[e + 2], d[e + 1], d[e], 255))
            else:
                p = at + x * bits // 8
                rgba += bytes((d[p + 2], d[p + 1], d[p], d[p + 3] if bits == 32 else 255))
    return width, height, bytes(rgba)


def read_record(path):
    """(width, height, bits, stored value of every pixel top row first,
    palette entries) of a BMP as extraction writes it."""
    with open(path, "rb") as f:
        d = f.read()
    offset, = struct.unpack_from("<I", d, 10)
    width, height = struct.unpack_from("<ii", d, 18)
    bits, = struct.unpack_from("<H", d, 28)
    size = bits // 8
    stride = (width * size + 3) & ~3
    values = [d[offset + row * stride + x * size:offset + row * stride + (x + 1) * size]
              for row in range(height - 1, -1, -1) for x in range(width)]
    palette = [d[54 + e * 4:58 + e * 4] for e in range(256)] if bits == 8 else []
    return width, height, bits, values, palette


def shown(record, value):
    """What a stored pixel shows, as RGBA."""
    bits, palette = record[2], record[4]
    bgr = palette[value[0]] if bits == 8 else value
    return (bgr[2], bgr[1], bgr[0], value[3] if bits == 32 else 255)


def edit_problem(before, after, edits):
    """Why the image `after` is not `before` with exactly the pixels `edits`
    ({(x, y): RGBA}) changed, or None."""
    if before[:3] != after[:3]:
        return f"sizes or depth {after[:3]}, expected {before[:3]}"
    width = before[0]
    for i, (old, new) in enumerate(zip(before[3], after[3])):
        at = (i % width, i // width)
        if at in edits:
            if shown(after, new) != tuple(edits[at]):
                return f"pixel {at} shows {shown(after, new)}, expected {tuple(edits[at])}"
        elif old != new:
            return f"pixel {at} holds {new.hex()} where it held {old.hex()}"
    shown_before = {v[0] for v in before[3]} if before[2] == 8 else set()
    for e, (old, new) in enumerate(zip(before[4], after[4])):
        if old != new and e in shown_before:
            return f"palette entry {e} is {new.hex()} where it was {old.hex()}"
    return None


class Gimp:
    """GIMP's batch mode: the loads and exports of every case, run by one
    process at the end, each with the exporter's defaults."""

    def __init__(self, program):
        self.program, self.commands, self.after = program, [], []

    def export(self, source, target, exporter, steps=""):
        """`source` loaded, `steps` (Script-Fu on image i and drawable d)
        done, saved as `target` by `exporter`."""
        q = lambda path: '"' + path.replace("\\", "\\\\").replace('"', '\\"') + '"'
        self.commands.append(
            f"(let* ((i (car (gimp-file-load RUN-NONINTERACTIVE {q(source)} {q(source)})))"
            f" (d (car (gimp-image-get-active-drawable i)))) {steps}"
            f" ({exporter} RUN-NONINTERACTIVE i d {q(target)} {q(target)}) (gimp-image-delete i))")
        if source != target:
            self.after.append(lambda: os.remove(source))

    def run(self):
        if not self.commands:
            return
        batch = [a for c in self.commands for a in ("-b", c)]
        result = run([self.program, "-i", *batch, "-b", "(gimp-quit 0)"])
        if result.returncode != 0 or "batch command experienced an execution error" in result.stderr:
            raise RuntimeError(f"gimp: {result.stderr}")
        for step in self.after:
            step()


def pil_rgba(path):
    with Image.open(path) as image:
        return image.size + (image.convert("RGBA").tobytes(),)


def save_png(path, picture):
    width, height, rgba = picture
    Image.frombytes("RGBA", (width, height), rgba).save(path)


def with_pixel(picture, x, y, rgba):
    width, height, data = picture
    data = bytearray(data)
    data[(y * width + x) * 4:(y * width + x) * 4 + 4] = bytes(rgba)
    return width, height, bytes(data)


class Case:
    """One edit of a fresh copy of the extracted tree and what it must give."""

    def __init__(self, name, edit, extraction=None, needs_convert=False, extra_options=(),
                 needs_gimp=False):
        # extraction: None for BMP files, "--png" for a tree quarvel --png wrote.
        self.name, self.edit, self.extraction = name, edit, extraction
        self.needs_convert, self.extra_options = needs_convert, list(extra_options)
        self.needs_gimp = needs_gimp


def run(command, cwd=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--make-archive", nargs="+", required=True)
    parser.add_argument("--quarvel", nargs="+", required=True)
    parser.add_argument("--pack", nargs="+", required=True)
    parser.add_argument("--convert", default="")
    parser.add_argument("--gimp", default="")
    # The programs show paths with backslashes on Windows.
    parser.add_argument("--windows", action="store_true")
    args = parser.parse_args()
    convert = args.convert if args.convert and os.path.exists(args.convert) else None
    gimp = Gimp(args.gimp) if args.gimp and os.path.exists(args.gimp) else None

    def im(*arguments):
        result = run([convert, *arguments])
        if result.returncode != 0:
            raise RuntimeError(f"convert {arguments}: {result.stderr}")

    # The edits. Each takes the tree and returns what the run must give:
    # ("same archive",), ("pixels", {file extraction writes: picture}),
    # ("edit", {file extraction writes: {(x, y): RGBA shown}}) or
    # ("refused", [lines after the tree's path]).
    def pil_resave_unchanged(t):
        for name in ("rgb", "indexed", "opaque", "clear"):
            with Image.open(f"{t}/{name}.bmp") as image:
                image.load()
                image.save(f"{t}/{name}.bmp")
        return ("same archive",)

    def im_resave_unchanged(t):
        for name in ("translucent", "opaque", "clear", "rgb", "indexed"):
            im(f"{t}/{name}.bmp", f"{t}/{name}.bmp")  # V5 headers, RLE8 for 8-bit
        return ("same archive",)

    def im_uncompressed_v5_of_8bit(t):
        im(f"{t}/indexed.bmp", "-compress", "None", f"{t}/indexed.bmp")
        return ("same archive",)

    def png_resave_unchanged(t):
        for name in ("translucent", "opaque", "rgb"):
            save_png(f"{t}/{name}.png", read_extracted(f"{t}/{name}.bmp"))
            os.remove(f"{t}/{name}.bmp")
        return ("same archive",)

    def png_alpha_edit(t):
        edited = with_pixel(read_extracted(f"{t}/translucent.bmp"), 0, 0, (1, 2, 3, 77))
        edited = with_pixel(edited, 11, 6, (200, 100, 50, 0))  # visible before
        save_png(f"{t}/translucent.png", edited)
        os.remove(f"{t}/translucent.bmp")
        return ("pixels", {"translucent.bmp": edited})

    def pil_24bit_of_translucent(t):
        with Image.open(f"{t}/translucent.bmp") as image:
            image.putpixel((0, 0), (1, 2, 3))
            image.save(f"{t}/translucent.bmp")
        return ("refused", ["translucent.bmp: the image it replaces has transparency that this "
                            "file does not hold: edit the file quarvel --png extracts instead, "
                            "which keeps it, refused"])

    def pil_24bit_of_uniform_alpha(t):
        expected = {}
        for name, alpha in (("opaque", 255), ("clear", 0)):
            with Image.open(f"{t}/{name}.bmp") as image:
                image.putpixel((3, 2), (9, 8, 7))
                image.save(f"{t}/{name}.bmp")
            width, height, rgba = pil_rgba(f"{t}/{name}.bmp")
            rgba = bytearray(rgba)
            rgba[3::4] = bytes([alpha]) * (width * height)
            expected[f"{name}.bmp"] = (width, height, bytes(rgba))
        return ("pixels", expected)

    def png_with_transparency_for_24bit(t):
        save_png(f"{t}/rgb.png", with_pixel(read_extracted(f"{t}/rgb.bmp"), 1, 1, (5, 5, 5, 100)))
        os.remove(f"{t}/rgb.bmp")
        return ("refused", ["rgb.png: has transparency, and the 24-bit image it replaces has "
                            "none: make every pixel opaque, or save it without an alpha channel, "
                            "refused"])

    def im_draw_on_24bit(t):
        im(f"{t}/rgb.bmp", "-fill", "#FF0000", "-draw", "point 3,4", f"{t}/rgb.bmp")
        return ("pixels", {"rgb.bmp": pil_rgba(f"{t}/rgb.bmp")})

    def im_draw_on_8bit(t):
        # ImageMagick rebuilds the palette, merging the repeated entries.
        im(f"{t}/indexed.bmp", "-fill", "#123456", "-draw", "point 3,4", f"{t}/indexed.bmp")
        return ("edit", {"indexed.bmp": {(3, 4): (0x12, 0x34, 0x56, 255)}})

    def im_draw_on_8bit_as_png(t):
        # Its palette PNG holds only the colours shown, in another order.
        im(f"{t}/indexed.bmp", "-fill", "#123456", "-draw", "point 3,4", f"{t}/indexed.png")
        os.remove(f"{t}/indexed.bmp")
        return ("edit", {"indexed.bmp": {(3, 4): (0x12, 0x34, 0x56, 255)}})

    def pil_palette_edit(t):
        with Image.open(f"{t}/indexed.bmp") as image:
            image.putpixel((0, 0), 5)
            image.save(f"{t}/indexed.bmp")
        return ("edit", {"indexed.bmp": {(0, 0): pil_rgba(f"{t}/indexed.bmp")[2][:4]}})

    def true_colour_png_of_8bit(t):
        with Image.open(f"{t}/indexed.bmp") as image:
            rgb = image.convert("RGB")
        rgb.putpixel((0, 0), (1, 2, 3))
        rgb.putpixel((1, 0), (250, 251, 252))
        rgb.save(f"{t}/indexed.png")
        os.remove(f"{t}/indexed.bmp")
        return ("pixels", {"indexed.bmp": pil_rgba(f"{t}/indexed.png")})

    def too_many_colours_for_8bit(t):
        image = Image.new("RGB", (37, 23))
        image.putdata([(x * 7 % 256, y * 11 % 256, (x * y) % 256)
                       for y in range(23) for x in range(37)])
        image.save(f"{t}/indexed.bmp")
        colours = len(set(image.getdata()))
        return ("refused", [f"indexed.bmp: has {colours} colours, and the 8-bit image it replaces "
                            "holds at most 256: reduce it to 256 colours or fewer (a palette "
                            "image) and save it again, refused"])

    def both_bmp_and_png_edited(t):
        picture = read_extracted(f"{t}/rgb.bmp")
        save_png(f"{t}/rgb.png", with_pixel(picture, 0, 0, (1, 1, 1, 255)))
        with Image.open(f"{t}/rgb.bmp") as image:
            image.putpixel((0, 0), (2, 2, 2))
            image.save(f"{t}/rgb.bmp")
        return ("refused", [f"rgb.bmp: and {t}/rgb.png both differ from the image they came "
                            "from: keep only the one you edited, refused"])

    def several_problems(t):
        first = pil_24bit_of_translucent(t)[1]
        second = png_with_transparency_for_24bit(t)[1]
        with open(f"{t}/indexed.bmp", "wb") as f:
            f.write(b"BM" + bytes(60))
        return ("refused", first + second + [
            "indexed.bmp: unsupported BMP (0-byte information header): save it again as PNG or "
            "as an uncompressed BMP, refused"])

    def new_png_added_as_image(t):
        picture = (3, 2, bytes(range(24)))
        save_png(f"{t}/new+x4y5.png", picture)
        return ("pixels", {"new+x4y5.bmp": picture})

    # Trees extracted with --png.
    def png_tree_unchanged(t):
        return ("same archive",)

    def png_tree_pil_resave(t):
        for name in ("translucent", "opaque", "clear", "rgb", "indexed"):
            with Image.open(f"{t}/{name}.png") as image:
                image.load()
                image.save(f"{t}/{name}.png")
        return ("same archive",)

    def png_tree_im_resave(t):
        for name in ("translucent", "opaque", "clear", "rgb", "indexed"):
            im(f"{t}/{name}.png", f"{t}/{name}.png")
        return ("same archive",)

    def png_tree_alpha_edit(t):
        with Image.open(f"{t}/translucent.png") as image:
            image.putpixel((2, 1), (1, 2, 3, 4))
            image.save(f"{t}/translucent.png")
        return ("pixels", {"translucent.bmp": pil_rgba(f"{t}/translucent.png")})

    # GIMP, with the defaults of its exporters.
    def gimp_png_tree_resave(t):
        # Its PNG export drops the colour of fully transparent pixels.
        for name in ("translucent", "opaque", "clear", "rgb", "indexed"):
            gimp.export(f"{t}/{name}.png", f"{t}/{name}.png", "file-png-save-defaults")
        return ("same archive",)

    def gimp_bmp_tree_resave(t):
        # It reads 32-bit BMP files as opaque: the translucent one cannot be
        # saved unchanged.
        for name in ("opaque", "clear", "rgb", "indexed"):
            gimp.export(f"{t}/{name}.bmp", f"{t}/{name}.bmp", "file-bmp-save")
        return ("same archive",)

    def gimp_alpha_added_to_opaque_read(t):
        # What the refusal of a file without alpha once advised.
        gimp.export(f"{t}/translucent.bmp", f"{t}/translucent.png", "file-png-save-defaults",
                    "(gimp-layer-add-alpha d) (set! d (car (gimp-image-get-active-drawable i)))")
        return ("refused", ["translucent.png: opaque everywhere, and the image it replaces has "
                            "transparency: the editor did not read the transparency; edit the "
                            "file quarvel --png extracts instead, refused"])

    def gimp_png_tree_edit(t):
        gimp.export(f"{t}/translucent.png", f"{t}/translucent.png", "file-png-save-defaults",
                    "(gimp-drawable-set-pixel d 2 1 4 #(1 2 3 4))")
        gimp.export(f"{t}/indexed.png", f"{t}/indexed.png", "file-png-save-defaults",
                    "(gimp-drawable-set-pixel d 3 4 1 #(9))")
        entry = read_record(os.path.join(trees[None], "indexed.bmp"))[4][9]
        return ("edit", {"translucent.bmp": {(2, 1): (1, 2, 3, 4)},
                         "indexed.bmp": {(3, 4): (entry[2], entry[1], entry[0], 255)}})

    def png_tree_palette_edit(t):
        with Image.open(f"{t}/indexed.png") as image:
            image.putpixel((0, 0), 9)
            image.save(f"{t}/indexed.png")
        return ("pixels", {"indexed.bmp": pil_rgba(f"{t}/indexed.png")})

    cases = [
        Case("pil_resave_unchanged", pil_resave_unchanged, None),
        Case("imagemagick_resave_unchanged", im_resave_unchanged, None, needs_convert=True),
        Case("imagemagick_uncompressed_v5_of_8bit", im_uncompressed_v5_of_8bit, None,
             needs_convert=True),
        Case("png_resave_unchanged", png_resave_unchanged, None),
        Case("png_alpha_edit", png_alpha_edit, None),
        Case("pil_24bit_of_translucent", pil_24bit_of_translucent, None),
        Case("pil_24bit_of_uniform_alpha", pil_24bit_of_uniform_alpha, None),
        Case("png_with_transparency_for_24bit", png_with_transparency_for_24bit, None),
        Case("imagemagick_draw_on_24bit", im_draw_on_24bit, None, needs_convert=True),
        Case("imagemagick_draw_on_8bit", im_draw_on_8bit, None, needs_convert=True),
        Case("imagemagick_draw_on_8bit_as_png", im_draw_on_8bit_as_png, None, needs_convert=True),
        Case("pil_palette_edit", pil_palette_edit, None),
        Case("true_colour_png_of_8bit", true_colour_png_of_8bit, None),
        Case("too_many_colours_for_8bit", too_many_colours_for_8bit, None),
        Case("both_bmp_and_png_edited", both_bmp_and_png_edited, None),
        Case("several_problems", several_problems, None),
        Case("new_png_added_as_image", new_png_added_as_image, None,
             extra_options=["--add", "--images"]),
        Case("png_tree_unchanged", png_tree_unchanged, "--png"),
        Case("png_tree_pil_resave", png_tree_pil_resave, "--png"),
        Case("png_tree_imagemagick_resave", png_tree_im_resave, "--png", needs_convert=True),
        Case("png_tree_alpha_edit", png_tree_alpha_edit, "--png"),
        Case("png_tree_palette_edit", png_tree_palette_edit, "--png"),
        Case("gimp_png_tree_resave", gimp_png_tree_resave, "--png", needs_gimp=True),
        Case("gimp_bmp_tree_resave", gimp_bmp_tree_resave, None, needs_gimp=True),
        Case("gimp_alpha_added_to_opaque_read", gimp_alpha_added_to_opaque_read, None,
             needs_gimp=True),
        Case("gimp_png_tree_edit", gimp_png_tree_edit, "--png", needs_gimp=True),
    ]

    def check(case, tree, expect, output, base):
        """Why the packed tree is not what the case expects, or None."""
        packed = run(args.pack + ["--like", archive] + case.extra_options + [tree, output])
        if expect[0] == "refused":
            lines = "".join(f"{tree}/{line}\n" for line in expect[1])
            if args.windows:
                lines = lines.replace("/", "\\")
            if packed.returncode != 255 or os.path.exists(output):
                return f"status {packed.returncode}, expected a refusal"
            return None if packed.stderr == lines else f"said {packed.stderr!r}, expected {lines!r}"
        if packed.returncode != 0:
            return f"status {packed.returncode}: {packed.stderr.strip()}"
        if expect[0] == "same archive":
            with open(archive, "rb") as a, open(output, "rb") as b:
                return None if a.read() == b.read() else "the archive changed"
        again = os.path.join(base, "again")
        os.mkdir(again)
        run(args.quarvel + [output], cwd=again)
        for name, want in expect[1].items():
            path = os.path.join(again, name)
            if not os.path.exists(path):
                return f"extraction wrote no {name}"
            if expect[0] == "edit":
                problem = edit_problem(read_record(os.path.join(trees[None], name)),
                                       read_record(path), want)
                if problem:
                    return f"{name}: {problem}"
            elif read_extracted(path) != want:
                return f"{name} does not hold the pixels meant"
        return None

    def files_of(top):
        found = {}
        for directory, _, names in os.walk(top):
            for name in names:
                with open(os.path.join(directory, name), "rb") as f:
                    found[os.path.relpath(os.path.join(directory, name), top)] = f.read()
        return found

    def images_problem():
        """Why plain --images does not pack the extracted tree back into the
        same images, or None: every file the same bytes, but the image whose
        fourth byte is 0 everywhere, which comes back as a 24-bit one."""
        packed_images = os.path.join(work, "images.qvx")
        packed = run(args.pack + ["--images", trees[None], packed_images])
        if packed.returncode != 0:
            return f"status {packed.returncode}: {packed.stderr.strip()}"
        again = os.path.join(work, "images-again")
        os.mkdir(again)
        run(args.quarvel + [packed_images], cwd=again)
        before, after = files_of(trees[None]), files_of(again)
        if sorted(before) != sorted(after):
            return f"extraction wrote {sorted(after)}, expected {sorted(before)}"
        colours = lambda path: bytes(b for i, b in enumerate(read_extracted(path)[2]) if i % 4 != 3)
        for name in before:
            same = (colours(os.path.join(again, name)) == colours(os.path.join(trees[None], name))
                    if name == "clear.bmp" else before[name] == after[name])
            if not same:
                return f"{name} came back changed"
        return None

    problems = []
    with tempfile.TemporaryDirectory(prefix="quarvel-editors-") as work:
        archive = os.path.join(work, "a.qvx")
        made = run(args.make_archive + [archive])
        if made.returncode != 0:
            print(f"make_edit_archive failed: {made.stderr}")
            return 1
        # Each tree extracted on several threads (as a user runs it) and on
        # one: the two must be the same files.
        trees = {}
        for extraction in (None, "--png"):
            for threads in (None, "1"):
                extracted = os.path.join(work, f"extracted{extraction or ''}{threads or ''}")
                os.mkdir(extracted)
                options = [extraction] if extraction else []
                environment = dict(os.environ)
                if threads:
                    environment["QUARVEL_THREADS"] = threads
                result = subprocess.run(args.quarvel + options + [archive], cwd=extracted,
                                        capture_output=True, text=True, env=environment)
                if result.returncode != 0:
                    print(f"quarvel {options} failed: {result.stderr}")
                    return 1
                if not threads:
                    trees[extraction] = extracted
                elif files_of(extracted) != files_of(trees[extraction]):
                    print(f"quarvel {options} on one thread wrote other files")
                    problems.append(f"one thread {options}")

        problem = images_problem()
        print(f"images_pack_of_extracted_tree: {'ok' if problem is None else 'FAILED: ' + problem}")
        if problem:
            problems.append("images_pack_of_extracted_tree")

        # Every edit first (GIMP's all at once), then every repack.
        edited = []
        for case in cases:
            if case.needs_convert and not convert:
                print(f"{case.name}: skipped, no ImageMagick convert")
                continue
            if case.needs_gimp and not gimp:
                print(f"{case.name}: skipped, no gimp-console (Debian's gimp)")
                continue
            base = os.path.join(work, case.name)
            tree = os.path.join(base, "tree")
            shutil.copytree(trees[case.extraction], tree)
            edited.append((case, tree, case.edit(tree), base))
        if gimp:
            gimp.run()
        for case, tree, expect, base in edited:
            problem = check(case, tree, expect, os.path.join(base, "out.qvx"), base)
            print(f"{case.name}: {'ok' if problem is None else 'FAILED: ' + problem}")
            if problem:
                problems.append(case.name)
    print(f"{len(edited)} cases run of {len(cases)}, {len(problems)} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
