"""Extracts the sample archive with the real binary and checks every BMP it
writes with PIL: format, size, mode and every pixel against the picture the
archive was built from. Exit 77 (skipped) when PIL is not installed."""

import os
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print(f"skipped: PIL (Debian's python3-pil) is not installed for {sys.executable}")
    sys.exit(77)

MODES = {32: ("RGB", "RGBA", "RGBX"), 24: ("RGB",), 8: ("P", "L")}


def main(quarvel, make_sample):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        expected = os.path.join(work, "expected")
        extracted = os.path.join(work, "extracted")
        os.mkdir(expected)
        os.mkdir(extracted)
        archive = os.path.join(work, "sample.qvx")
        subprocess.run([make_sample, archive, "--expected", expected], check=True)
        run = subprocess.run([quarvel, archive], cwd=extracted, capture_output=True)
        if run.returncode != 0 or run.stderr:
            failures.append(f"extraction ended with {run.returncode}: {run.stderr!r}")

        rows = []
        with open(os.path.join(expected, "manifest.tsv"), encoding="utf-8") as manifest:
            for line in manifest:
                path, width, height, bits, pixels = line.rstrip("\n").split("\t")
                rows.append((path, int(width), int(height), int(bits), pixels))

        written = set()
        for root, _, files in os.walk(extracted):
            for name in files:
                if name.endswith(".bmp"):
                    written.add(os.path.relpath(os.path.join(root, name), extracted))
        missing = {row[0] for row in rows} - written
        unexpected = written - {row[0] for row in rows}
        if missing or unexpected:
            failures.append(f"missing {sorted(missing)}, unexpected {sorted(unexpected)}")

        for path, width, height, bits, pixels in rows:
            if path in missing:
                continue
            with Image.open(os.path.join(extracted, path)) as image:
                if image.format != "BMP":
                    failures.append(f"{path}: format {image.format}")
                if image.size != (width, height):
                    failures.append(f"{path}: size {image.size}, expected {(width, height)}")
                if image.mode not in MODES[bits]:
                    failures.append(f"{path}: mode {image.mode} for {bits} bits")
                with open(os.path.join(expected, pixels), "rb") as source:
                    want = source.read()
                got = image.convert("RGB").tobytes()
                if got != want:
                    first = next(i for i in range(min(len(got), len(want))) if got[i] != want[i])
                    failures.append(f"{path}: pixels differ from byte {first}")

    for failure in failures:
        print(failure)
    print(f"{len(rows)} images checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
