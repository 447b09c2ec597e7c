"""Extracts the sample archive (every pixel type with every method, an image
set, offsets, a Shift-JIS name) with the real binary twice, as BMP and with
--png, and opens every PNG with PIL: each must hold exactly what its BMP holds
(read here from the file's bytes) - the pixels, the fourth byte of 32-bit
pixels as alpha, the palette of 8-bit images with its indices - and show the
archive's picture. No chunk but IHDR, PLTE, IDAT and IEND. Every other file is
the same in both trees, and `quarvel-list --png` names exactly the files
written.

Usage: check_png_extraction.py <quarvel> <quarvel-list> <make_sample_archive>
Exits 77 (skipped) when PIL is not installed."""

import os
import struct
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print(f"skipped: PIL (Debian's python3-pil) is not installed for {sys.executable}")
    sys.exit(77)


def tree(root):
    files = {}
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    return files


def bmp_contents(data):
    """(width, height, bits, RGBA bytes top row first, palette, indices) of
    an uncompressed BMP as the extractor writes it."""
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    colours, = struct.unpack_from("<I", data, 46)
    step = bits // 8
    stride = (width * step + 3) & ~3
    table = []
    if bits == 8:
        for i in range(colours or 256):
            blue, green, red = data[54 + i * 4:54 + i * 4 + 3]
            table.append((red, green, blue))
    rgba = bytearray()
    indices = bytearray()
    for row in range(height - 1, -1, -1):
        start = offset + row * stride
        for x in range(width):
            pixel = data[start + x * step:start + x * step + step]
            if bits == 8:
                indices.append(pixel[0])
                rgba += bytes(table[pixel[0]]) + b"\xff"
            else:
                rgba += bytes((pixel[2], pixel[1], pixel[0], pixel[3] if bits == 32 else 255))
    return width, height, bits, bytes(rgba), table, bytes(indices)


def chunk_types(data):
    types = []
    position = 8
    while position + 8 <= len(data):
        length, = struct.unpack_from(">I", data, position)
        types.append(data[position + 4:position + 8].decode("latin-1"))
        position += 12 + length
    return types


def check_png(path, png, bmp, visible_rgb):
    width, height, bits, rgba, table, indices = bmp_contents(bmp)
    problems = []
    if chunk_types(png) != ["IHDR"] + (["PLTE"] if bits == 8 else []) + ["IDAT", "IEND"]:
        problems.append(f"chunks {chunk_types(png)}")
    with tempfile.NamedTemporaryFile(suffix=".png", delete=False) as copy:
        copy.write(png)
    try:
        with Image.open(copy.name) as image:
            image.load()
            want_mode = {32: "RGBA", 24: "RGB", 8: "P"}[bits]
            if image.format != "PNG" or image.mode != want_mode or image.size != (width, height):
                return [f"{path}: {image.format} {image.mode} {image.size}, expected PNG "
                        f"{want_mode} {(width, height)}"]
            if "transparency" in image.info:
                problems.append("a transparency chunk")
            if bits == 8:
                palette = image.getpalette()
                got_table = [tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)]
                if got_table != table:
                    problems.append(f"palette of {len(got_table)} entries, not the BMP's {len(table)}")
                if image.tobytes() != indices:
                    problems.append("indices differ")
            if image.convert("RGBA").tobytes() != rgba:
                problems.append("pixels or alpha differ from the BMP's")
            if visible_rgb is not None and image.convert("RGB").tobytes() != visible_rgb:
                problems.append("colours differ from the archive's picture")
    finally:
        os.unlink(copy.name)
    return [f"{path}: {p}" for p in problems]


def main(quarvel, lister, make_sample):
    problems = []
    with tempfile.TemporaryDirectory() as work:
        expected = os.path.join(work, "expected")
        os.mkdir(expected)
        archive = os.path.join(work, "sample.qvx")
        subprocess.run([make_sample, archive, "--expected", expected], check=True)
        visible = {}
        with open(os.path.join(expected, "manifest.tsv"), encoding="utf-8") as manifest:
            for line in manifest:
                path, _, _, _, pixels = line.rstrip("\n").split("\t")
                with open(os.path.join(expected, pixels), "rb") as f:
                    visible[path[:-4] + ".png"] = f.read()

        for name, options in (("bmp", []), ("png", ["--png"])):
            os.mkdir(os.path.join(work, name))
            run = subprocess.run([quarvel] + options + [archive], cwd=os.path.join(work, name),
                                 capture_output=True)
            if run.returncode != 0 or run.stderr:
                problems.append(f"quarvel {options}: status {run.returncode}, {run.stderr!r}")
        bmps = tree(os.path.join(work, "bmp"))
        pngs = tree(os.path.join(work, "png"))

        renamed = {path[:-4] + ".png" if path.endswith(".bmp") else path: data
                   for path, data in bmps.items()}
        if set(renamed) != set(pngs):
            problems.append(f"--png wrote {sorted(set(pngs) ^ set(renamed))} unlike the BMP run")
        images = 0
        for path in sorted(set(renamed) & set(pngs)):
            if path.endswith(".png"):
                images += 1
                problems += check_png(path, pngs[path], renamed[path], visible.get(path))
            elif pngs[path] != renamed[path]:
                problems.append(f"{path}: differs from the BMP run")
        if not set(visible) <= set(pngs):
            problems.append(f"missing {sorted(set(visible) - set(pngs))}")

        listing = subprocess.run([lister, "--png", archive], capture_output=True, check=True)
        listed = {line.split("\t")[0].replace("\\", "/")
                  for line in listing.stdout.decode("utf-8").splitlines()}
        if listed != set(pngs):
            problems.append(f"quarvel-list --png names {sorted(listed ^ set(pngs))} unlike the run")

    for problem in problems:
        print(problem)
    print(f"{images} PNG images checked, {len(problems)} problems")
    return 1 if problems or images == 0 else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
