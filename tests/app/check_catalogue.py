#!/usr/bin/env python3
"""Checks that the German catalogue covers every text the window's code
translates, and that each translation can stand in for its source text.

lupdate extracts the texts of the code into a fresh catalogue; every one of
them must be in the committed catalogue with a finished translation that
- keeps the placeholders %1..%9 (each as often as the source has it),
- keeps the source's leading and trailing blanks (the status messages are
  indented by them) and its line breaks,
- has a mnemonic (&) exactly where the source has one,
- is not empty.
The committed catalogue must not hold entries the code no longer has.

usage: check_catalogue.py LUPDATE SOURCE_DIR CATALOGUE
"""
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from collections import Counter
from pathlib import Path


def messages(path):
    result = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            result[(name, source)] = translation
    return result


def problems_of(source, translation):
    text = translation.text or ""
    kind = translation.get("type")
    if kind in ("unfinished", "obsolete", "vanished"):
        return [f"marked {kind}"]
    if not text.strip():
        return ["empty translation"]
    found = []
    placeholder = re.compile(r"%[1-9]")
    if Counter(placeholder.findall(source)) != Counter(placeholder.findall(text)):
        found.append(f"placeholders {sorted(placeholder.findall(source))} "
                     f"vs {sorted(placeholder.findall(text))}")
    lead = len(source) - len(source.lstrip(" "))
    trail = len(source) - len(source.rstrip(" "))
    if text[:lead] != " " * lead or (lead < len(text) and text[lead] == " "):
        found.append("leading blanks differ")
    if trail and text[-trail:] != " " * trail:
        found.append("trailing blanks differ")
    if source.count("\n") != text.count("\n"):
        found.append("line breaks differ")
    mnemonic = re.compile(r"&(?!&)")
    if len(mnemonic.findall(source)) != len(mnemonic.findall(text)):
        found.append("mnemonic differs")
    return found


def main():
    lupdate, sources, catalogue = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as folder:
        fresh = Path(folder) / "fresh_de.ts"
        run = subprocess.run(
            [lupdate, "-silent", "-no-obsolete", "-locations", "none", "-I",
             str(Path(sources).parent), sources, "-ts", str(fresh)],
            capture_output=True, text=True)
        if run.returncode != 0 or not fresh.exists():
            print(run.stdout, run.stderr)
            return "lupdate failed"
        in_code = messages(fresh)
    committed = messages(catalogue)
    if len(in_code) < 20:
        return f"lupdate found only {len(in_code)} texts: the extraction is broken"
    failures = []
    for key in sorted(in_code, key=str):
        if key not in committed:
            failures.append(f"{key[0]}: {key[1]!r}: not in the catalogue")
            continue
        for problem in problems_of(key[1], committed[key]):
            failures.append(f"{key[0]}: {key[1]!r}: {problem}")
    for key in sorted(set(committed) - set(in_code), key=str):
        failures.append(f"{key[0]}: {key[1]!r}: in the catalogue but no longer in the code")
    for line in failures:
        print(line)
    print(f"{len(in_code)} texts in the code, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
