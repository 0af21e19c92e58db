#!/usr/bin/env python3
"""pack_zip.py ARCHIVE FOLDER

Packs every file under FOLDER into ARCHIVE, each under FOLDER's own name
(so that unpacking makes one folder), so that the bytes depend on nothing
but the files' names and contents and on SOURCE_DATE_EPOCH: names in byte
order, every entry stamped with that one time, Unix permissions 0644 (the
files are for Windows, where the bit means nothing, and the build machine's
umask must not show), no directory entries, no extra fields, deflate at
level 9. The archive is written beside its place and renamed, so a failed
run leaves no half-written file under the final name.
"""
import os
import sys
import time
import zipfile

# The zip format's clock starts in 1980 and counts two-second steps.
ZIP_EPOCH = 315532800


def entry_time():
    text = os.environ.get("SOURCE_DATE_EPOCH", "")
    if not text.isdigit():
        raise SystemExit("pack_zip: SOURCE_DATE_EPOCH must be set to a time in seconds, got '%s'" % text)
    stamp = max(int(text), ZIP_EPOCH)
    return time.gmtime(stamp)[:6]


def files_under(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in files:
            path = os.path.join(root, name)
            if os.path.islink(path) or not os.path.isfile(path):
                raise SystemExit("pack_zip: %s is not a plain file" % path)
            found.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    return sorted(found, key=lambda name: name.encode("utf-8"))


def pack(archive, folder):
    stamp = entry_time()
    top = os.path.basename(os.path.normpath(folder))
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w") as zip_file:
        for name in files_under(folder):
            path = os.path.join(folder, name)
            info = zipfile.ZipInfo(top + "/" + name, date_time=stamp)
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                zip_file.writestr(info, data.read(), compresslevel=9)
    os.replace(partial, archive)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.strip().splitlines()[0])
    pack(sys.argv[1], sys.argv[2])
