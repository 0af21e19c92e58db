"""The tree's structure as its README describes it: the top folders (the
floors) include one another without a circle, the bench's rooms use only
the rooms below them (bench/CMakeLists.txt lists them from the bottom
up), nothing in the bench includes a file of the validator (the program's main,
in gauge_bench/ above both, hands `validate` to it), and no two
files include each other (a.cpp including b.h while b.cpp includes a.h is a
circle as much as two headers are).

usage: check_structure.py SOURCE_DIR
"""
import os
import re
import sys

ROOT = sys.argv[1]
PRODUCT = ["contract", "bitmap_reader", "gauge_frame", "host", "renderer", "catalogue", "module_file", "validator", "bench", "gauge_bench",
           "sound_standin", "artwork/src", "instruments", "benchmarks"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources():
    for top in PRODUCT:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(folder, name)


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as text:
        return [os.path.basename(name) for name in INCLUDE.findall(text.read())]


def bench_rooms():
    with open(os.path.join(ROOT, "bench", "CMakeLists.txt"), encoding="utf-8") as text:
        return re.findall(r"^add_subdirectory\((\w+)\)", text.read(), re.M)


def circles(uses):
    """Each circle of the graph once, as a list of names ending where it began."""
    found, seen = [], set()

    def walk(node, path):
        for other in sorted(uses.get(node, {})):
            if other in path:
                circle = path[path.index(other):] + [other]
                key = frozenset(circle)
                if key not in seen:
                    seen.add(key)
                    found.append(circle)
            elif len(path) < 12:
                walk(other, path + [other])

    for start in sorted(uses):
        walk(start, [start])
    return found


def main():
    files = list(sources())
    # Which header is where: by file name, as the includes name them.
    home = {}
    for path in files:
        if path.endswith(".h"):
            home.setdefault(os.path.basename(path), path)
    problems = []

    rooms = bench_rooms()
    rank = {room: index for index, room in enumerate(rooms)}
    for path in files:
        relative = os.path.relpath(path, ROOT)
        parts = relative.split(os.sep)
        if parts[0] != "bench":
            continue
        room = parts[1]
        for header in includes(path):
            target = home.get(header)
            if target is None:
                continue
            target_parts = os.path.relpath(target, ROOT).split(os.sep)
            if target_parts[0] == "validator":
                problems.append("%s includes %s of the validator" % (relative, header))
            if target_parts[0] == "bench" and target_parts[1] != room:
                other = target_parts[1]
                if room not in rank or other not in rank:
                    problems.append("%s includes %s of bench/%s, a folder that is not a room of "
                                    "bench/CMakeLists.txt" % (relative, header, other))
                elif rank[other] > rank[room]:
                    problems.append("%s (room %s) includes %s of the room above it, %s" %
                                    (relative, room, header, other))

    # The floors: which top folder includes a header of which, and no circle.
    floor_uses = {}
    for path in files:
        floor = os.path.relpath(path, ROOT).split(os.sep)[0]
        for header in includes(path):
            target = home.get(header)
            if target is not None:
                other = os.path.relpath(target, ROOT).split(os.sep)[0]
                if other != floor:
                    floor_uses.setdefault(floor, {}).setdefault(other, "%s includes %s" % (
                        os.path.relpath(path, ROOT), header))
    for circle in circles(floor_uses):
        problems.append("the floors %s include one another in a circle: %s" % (
            " -> ".join(circle), "; ".join(floor_uses[a][b] for a, b in zip(circle, circle[1:]))))

    # Two files that include each other, by their stems.
    uses = {}
    for path in files:
        stem = os.path.splitext(path)[0]
        for header in includes(path):
            target = home.get(header)
            if target is not None and os.path.splitext(target)[0] != stem:
                uses.setdefault(stem, set()).add(os.path.splitext(target)[0])
    for stem, others in uses.items():
        for other in others:
            if stem < other and stem in uses.get(other, set()):
                problems.append("%s and %s include each other" %
                                (os.path.relpath(stem, ROOT), os.path.relpath(other, ROOT)))

    for problem in sorted(problems):
        print(problem)
    if problems:
        return 1
    print("%d files: the floors include one another without a circle; bench rooms %s use only the rooms below them; "
          "no two files include each other" %
          (len(files), " < ".join(rooms)))
    return 0


sys.exit(main())
