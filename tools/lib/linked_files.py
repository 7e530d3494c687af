"""The linked programs and libraries of a build folder, for the checks that read their ELF headers."""
import glob
import os

FOLDERS = ("bin", "lib", "tests", "bench", "lv2-fixtures")


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def linked_files(build):
    """Every ELF program and shared library under the build folder's output folders."""
    for folder in FOLDERS:
        for path in glob.glob(os.path.join(build, folder, "**"), recursive=True):
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            if (os.access(path, os.X_OK) or ".so" in os.path.basename(path)) and is_elf(path):
                yield path
