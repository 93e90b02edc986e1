"""Product files served by the download mirrors.

Each file id has a size (from the seed). Its content is deterministic: a block of
PATTERN_PERIOD bytes derived from the id with SHA-256, repeated to the file's length. The
period is a prime, so a transfer resumed at a wrong offset (off by a buffer size, a power of
two) shows up as different bytes. A new release of a file (a vendor's new build) has the pattern
of "ID:releaseN", its own ETag and Last-Modified, and possibly another size. Files are written into STATE/files/ the first time they
are asked for and kept; the 300 MB benchmark file is therefore written only once.
"""

import hashlib
import os
import threading
from email.utils import formatdate
from pathlib import Path

PATTERN_PERIOD = 65521
_WRITE_CHUNK = 1 << 20


def pattern_block(file_id: str) -> bytes:
    """The repeating block of a file; an id with a variant ("ID:changed") gives another."""
    seed = hashlib.sha256(file_id.encode("utf-8")).digest()
    out = bytearray()
    counter = 0
    while len(out) < PATTERN_PERIOD:
        out += hashlib.sha256(seed + counter.to_bytes(4, "big")).digest()
        counter += 1
    return bytes(out[:PATTERN_PERIOD])


def expected_bytes(file_id: str, offset: int, length: int) -> bytes:
    """The bytes at [offset, offset + length) of the file with this id."""
    block = pattern_block(file_id)
    start = offset % PATTERN_PERIOD
    reps = (start + length) // PATTERN_PERIOD + 1
    return (block * reps)[start:start + length]


# The day the seed's files were published; release N is N days later, and the file a mirror
# in "changed" mode serves an hour after its release.
SEED_PUBLISHED = 1704067200  # 2024-01-01 00:00:00 UTC


class ProductFiles:
    """The files by id, each at its current release: 0 is the seed's file; a new release
    (new_release) is other content, and may have another size."""

    def __init__(self, state_dir, sizes: dict):
        self.folder = Path(state_dir) / "files"
        self.seed_sizes = dict(sizes)
        self._locks = {file_id: threading.Lock() for file_id in self.seed_sizes}
        self._lock = threading.Lock()
        self.releases = {}  # file id -> (release number, size), for files past the seed's

    def size(self, file_id):
        return self.current(file_id)[1] if file_id in self.seed_sizes else None

    def current(self, file_id):
        """(variant, size) of the file as served now: variant "" for the seed's release, else
        "releaseN"."""
        with self._lock:
            number, size = self.releases.get(file_id, (0, self.seed_sizes.get(file_id)))
        return ("release%d" % number if number else ""), size

    def new_release(self, file_id, size=None):
        """The next release of a file: other content (and validators), of the given size or the
        current one. Returns (release number, size)."""
        if file_id not in self.seed_sizes:
            raise KeyError(file_id)
        with self._lock:
            number, current = self.releases.get(file_id, (0, self.seed_sizes[file_id]))
            release = (number + 1, current if size is None else size)
            self.releases[file_id] = release
            return release

    def reset_releases(self):
        with self._lock:
            self.releases.clear()

    def validators(self, file_id, variant, size):
        """(ETag, Last-Modified) of a variant of a file: both change with its content."""
        digest = hashlib.sha256(("%s:%s:%d" % (file_id, variant, size)).encode("utf-8")).hexdigest()
        number = int(variant.split("-")[0][len("release"):] or 0) if variant.startswith("release") else 0
        published = SEED_PUBLISHED + number * 86400 + (3600 if variant.endswith("changed") else 0)
        return '"%s"' % digest[:16], formatdate(published, usegmt=True)

    def path(self, file_id, variant="") -> Path:
        return self.folder / (file_id + ("." + variant if variant else "") + ".bin")

    def ensure(self, file_id, variant="", size=None) -> Path:
        """Path of the file, generated now if it is missing or of the wrong size. A variant
        ("changed", "releaseN") is a file with other content: the pattern of "ID:VARIANT";
        its size is the given one, by default the current release's."""
        if file_id not in self.seed_sizes:
            raise KeyError(file_id)
        if size is None:
            size = self.current(file_id)[1]
        path = self.path(file_id, variant)
        with self._locks[file_id]:
            if path.exists() and path.stat().st_size == size:
                return path
            self.folder.mkdir(parents=True, exist_ok=True)
            block = pattern_block(file_id + (":" + variant if variant else ""))
            # A run of whole periods a little longer than one write, so that every write
            # is a single slice starting at (offset mod period).
            run = block * (_WRITE_CHUNK // PATTERN_PERIOD + 2)
            tmp = path.with_suffix(".tmp")
            with open(tmp, "wb") as out:
                offset = 0
                while offset < size:
                    n = min(_WRITE_CHUNK, size - offset)
                    start = offset % PATTERN_PERIOD
                    out.write(run[start:start + n])
                    offset += n
            os.replace(tmp, path)
            return path

    def describe(self) -> dict:
        out = {}
        for file_id in sorted(self.seed_sizes):
            variant, size = self.current(file_id)
            path = self.path(file_id, variant)
            etag, last_modified = self.validators(file_id, variant, size)
            out[file_id] = {"size": size, "path": str(path), "release": variant or "seed",
                            "etag": etag, "lastModified": last_modified,
                            "generated": path.exists() and path.stat().st_size == size}
        return out
