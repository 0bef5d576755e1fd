#!/usr/bin/env python3
"""Checks that every #include under src/ points down the layers.

Usage: check_layers.py [SRC]   (default: the src folder beside this script)
Prints one line per include that breaks a rule and exits 1, or a summary and
exits 0. tests/ is not checked: tests may include anything.
"""
import fnmatch
import os
import re
import sys

# Each layer (a folder of src/) and the layers it may include from. "res" is
# the resource folder beside src/, whose header only the front-end includes.
# "pe" is portable parsing below the platform seam: it includes only itself.
ALLOWED = {
    "app": {"app", "install", "package", "records", "core", "platform", "res"},
    "install": {"install", "package", "records", "core", "platform"},
    "package": {"package", "core", "platform"},
    "records": {"records", "core", "platform"},
    "core": {"core", "platform"},
    "platform": {"platform", "pe"},
    "pe": {"pe"},
}

# The two implementations behind the platform seam: each is included only
# from inside itself, never from the other, the portable headers or above.
IMPLEMENTATIONS = ("platform/win32", "platform/posix")

# Only these folders may include Windows SDK headers.
WINDOWS_FOLDERS = ("platform/win32/", "app/win32/")
WINDOWS_HEADERS = {  # and every other name that WINDOWS_PATTERNS matches
    "windows.h", "winbase.h", "winuser.h", "winreg.h", "winver.h", "commdlg.h",
    "shlobj.h", "shlwapi.h", "shellapi.h", "shobjidl.h", "shtypes.h", "shlguid.h",
    "objbase.h", "objidl.h", "ole2.h", "oleauto.h", "unknwn.h", "combaseapi.h",
    "knownfolders.h", "psapi.h", "tlhelp32.h", "dbghelp.h", "versionhelpers.h",
    "ws2tcpip.h", "mmsystem.h", "richedit.h", "uxtheme.h", "dwmapi.h", "userenv.h",
    "lmcons.h", "tchar.h", "rpc.h",
}
# Patterns no POSIX or C++ header matches ("sh*.h" would take in <shadow.h>).
WINDOWS_PATTERNS = ("win*.h", "comm*.h")

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".inl", ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_windows_header(name):
    name = name.lower()
    return name in WINDOWS_HEADERS or any(fnmatch.fnmatchcase(name, p) for p in WINDOWS_PATTERNS)


def area_of(rel):
    """The layer of a path relative to src, with platform's two implementations apart."""
    parts = rel.split("/")
    if parts[0] == "platform" and len(parts) > 2 and "/".join(parts[:2]) in IMPLEMENTATIONS:
        return "/".join(parts[:2])
    return parts[0]


def locate(src, res, folder, name):
    """Where a quoted include lands: ("res" or a layer or None outside both,
    whether the file exists). It is looked up as the compiler does (the
    including file's folder, src/, res/); a missing file counts by its spelling."""
    found = [p for p in (os.path.normpath(os.path.join(b, name)) for b in (folder, src, res))
             if os.path.isfile(p)]
    path = found[0] if found else os.path.join(src if "/" in name else folder, name)
    if os.path.commonpath([path, res]) == res:
        return "res", bool(found)
    rel = os.path.relpath(path, src).replace(os.sep, "/")
    return (None if rel.startswith("../") else area_of(rel)), bool(found)


def broken_rule(src, res, rel, bracket, name):
    """The rule that including `name` from the file `rel` (relative to src) breaks, or None."""
    folder = os.path.join(src, os.path.dirname(rel))
    there, found = locate(src, res, folder, name) if bracket == '"' else (None, False)
    if not found and is_windows_header(name) and not rel.startswith(WINDOWS_FOLDERS):
        return "only platform/win32/ and app/win32/ may include Windows SDK headers"
    if bracket == "<":
        return None
    layer = rel.split("/")[0]
    if there is None:
        return "includes a file outside src/ and res/"
    if there in IMPLEMENTATIONS and there != area_of(rel):
        return f"only {there}/ may include from {there}/"
    if there.split("/")[0] not in ALLOWED[layer]:
        allowed = ", ".join(sorted(ALLOWED[layer]))
        return f"{layer} may not include from {there.split('/')[0]} (allowed: {allowed})"
    return None


def violations(src, rel):
    """Yields (line number, include, broken rule) for one file of the tree."""
    if rel.split("/")[0] not in ALLOWED:
        yield 0, "", "its folder is not a layer in the table of check_layers.py"
        return
    res = os.path.join(os.path.dirname(src), "res")
    with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            rule = match and broken_rule(src, res, rel, match[1], match[2])
            if rule:
                closing = ">" if match[1] == "<" else '"'
                yield number, f"#include {match[1]}{match[2]}{closing}", rule


def source_files(src):
    """The tree's C and C++ files relative to src, in a stable order."""
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for file in sorted(f for f in files if f.endswith(SOURCE_SUFFIXES)):
            yield os.path.relpath(os.path.join(folder, file), src).replace(os.sep, "/")


def main(argv):
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    src = os.path.abspath(argv[1] if len(argv) > 1 else default)
    if not os.path.isdir(src):
        print(f"check_layers: {src} is not a folder", file=sys.stderr)
        return 2
    files, broken = 0, 0
    for rel in source_files(src):
        files += 1
        for number, include, rule in violations(src, rel):
            broken += 1
            print(f"{rel}:{number}: {include}: {rule}" if include else f"{rel}: {rule}")
    if broken:
        print(f"{broken} includes break the layering ({files} files checked)", file=sys.stderr)
        return 1
    print(f"layering ok: {files} files in {os.path.normpath(src)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
