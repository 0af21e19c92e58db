"""No committed reference or data file holds a path of the machine it was
made on (a folder of a user, a checkout, a temporary folder, a drive).

usage: check_no_machine_paths.py SOURCE_DIR
"""
import os
import re
import sys

ROOT = sys.argv[1]
# What the tree keeps as data: the stored references, the defaults the bench
# ships, the catalogue, the modules' kept records.
FOLDERS = ["tests", "bench/defaults", "catalogue", "instruments", "release"]
DATA = (".json", ".records", ".cfg", ".csv", ".jsonl", ".txt", ".xml")
MACHINE_PATH = re.compile(r'(?<![\w.])/(home|root|work|tmp|usr|opt|var|mnt|srv|Users)/[^\s"\']*|'
                          r'(?<![\w])[A-Za-z]:\\\\?[^\s"\']+')


def main():
    problems = []
    for top in FOLDERS:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if not name.endswith(DATA):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = MACHINE_PATH.search(line)
                        if match:
                            problems.append("%s:%d: holds the machine path %s" %
                                            (os.path.relpath(path, ROOT), number, match.group(0)))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


sys.exit(main())
