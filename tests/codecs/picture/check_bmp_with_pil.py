"""Opens the BMP files that write_bmp_samples writes with PIL, an image
library that shares no code with the writer, and compares size, mode and every
pixel with the pictures the samples were drawn from.

Usage: check_bmp_with_pil.py <write_bmp_samples binary>
Exits 77 (skipped) when PIL is not installed for this interpreter."""

import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print(f"skipped: PIL (Debian's python3-pil) is not installed for {sys.executable}")
    sys.exit(77)


def picture(x, y):
    return ((x * 53 + y * 19) & 255, (x * 11 + y * 71 + 5) & 255, (x * y * 29 + 200) & 255)


def palette_colour(i):
    return ((i * 37 + 11) & 255, (255 - i) & 255, (i * 91) & 255)


def expected_colour(kind, colours, x, y):
    if kind == "rgb":
        return picture(x, y)
    if kind == "indexed":
        return palette_colour((x * 3 + y * 7) % colours)
    level = (x * 29 + y * 61) & 255
    return (level, level, level)


EXPECTED_MODE = {"rgb": "RGB", "indexed": "P", "grey": "L"}


def check(directory, line):
    file, width, height, kind, colours = line.split()
    width, height, colours = int(width), int(height), int(colours)
    problems = []
    with Image.open(f"{directory}/{file}") as image:
        if image.format != "BMP":
            problems.append(f"format {image.format}")
        if image.size != (width, height):
            problems.append(f"size {image.size}, expected {(width, height)}")
        if image.mode != EXPECTED_MODE[kind]:
            problems.append(f"mode {image.mode}, expected {EXPECTED_MODE[kind]}")
        if kind == "indexed" and len(image.getpalette()) // 3 != colours:
            problems.append(f"{len(image.getpalette()) // 3} palette entries, expected {colours}")
        if problems:
            return [f"{file}: {p}" for p in problems]
        rgb = image.convert("RGB")
        for y in range(height):
            for x in range(width):
                got = rgb.getpixel((x, y))
                want = expected_colour(kind, colours, x, y)
                if got != want:
                    return [f"{file}: pixel ({x}, {y}) is {got}, expected {want}"]
    return []


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory(prefix="quarvel-bmp-") as directory:
        run = subprocess.run([sys.argv[1], directory], capture_output=True, text=True)
        if run.returncode != 0:
            print(f"write_bmp_samples failed with status {run.returncode}: {run.stderr}")
            return 1
        lines = run.stdout.splitlines()
        problems = [p for line in lines for p in check(directory, line)]
    for problem in problems:
        print(problem)
    print(f"{len(lines)} files checked, {len(problems)} problems")
    return 1 if problems or not lines else 0


if __name__ == "__main__":
    sys.exit(main())
