"""Writes PNG files of every colour type and bit depth with PIL (and, for
interlaced files, ImageMagick; for the depths PIL does not write, by hand),
decodes each with the program's reader (decode_png_files) and compares the
pictures, alpha, palettes and indices with what PIL reads from the same file.

Usage: check_png_reader_with_pil.py <decode_png_files command> [convert]
Exits 77 (skipped) when PIL is not installed for this interpreter."""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

try:
    from PIL import Image, PngImagePlugin
except ImportError:
    print(f"skipped: PIL (Debian's python3-pil) is not installed for {sys.executable}")
    sys.exit(77)

WIDTH, HEIGHT = 13, 7  # odd, so packed rows of 1-, 2- and 4-bit files end mid-byte


def level(x, y, salt):
    return (x * 37 + y * 91 + salt * 53) & 255


def rgba_picture():
    image = Image.new("RGBA", (WIDTH, HEIGHT))
    image.putdata([(level(x, y, 0), level(x, y, 1), level(x, y, 2), level(x, y, 3))
                   for y in range(HEIGHT) for x in range(WIDTH)])
    return image


def palette_picture(colours):
    image = Image.new("P", (WIDTH, HEIGHT))
    palette = []
    for i in range(colours):
        palette += [(i * 71 + 3) & 255, (255 - i * 13) & 255, (i * 29) & 255]
    image.putpalette(palette)
    image.putdata([(x * 5 + y * 3) % colours for y in range(HEIGHT) for x in range(WIDTH)])
    return image


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def handmade_png(path, colour_type, depth, samples, trns=None):
    """A PNG of samples (rows of channel values at `depth` bits), which PIL
    cannot write at this depth."""
    raw = bytearray()
    for row in samples:
        raw.append(0)
        if depth == 16:
            for value in row:
                raw += struct.pack(">H", value)
        else:
            bits = 0
            count = 0
            for value in row:
                bits = (bits << depth) | value
                count += depth
                if count == 8:
                    raw.append(bits)
                    bits = count = 0
            if count:
                raw.append(bits << (8 - count))
    ihdr = struct.pack(">IIBBBBB", len(samples[0]) // CHANNELS[colour_type], len(samples),
                       depth, colour_type, 0, 0, 0)
    body = chunk(b"IHDR", ihdr)
    if trns is not None:
        body += chunk(b"tRNS", trns)
    body += chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + body)


CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


def to_8_bits(value):
    return (value * 255 + 32767) // 65535


def make_files(work, convert):
    """(file, expected RGBA bytes or None to take PIL's, expected alpha flag)."""
    files = []

    def saved(name, image, has_alpha, **options):
        path = os.path.join(work, name)
        image.save(path, **options)
        files.append((path, None, has_alpha))
        return path

    picture = rgba_picture()
    saved("rgba.png", picture, True)
    saved("rgb.png", picture.convert("RGB"), False)
    saved("rgb_key.png", picture.convert("RGB"), True,
          transparency=picture.convert("RGB").getpixel((2, 3)))
    saved("grey.png", picture.convert("L"), False)
    saved("grey_key.png", picture.convert("L"), True, transparency=picture.convert("L").getpixel((1, 1)))
    saved("grey_alpha.png", picture.convert("LA"), True)
    saved("bilevel.png", picture.convert("1"), False)
    saved("palette_8bit.png", palette_picture(200), False)
    saved("palette_8bit_trns.png", palette_picture(200), True,
          transparency=bytes((i * 7) & 255 for i in range(120)))
    saved("palette_4bit.png", palette_picture(11), False)
    saved("palette_2bit_trns.png", palette_picture(4), True, transparency=bytes([0, 128]))
    saved("palette_1bit.png", palette_picture(2), False)
    grey16 = Image.new("I;16", (WIDTH, HEIGHT))
    grey16.putdata([level(x, y, 4) * 257 + (x * y) % 251 for y in range(HEIGHT) for x in range(WIDTH)])
    saved("grey_16bit.png", grey16, False)
    # Gamma, chromaticities and a colour profile change no value.
    info = PngImagePlugin.PngInfo()
    info.add(b"gAMA", struct.pack(">I", 100000))
    info.add(b"cHRM", struct.pack(">8I", 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000))
    saved("rgb_gamma_profile.png", picture.convert("RGB"), False, pnginfo=info,
          icc_profile=b"\0" * 128 + b"not a real profile")

    if convert:
        for source, target, kind in (("rgba.png", "rgba_interlaced.png", "PNG32"),
                                     ("palette_8bit_trns.png", "palette_interlaced.png", "PNG8"),
                                     ("grey_16bit.png", "grey_16bit_interlaced.png", "PNG")):
            path = os.path.join(work, target)
            subprocess.run([convert, os.path.join(work, source), "-interlace", "PNG",
                            f"{kind}:{path}"], check=True)
            with open(path, "rb") as png:
                if png.read(29)[28] != 1:
                    raise SystemExit(f"{target} was not written interlaced")
            files.append((path, None, kind != "PNG"))

    # Depths PIL does not write: 16-bit colour and alpha, 2- and 4-bit grey.
    wide = [[level(x, y, c) * 257 ^ (x * 911 + y * 7 + c) & 0xFFFF for x in range(WIDTH) for c in range(4)]
            for y in range(HEIGHT)]
    expected = bytes(to_8_bits(v) for row in wide for v in row)
    path = os.path.join(work, "rgba_16bit.png")
    handmade_png(path, 6, 16, wide)
    files.append((path, expected, True))
    rgb = [[v for i, v in enumerate(row) if i % 4 != 3] for row in wide]
    key = rgb[2][3:6]
    path = os.path.join(work, "rgb_16bit_key.png")
    handmade_png(path, 2, 16, rgb, trns=struct.pack(">3H", *key))
    want = bytearray()
    for row in rgb:
        for x in range(WIDTH):
            pixel = row[x * 3:x * 3 + 3]
            want += bytes(to_8_bits(v) for v in pixel) + bytes([0 if pixel == key else 255])
    files.append((path, bytes(want), True))
    for depth, scale in ((2, 85), (4, 17)):
        grey = [[(x + y) % (1 << depth) for x in range(WIDTH)] for y in range(HEIGHT)]
        path = os.path.join(work, f"grey_{depth}bit.png")
        handmade_png(path, 0, depth, grey)
        files.append((path, bytes(b for row in grey for v in row for b in (v * scale,) * 3 + (255,)),
                      False))
    return files


