#!/usr/bin/env python3
"""Fails when a translation is behind the sources, so that no text slips in untranslated.

Usage: check_translations.py LUPDATE SOURCE_ROOT

- lupdate extracts the texts of glimmerfetch/ afresh; each translations/glimmerfetch_*.ts must hold every
  one of them, finished and not empty, with the same %1.. markers and as many & shortcuts as the source,
  and nothing the sources no longer have. lupdate must not warn: a context it cannot resolve would not
  match the one tr() looks up at run time.
- Every text constant of the core (a *_message, *_text or *_title) must be in the windows' list of core
  texts, word for word or as a pattern with %1.., or its lines must be.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Core constants that are names, not words.
NOT_TRANSLATED = {"application_title"}
CORE_FOLDERS = ("config", "downloading", "parsing", "platform", "tasks")


def messages(path):
    """{(context, source, disambiguation): <message> element} of a .ts file."""
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            found[(name, message.findtext("source") or "", message.findtext("comment") or "")] = message
    return found


def markers(text):
    return sorted(re.findall(r"%\d", text))


def shortcuts(text):
    return len(re.findall(r"&(?!&)", text.replace("&&", "")))


def check_ts(path, wanted):
    problems = []
    language = os.path.basename(path)
    have = messages(path)
    for key in sorted(wanted):
        context, source, _ = key
        where = f"{language}: {context}: {source!r}"
        message = have.get(key)
        if message is None:
            problems.append(f"{where} is missing; run scripts/update-translations and translate it")
            continue
        translation = message.find("translation")
        kind = translation.get("type", "")
        forms = [f.text or "" for f in translation.iter("numerusform")] or [translation.text or ""]
        if kind in ("unfinished", "obsolete", "vanished"):
            problems.append(f"{where} is {kind}")
        for text in forms:
            if not text.strip():
                problems.append(f"{where} has an empty translation")
            elif markers(text) != markers(source):
                problems.append(f"{where}: {text!r} has other %-markers than the source")
            elif shortcuts(text) != shortcuts(source):
                problems.append(f"{where}: {text!r} has other & shortcuts than the source")
    for key, message in have.items():
        kind = message.find("translation").get("type", "")
        if key not in wanted and kind not in ("obsolete", "vanished"):
            problems.append(f"{language}: {key[0]}: {key[1]!r} is no longer in the sources; "
                            "run scripts/update-translations")
    return problems


def c_string(literals):
    """The value of adjacent C string literals (the escapes the core uses)."""
    text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


def check_core(root, core_texts):
    problems = []
    patterns = [re.compile(re.sub(r"%\d", ".+", re.escape(t))) for t in core_texts]
    declaration = re.compile(
        r"constexpr\s+(?:const\s+char\s*\*|std::string_view)\s+(\w+_(?:message|text|title))\s*=\s*"
        r'((?:"(?:[^"\\]|\\.)*"\s*)+);')
    files = [os.path.join(root, "glimmerfetch", "desktop.h")]
    for folder in CORE_FOLDERS:
        files += glob.glob(os.path.join(root, "glimmerfetch", folder, "*.h"))
        files += glob.glob(os.path.join(root, "glimmerfetch", folder, "*.cpp"))
    for path in sorted(files):
        with open(path, encoding="utf-8") as f:
            for name, literals in declaration.findall(f.read()):
                if name in NOT_TRANSLATED:
                    continue
                for line in filter(None, c_string(literals).split("\n")):
                    if not any(p.fullmatch(line) for p in patterns):
                        problems.append(f"{os.path.relpath(path, root)}: {name} {line!r} is not in the list "
                                        "of core texts (glimmerfetch/ui/core_texts.cpp)")
    return problems


def main():
    lupdate, root = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as tmp:
        fresh = os.path.join(tmp, "fresh.ts")
        run = subprocess.run([lupdate, "-silent", "-locations", "none", "-extensions", "cpp,h", "-I", root,
                              os.path.join(root, "glimmerfetch"), "-ts", fresh],
                             cwd=root, capture_output=True, text=True)
        if run.returncode != 0 or run.stderr.strip() or run.stdout.strip():
            print(f"lupdate failed or warned:\n{run.stdout}{run.stderr}")
            return 1
        wanted = messages(fresh)
    problems = []
    ts_files = sorted(glob.glob(os.path.join(root, "translations", "glimmerfetch_*.ts")))
    if not ts_files:
        problems.append("no translations/glimmerfetch_*.ts")
    for path in ts_files:
        problems += check_ts(path, wanted)
    problems += check_core(root, [source for context, source, _ in wanted if context == "core"])
    for p in problems:
        print(p)
    print(f"{len(ts_files)} translation(s), {len(wanted)} texts: "
          + ("complete" if not problems else f"{len(problems)} problem(s)"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
