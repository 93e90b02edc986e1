#!/usr/bin/env python3
"""Checks that the code under src/ keeps its layers: every folder includes only from its own
folder and from folders ranked below it, and the main window's ids stay with the main window.

  python3 scripts/check_layers.py [--root DIR]     (DIR: the repository, by default this one)

Ranks, lowest first (folders on the same rank may not include each other):
  base < platform < net, msgbox < account < catalog < commerce, download, notify < app < win32

A folder under src/ that is not ranked here is an error: a new subsystem is placed on purpose.
Only src/app and src/win32 may include main_window_ids.h or resource.h, or name a control id of
the main window (the IDC_ names of res/main_window_ids.h). Tests are not checked.

Prints one line "FILE:LINE: what is wrong" per violation, then
"layering: N files checked, M violations"; exits 1 when there is a violation."""

import argparse
import re
import sys
from pathlib import Path

RANKS = {
    "base": 0,
    "platform": 1,
    "net": 2, "msgbox": 2,
    "account": 3,
    "catalog": 4,
    "commerce": 5, "download": 5, "notify": 5,
    "app": 6,
    "win32": 7,
}
MAIN_WINDOW_FOLDERS = {"app", "win32"}
MAIN_WINDOW_HEADERS = {"main_window_ids.h", "resource.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
DEFINE_IDC = re.compile(r"^\s*#\s*define\s+(IDC_\w+)\b")
COMMENTS = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.S)


def main_window_ids(root):
    header = root / "res" / "main_window_ids.h"
    if not header.exists():
        return set()
    return {m[1] for m in map(DEFINE_IDC.match, header.read_text(encoding="utf-8").splitlines()) if m}


def without_comments(text):
    """The text with comments blanked out (line breaks kept, so line numbers stay); string literals
    are kept, since a #include names its file in one."""
    def blank(m):
        s = m.group(0)
        return s if s.startswith('"') else re.sub(r"[^\n]", " ", s)
    return COMMENTS.sub(blank, text)


def check_file(path, folder, src, id_pattern):
    """Violations of one file in src/<folder>, as (line, message)."""
    found = []
    rank = RANKS.get(folder)
    if rank is None:
        return [(1, f"folder src/{folder} has no rank in the layering table (scripts/check_layers.py)")]
    text = without_comments(path.read_text(encoding="utf-8", errors="replace"))
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            target = m[2]
            name = target.rsplit("/", 1)[-1]
            if name in MAIN_WINDOW_HEADERS and folder not in MAIN_WINDOW_FOLDERS:
                found.append((number, f"includes {target}: the main window's ids belong to src/app and src/win32"))
            if m[1] == '"' and "/" in target:
                other = target.split("/", 1)[0]
                if other == folder:
                    pass
                elif other in RANKS:
                    if RANKS[other] == rank:
                        found.append((number, f"{folder} includes {target}: {folder} and {other} share rank {rank} "
                                              "and may not include each other"))
                    elif RANKS[other] > rank:
                        found.append((number, f"{folder} (rank {rank}) includes {target} (rank {RANKS[other]}): "
                                              "only lower ranks may be included"))
                elif (src / other).is_dir():
                    found.append((number, f"{folder} includes {target} from src/{other}, which has no rank in the "
                                          "layering table"))
            continue
        if id_pattern and folder not in MAIN_WINDOW_FOLDERS:
            for name in sorted(set(id_pattern.findall(line))):
                found.append((number, f"names {name}, a control of the main window: only src/app and src/win32 may"))
    return found


def check(root):
    """(files checked, [(path relative to root, line, message)])."""
    src = root / "src"
    ids = main_window_ids(root)
    id_pattern = re.compile(r"\b(" + "|".join(sorted(ids)) + r")\b") if ids else None
    files = sorted(p for p in src.rglob("*") if p.is_file() and p.suffix in (".h", ".cpp"))
    violations = []
    for path in files:
        parts = path.relative_to(src).parts
        rel = path.relative_to(root).as_posix()
        if len(parts) < 2:
            violations.append((rel, 1, "lies directly in src/: every file belongs to a ranked folder"))
            continue
        for line, message in check_file(path, parts[0], src, id_pattern):
            violations.append((rel, line, message))
    return len(files), violations


def main(argv=None):
    parser = argparse.ArgumentParser(description="Checks the include layering of src/.")
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[1],
                        help="the repository (default: the one this script is in)")
    args = parser.parse_args(argv)
    if not (args.root / "src").is_dir():
        print(f"layering: no src/ in {args.root}")
        return 2
    count, violations = check(args.root)
    for rel, line, message in violations:
        print(f"{rel}:{line}: {message}")
    print(f"layering: {count} files checked, {len(violations)} violations")
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
