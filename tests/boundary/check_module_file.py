#!/usr/bin/env python3
"""Checks a built .gau file from the file alone: exactly the two data exports
(read with objdump -p), only KERNEL32.dll and msvcrt.dll imported, and its
bitmaps and version resource in language 1033.

usage: check_module_file.py OBJDUMP FILE.gau FILE_VERSION ID:WxH:DEPTH...
"""
import re
import struct
import subprocess
import sys

failures = []


def fail(message):
    failures.append(message)


def check_exports_and_imports(objdump, path):
    text = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    if "file format pei-i386" not in text and "pei-i386" not in text:
        fail("not a PE32 i386 file")
    table = re.search(r"\[Ordinal/Name Pointer\] Table\n(.*?)\n\n", text, re.S)
    names = sorted(re.findall(r"\]\s+(\S+)", table.group(1))) if table else []
    if names != ["ImportTable", "Linkage"]:
        fail(f"exports {names}, expected exactly Linkage and ImportTable")
    dlls = sorted(set(re.findall(r"DLL Name: (\S+)", text)))
    if dlls != ["KERNEL32.dll", "msvcrt.dll"]:
        fail(f"imports {dlls}, expected KERNEL32.dll and msvcrt.dll only")


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, optional + 96 + 2 * 8)
    table = optional + optional_size
    found = []
    for i in range(count):
        _, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        found.append((vaddr, max(vsize, rsize), raw))
    return rsrc_rva, found


def to_offset(rva, found):
    for vaddr, size, raw in found:
        if vaddr <= rva < vaddr + size:
            return raw + rva - vaddr
    raise ValueError(f"rva {rva:#x} in no section")


def resources(path):
    data = open(path, "rb").read()
    rsrc_rva, found = sections(data)
    if rsrc_rva == 0:
        return data, []
    base = to_offset(rsrc_rva, found)

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield name, target

    out = []
    for type_id, type_dir in entries(0):
        for res_id, res_dir in entries(type_dir & 0x7FFFFFFF):
            for lang, leaf in entries(res_dir & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from("<II", data, base + leaf)
                out.append((type_id, res_id, lang, to_offset(data_rva, found), size))
    return data, out


def check_resources(path, file_version, bitmaps):
    data, found = resources(path)
    expected = {}
    for entry in bitmaps:
        ident, size, depth = entry.split(":")
        width, height = size.split("x")
        expected[int(ident, 16)] = (int(width), int(height), int(depth))
    seen = {}
    versions = 0
    for type_id, res_id, lang, offset, size in found:
        if lang != 1033:
            fail(f"resource type {type_id} id {res_id:#x} in language {lang}, expected 1033")
        if type_id == 2:
            _, width, height, _, depth = struct.unpack_from("<IiiHH", data, offset)
            seen[res_id] = (width, abs(height), depth)
        elif type_id == 16:
            versions += 1
            blob = data[offset:offset + size].decode("utf-16-le", "replace")
            match = re.search(r"FileVersion\x00+([0-9.]+)", blob)
            if not match or match.group(1) != file_version:
                fail(f"version resource gives FileVersion {match.group(1) if match else None}, expected {file_version}")
            if "FS2004" not in blob:
                fail("version resource does not name the file as an FS2004 gauge")
            product = re.search(r"ProductVersion\x00+([0-9.]+)", blob)
            if not product or product.group(1) != "1.0":
                fail("version resource gives no ProductVersion 1.0")
            if struct.unpack_from("<I", data, offset + 40 + 8)[0] != 0x00010000:
                fail("binary file version is not 1.0.0.0")
        else:
            fail(f"unexpected resource type {type_id}")
    if versions != 1:
        fail(f"{versions} version resources, expected one")
    for ident, shape in expected.items():
        if ident not in seen:
            fail(f"bitmap {ident:#x} missing")
        elif seen[ident] != shape:
            fail(f"bitmap {ident:#x} is {seen[ident]}, expected {shape} (width, height, depth)")
    for ident in seen:
        if ident not in expected:
            fail(f"bitmap {ident:#x} belongs to no element")


def main():
    objdump, path, file_version, *bitmaps = sys.argv[1:]
    check_exports_and_imports(objdump, path)
    check_resources(path, file_version, bitmaps)
    for message in failures:
        print(f"{path}: {message}")
    if not failures:
        print(f"{path}: boundary ok ({len(bitmaps)} bitmaps)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
