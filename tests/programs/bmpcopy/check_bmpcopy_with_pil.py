"""Runs bmpcopy on every file of the third-party BMP suite and checks the
pixels of every copy it makes against PIL, an image library that shares no code
with the program, and against the input file's own bytes.

Which files bmpcopy must accept is committed in tests/codecs/picture/bmpsuite_expected.tsv;
an accepted file that bmpcopy refuses, or a refused one that it copies, is a
problem. For each input it accepts:
- the copy's pixel rows, bottom row first, are the input's rows, fill bytes
  included, reordered when the input is stored top row first; an 8-bit copy
  carries the input's colour table;
- for uncompressed inputs that PIL opens, PIL sees the same picture in the
  input and in the copy (bit-field inputs are copied byte for byte, but the
  copy no longer says where the channels lie, so only the bytes are compared);
- for 8-bit inputs, the copy made with READ_EXPAND_8BIT is the picture PIL
  sees, with black wherever an index lies past the input's colour table.

Usage: check_bmpcopy_with_pil.py <bmpcopy binary> <bmpsuite directory> <expectations>
Exits 77 (skipped) when PIL is not installed for this interpreter or the suite
is absent."""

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

READ_EXPAND_8BIT = 16


class Bmp:
    """The fields of a BMP file with a 40-byte or longer information header."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        self.offset = struct.unpack_from("<I", d, 10)[0]
        self.info_size = struct.unpack_from("<I", d, 14)[0]
        self.raw_width, self.raw_height = struct.unpack_from("<ii", d, 18)
        self.bit_count = struct.unpack_from("<H", d, 28)[0]
        self.compression, = struct.unpack_from("<I", d, 30)
        self.colours_used, = struct.unpack_from("<I", d, 46)
        self.width, self.height = abs(self.raw_width), abs(self.raw_height)
        self.bytes_per_pixel = self.bit_count // 8
        self.stride = (self.width * self.bytes_per_pixel + 3) & ~3

    def rows_bottom_first(self):
        rows = [self.data[self.offset + i * self.stride:self.offset + (i + 1) * self.stride]
                for i in range(self.height)]
        return rows[::-1] if self.raw_height < 0 else rows

    def colour_table(self):
        entries = self.colours_used or 256
        start = 14 + self.info_size
        return self.data[start:start + entries * 4]


def compare_pictures(label, want, got, allowed=None):
    """First differing pixel of two PIL images, or None. `allowed(x, y)` may
    name a different expected colour for a pixel."""
    if want.size != got.size:
        return f"{label}: size {got.size}, expected {want.size}"
    width, height = want.size
    want_pixels, got_pixels = want.load(), got.load()
    for y in range(height):
        for x in range(width):
            expected = allowed(x, y) if allowed else None
            expected = expected if expected is not None else want_pixels[x, y]
            if got_pixels[x, y] != expected:
                return f"{label}: pixel ({x}, {y}) is {got_pixels[x, y]}, expected {expected}"
    return None


def check_file(bmpcopy, path, accepted, directory):
    problems = []
    copy_path = os.path.join(directory, "copy.bmp")
    run = subprocess.run([bmpcopy, path, copy_path], capture_output=True, text=True)
    if not accepted:
        return [] if run.returncode == 255 else [f"copied, expected a refusal ({run.returncode})"]
    if run.returncode != 0:
        return [f"refused with {run.returncode}: {run.stderr.strip()}"]
    source = Bmp(path)
    copy = Bmp(copy_path)
    if (copy.width, copy.height, copy.bit_count) != (source.width, source.height,
                                                     source.bit_count):
        return [f"copy is {copy.width}x{copy.height} at {copy.bit_count} bits"]
    if copy.rows_bottom_first() != source.rows_bottom_first():
        problems.append("pixel rows differ from the input's")
    if source.bit_count == 8 and copy.colour_table() != source.colour_table():
        problems.append("colour table differs from the input's")

    try:
        reference = Image.open(path)
        reference.load()
    except Exception as error:  # PIL refuses several valid layouts
        reference = None
        print(f"  {path}: PIL cannot open it ({error}); bytes compared only")
    if reference is not None and source.compression == 0:
        with Image.open(copy_path) as copied:
            mode = "P" if source.bit_count == 8 else "RGB"
            problem = compare_pictures("copy", reference.convert(mode), copied.convert(mode))
            if problem:
                problems.append(problem)

    if source.bit_count == 8 and reference is not None:
        expanded_path = os.path.join(directory, "expanded.bmp")
        run = subprocess.run([bmpcopy, path, expanded_path, str(READ_EXPAND_8BIT)],
                             capture_output=True, text=True)
        if run.returncode != 0:
            problems.append(f"expanding failed with {run.returncode}: {run.stderr.strip()}")
        else:
            entries = source.colours_used or 256
            indices = reference.load()
            past_table = lambda x, y: (0, 0, 0) if indices[x, y] >= entries else None
            with Image.open(expanded_path) as expanded:
                if expanded.mode != "RGB":
                    problems.append(f"expanded copy has mode {expanded.mode}")
                else:
                    problem = compare_pictures("expanded copy", reference.convert("RGB"),
                                               expanded, past_table)
                    if problem:
                        problems.append(problem)
    return problems


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    bmpcopy, suite, expectations = sys.argv[1], sys.argv[2], sys.argv[3]
    if not os.path.isdir(suite):
        print(f"skipped: the BMP suite is not at {suite}")
        return 77
    with open(expectations) as f:
        rows = [line.rstrip("\n").split("\t") for line in f
                if line.strip() and not line.startswith("#")]
    checked, failures = 0, 0
    with tempfile.TemporaryDirectory(prefix="quarvel-bmpcopy-") as directory:
        for name, outcome, *_ in rows:
            accepted = outcome == "accepted"
            problems = check_file(bmpcopy, os.path.join(suite, name), accepted, directory)
            checked += accepted
            for problem in problems:
                failures += 1
                print(f"{name}: {problem}")
    print(f"{checked} copies checked, {failures} problems")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
