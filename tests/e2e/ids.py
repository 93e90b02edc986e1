"""The program's resource ids, read from its headers: every `#define NAME NUMBER` of res/*_ids.h
becomes a name of this module (ids.IDC_PRODUCT_LIST, ids.IDD_LOGIN, ...), so that the tests and
the tour drive the same numbers that the program is built with.

Importing fails when a name is defined twice with different values, or when an ids header holds a
#define that is not a plain NAME NUMBER: both would leave the tests with a number the program
does not use."""

import re
from pathlib import Path

RES = Path(__file__).resolve().parents[2] / "res"

_DEFINE = re.compile(r"^\s*#\s*define\b")
_ID = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)\s+(0[xX][0-9A-Fa-f]+|[0-9]+)\s*(//.*)?$")


class IdError(Exception):
    """An ids header that the tests cannot take their numbers from."""


def parse(folder):
    """{name: value} of every *_ids.h in folder."""
    values, origin = {}, {}
    headers = sorted(Path(folder).glob("*_ids.h"))
    if not headers:
        raise IdError(f"no *_ids.h in {folder}")
    for header in headers:
        for number, line in enumerate(header.read_text(encoding="utf-8").splitlines(), 1):
            if not _DEFINE.match(line):
                continue
            where = f"{header.name}:{number}"
            m = _ID.match(line)
            if not m:
                raise IdError(f"{where}: not a '#define NAME NUMBER': {line.strip()}")
            name, text = m[1], m[2]
            value = int(text, 16) if text[:2].lower() == "0x" else int(text, 10)
            if name in values and values[name] != value:
                raise IdError(f"{where}: {name} is {value} here but {values[name]} in {origin[name]}")
            values.setdefault(name, value)
            origin.setdefault(name, where)
    return values


ALL = parse(RES)
globals().update(ALL)
