#!/usr/bin/env python3
"""Fails when an #include crosses the layers: each folder of src/ may include only the folders
listed for it below, so the folder map stays the program's dependency graph. Fails too when a
C++ file of src/, tools/ or tests/ is named in no CMake list, as a file added but never built
(or a test never run) would be.

    scripts/check-layers.py [repository root]
"""
import pathlib
import re
import sys

# What each layer may include, besides itself.
ALLOWED = {
    "runtime": set(),
    "console": {"runtime"},
    # The two machines under the console driver.
    "terminal": {"runtime", "console"},
    "browser": {"runtime", "console"},
    "transit": {"runtime"},
    "config": {"runtime", "console", "transit"},
    "screens": {"runtime", "console", "config"},
    "questions": {"runtime", "transit"},
    "quiz": {"runtime", "console", "transit", "config", "screens", "questions"},
    # The packer reads and writes the trailer's layout; it never draws.
    "tools": {"runtime", "transit"},
}
LAYERS = set(ALLOWED) - {"tools"}
# The programs' entry points, which put the layers together: the terminal's and the page's.
ENTRY_POINTS = {"src/main.cpp", "src/browser/browser_main.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path, root):
    """The layer a source file belongs to, or None for a program's entry point."""
    rel = path.relative_to(root)
    if rel.parts[0] == "tools":
        return "tools"
    if rel.as_posix() in ENTRY_POINTS:
        return None  # they put a program together
    if rel.parts[0] == "src" and len(rel.parts) > 2:
        return rel.parts[1]
    return None


def crossings(root):
    found = []
    files = [p for d in ("src", "tools") for p in (root / d).rglob("*")
             if p.suffix in (".h", ".cpp", ".in")]
    for path in sorted(files):
        layer = layer_of(path, root)
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            target = match.group(1).split("/")[0]
            if target not in LAYERS:
                continue
            if layer is None:
                continue
            if layer not in ALLOWED:
                found.append(f"{path.relative_to(root)}:{number}: folder {layer} is no layer")
            elif target != layer and target not in ALLOWED[layer]:
                found.append(f"{path.relative_to(root)}:{number}: {layer}/ may not include "
                             f"{match.group(1)}")
    return found


def unlisted(root):
    """The C++ files no CMake list names: a folder's CMakeLists.txt (or one above it) by the path
    from its own folder, cmake/*.cmake and web/*.cmake (included from the top) by the path from
    the root."""
    def skip(path):
        return "node_modules" in path.parts or any(p.startswith("build") for p in path.parts)
    lists = [(p.parent, p.read_text(errors="replace")) for p in root.rglob("CMakeLists.txt")
             if not skip(p.relative_to(root))]
    lists += [(root, p.read_text(errors="replace"))
              for d in ("cmake", "web") for p in (root / d).glob("*.cmake")]
    found = []
    files = [p for d in ("src", "tools", "tests") for p in (root / d).rglob("*.cpp")
             if not skip(p.relative_to(root))]
    for path in sorted(files):
        named = False
        for base, text in lists:
            if base not in path.parents:
                continue
            rel = re.escape(path.relative_to(base).as_posix())
            if re.search(r'(^|[\s"(]|\}/)' + rel + r'($|[\s")])', text, re.MULTILINE):
                named = True
                break
        if not named:
            found.append(f"{path.relative_to(root)}: in no CMake list (list it in its folder's "
                         "CMakeLists.txt)")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent)
    found = crossings(root)
    missing = unlisted(root)
    for line in found + missing:
        print(line)
    if found:
        print(f"{len(found)} include(s) cross the layers")
    if missing:
        print(f"{len(missing)} C++ file(s) in no CMake list")
    if found or missing:
        return 1
    print("layers: no include crosses them; every C++ file is in a CMake list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