def pil_reading(path):
    """RGBA bytes, palette entries (RGBA) and indices as PIL reads the file."""
    with Image.open(path) as image:
        image.load()
        if image.mode == "I;16" or image.mode == "I":
            grey = [to_8_bits(v) for v in image.getdata()]
            return bytes(b for g in grey for b in (g, g, g, 255)), [], b""
        rgba = image.convert("RGBA").tobytes()
        if image.mode != "P":
            return rgba, [], b""
        colours = image.getpalette()
        alphas = image.info.get("transparency", b"")
        if isinstance(alphas, int):
            alphas = bytes(255 if i != alphas else 0 for i in range(len(colours) // 3))
        palette = [bytes(colours[i * 3:i * 3 + 3]) + bytes([alphas[i] if i < len(alphas) else 255])
                   for i in range(len(colours) // 3)]
        return rgba, palette, image.tobytes()


def compare(path, expected_rgba, expected_alpha):
    with open(path + ".decoded", "rb") as result:
        head = result.readline().decode().split()
        body = result.read()
    name = os.path.basename(path)
    if head[0] != "picture":
        return [f"{name}: refused ({' '.join(head[1:])})"]
    width, height, has_alpha, entries = (int(v) for v in head[1:])
    if (width, height) != (WIDTH, HEIGHT):
        return [f"{name}: {width} x {height}"]
    rgba, palette, indices = pil_reading(path)
    if expected_rgba is not None:
        rgba = expected_rgba
    problems = []
    pixels = width * height
    got_rgba = body[:pixels * 4]
    got_palette = [body[pixels * 4 + i * 4:pixels * 4 + i * 4 + 4] for i in range(entries)]
    got_indices = body[pixels * 4 + entries * 4:]
    if got_rgba != rgba:
        first = next(i for i in range(len(rgba)) if i >= len(got_rgba) or got_rgba[i] != rgba[i])
        problems.append(f"{name}: RGBA differs from byte {first} "
                        f"({got_rgba[first:first + 4].hex()} for {rgba[first:first + 4].hex()})")
    if bool(has_alpha) != expected_alpha:
        problems.append(f"{name}: has_alpha {has_alpha}")
    if got_palette != palette:
        problems.append(f"{name}: palette of {entries} entries differs from PIL's {len(palette)}")
    if got_indices != indices:
        problems.append(f"{name}: indices differ")
    return problems


def main(decode_command, convert):
    with tempfile.TemporaryDirectory() as work:
        files = make_files(work, convert)
        subprocess.run([decode_command] + [path for path, _, _ in files], check=True)
        problems = [p for path, rgba, alpha in files for p in compare(path, rgba, alpha)]
    for problem in problems:
        print(problem)
    print(f"{len(files)} PNG files checked, {len(problems)} problems"
          + ("" if convert else " (no ImageMagick: no interlaced files)"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None))
