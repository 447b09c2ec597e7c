#!/usr/bin/env python3
"""Prints deb-src entries (deb822) for the release's own suite, made from the
machine's configured deb entries: their URIs, components and keyring, so
that `apt-get source` fetches from wherever this machine gets its packages.

    tools/deb_src_entries.py CODENAME [SOURCES_DIR]

Reads SOURCES_DIR/sources.list, *.list and *.sources (default /etc/apt).
Prints nothing when no deb entry serves CODENAME.
"""
import pathlib
import sys


def one_line_entries(text):
    """(uri, suites, components, signed_by) of each `deb` line."""
    for line in text.splitlines():
        words = line.split("#", 1)[0].split()
        if not words or words[0] != "deb":
            continue
        words = words[1:]
        options = {}
        if words and words[0].startswith("["):
            option_words = []
            while words:
                word = words.pop(0)
                option_words.append(word.strip("[]"))
                if word.endswith("]"):
                    break
            for option in option_words:
                if "=" in option:
                    key, value = option.split("=", 1)
                    options[key] = value
        if len(words) >= 2:
            yield words[0], [words[1]], words[2:], options.get("signed-by")


def deb822_entries(text):
    """(uri, suites, components, signed_by) of each stanza of Types deb."""
    for stanza in text.split("\n\n"):
        fields = {}
        key = None
        for line in stanza.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0].isspace() and key:
                fields[key] += "\n" + line.rstrip()  # a keyring given inline spans lines
                continue
            key, _, value = line.partition(":")
            key = key.strip().lower()
            fields[key] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        for uri in fields.get("uris", "").split():
            yield uri, fields.get("suites", "").split(), fields.get("components", "").split(), \
                fields.get("signed-by")


def main():
    codename = sys.argv[1]
    root = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else "/etc/apt")
    entries = []
    one_line = [root / "sources.list"] + sorted((root / "sources.list.d").glob("*.list"))
    for path in one_line:
        if path.is_file():
            entries += one_line_entries(path.read_text(errors="replace"))
    for path in sorted((root / "sources.list.d").glob("*.sources")):
        entries += deb822_entries(path.read_text(errors="replace"))
    seen = set()
    for uri, suites, components, signed_by in entries:
        if codename not in suites or uri in seen:
            continue
        seen.add(uri)
        print("Types: deb-src")
        print("URIs: " + uri)
        print("Suites: " + codename)
        print("Components: " + " ".join(components or ["main"]))
        if signed_by:
            print("Signed-By: " + signed_by)
        print()


if __name__ == "__main__":
    main()
