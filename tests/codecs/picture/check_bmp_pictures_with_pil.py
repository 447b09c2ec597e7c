"""Decodes every file of the third-party BMP suite as the packer does (the
dump_picture program) and checks it against tests/codecs/picture/bmpsuite_pictures.tsv:
for the files PIL reads, the RGBA pixels PIL gives; for the others, the same
picture in another file of the suite, or the committed size and refusal.

Usage: check_bmp_pictures_with_pil.py <dump_picture> <bmpsuite directory> <expectations>
Exits 77 (skipped) when PIL is not installed for this interpreter or the suite
is absent."""

import os
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print(f"skipped: PIL (Debian's python3-pil) is not installed for {sys.executable}")
    sys.exit(77)


def decode(dump, path, out):
    """(width, height, alpha, palette entries, rgba) or the refusal text."""
    run = subprocess.run(dump + [path, out], capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"dump_picture failed with {run.returncode}: {run.stderr.strip()}")
    if run.stdout.startswith("refused: "):
        return run.stdout[len("refused: "):].strip()
    with open(out, "rb") as f:
        line, _, rgba = f.read().partition(b"\n")
    return tuple(int(v) for v in line.split()) + (rgba,)


def pil_rgba(path):
    with Image.open(path) as image:
        return image.size, image.convert("RGBA").tobytes()


def first_difference(want, got, tolerance=0):
    for i in range(len(want)):
        if abs(want[i] - got[i]) > tolerance:
            return f"pixel {i // 4} channel {i % 4} is {got[i]}, expected {want[i]}"
    return None


def check(dump, suite, row, out):
    name, outcome, *rest = row
    got = decode(dump, os.path.join(suite, name), out)
    if outcome == "refused":
        return None if got == rest[0] else f"gave {got if isinstance(got, str) else 'a picture'}"
    if isinstance(got, str):
        return f"refused: {got}"
    width, height, alpha, entries, rgba = got
    if outcome == "accepted":
        want = tuple(int(v) for v in rest[:4])
        return None if (width, height, alpha, entries) == want else f"gave {got[:4]}"
    reference = name if outcome == "pil" else rest[0]
    tolerance = int(rest[1]) if outcome == "near" else 0
    size, want = pil_rgba(os.path.join(suite, reference))
    if size != (width, height):
        return f"size {(width, height)}, PIL {size}"
    return first_difference(want, rgba, tolerance)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    dump, suite, expectations = sys.argv[1:-2], sys.argv[-2], sys.argv[-1]
    if not os.path.isdir(suite):
        print(f"skipped: the BMP suite is not at {suite}")
        return 77
    with open(expectations, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip() and line[0] != "#"]
    listed = sorted(row[0] for row in rows)
    on_disk = sorted(os.path.relpath(os.path.join(d, n), suite).replace(os.sep, "/")
                     for d, _, names in os.walk(suite) for n in names if n.endswith(".bmp"))
    problems = [] if listed == on_disk else ["the expectations do not list exactly the suite"]
    with tempfile.TemporaryDirectory(prefix="quarvel-pictures-") as directory:
        out = os.path.join(directory, "picture")
        for row in rows:
            problem = check(dump, suite, row, out)
            if problem:
                problems.append(f"{row[0]}: {problem}")
    for problem in problems:
        print(problem)
    print(f"{len(rows)} files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
