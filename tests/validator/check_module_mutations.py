#!/usr/bin/env python3
"""Damaged copies of the built modules against the bench and the validator.

Makes a few hundred corrupted copies of three built modules with a fixed seed
(truncations, header fields, data directory fields, bitmap headers, random
bit flips), then:
  1. the validator's file check (pe.format, which holds the check the bench
     runs before loading) on every copy, in one process;
  2. for a fixed sample of the copies that pass it, `validate` with the file
     and record checks and `render`: neither may crash or hang, and every copy
     that validate passes must be drawn.
Prints the figures per kind and fails on any crash, hang or wrong verdict.

usage: check_module_mutations.py WORK GAUGES_DIR BENCH [LAUNCHER]
"""
import json
import os
import random
import shutil
import struct
import subprocess
import sys

MODULES = ["ZEL2_VSI", "ZEL2_Clock", "ZEL2_Landing_Gear"]
PER_KIND = 22  # copies of each module per kind: 3 modules x 5 kinds x 22 = 330
SAMPLE = 30    # copies that pass the file check and are then loaded
SEED = 20261218
CRASH_SIGNS = ("Unhandled exception", "starting debugger", "Unhandled page fault", "wine: Unhandled")


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def interesting_value(rng, old):
    return rng.choice([0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, rng.getrandbits(32),
                       (old + rng.randint(1, 64)) & 0xFFFFFFFF, (old - rng.randint(1, 64)) & 0xFFFFFFFF,
                       old << 4 & 0xFFFFFFFF])


def bitmap_headers(data):
    """Offsets of the BITMAPINFOHEADERs in the file: 40, plausible sides, one plane."""
    found = []
    at = data.find(b"\x28\x00\x00\x00")
    while at != -1 and at + 40 <= len(data):
        width, height, planes, depth = struct.unpack_from("<iiHH", data, at + 4)
        if 0 < width <= 4096 and 0 < abs(height) <= 4096 and planes == 1 and depth in (8, 16, 24):
            found.append(at)
        at = data.find(b"\x28\x00\x00\x00", at + 1)
    return found


def mutate(kind, data, rng):
    out = bytearray(data)
    pe = u32(data, 0x3C)
    optional = pe + 24
    if kind == "truncation":
        return bytes(out[: rng.randint(0x40, len(out) - 1)])
    if kind == "header field":
        # COFF header and optional header up to the data directories, as 32-bit fields
        at = rng.randrange(pe + 4, optional + 96, 2)
        struct.pack_into("<I", out, at, interesting_value(rng, u32(out, at)))
        return bytes(out)
    if kind == "directory field":
        at = optional + 96 + 4 * rng.randrange(32)
        struct.pack_into("<I", out, at, interesting_value(rng, u32(out, at)))
        return bytes(out)
    if kind == "bitmap header":
        header = rng.choice(bitmap_headers(data))
        field = rng.choice([4, 8, 12, 14, 16, 20, 32, 36, 40, 44])
        if field in (12, 14):
            struct.pack_into("<H", out, header + field, rng.choice([0, 1, 2, 4, 7, 32, 0xFFFF]))
        else:
            struct.pack_into("<I", out, header + field, interesting_value(rng, u32(out, header + field)))
        return bytes(out)
    for _ in range(rng.randint(1, 8)):
        at = rng.randrange(len(out))
        out[at] ^= 1 << rng.randrange(8)
    return bytes(out)


def run(command, timeout):
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace"), False
    except subprocess.TimeoutExpired as expired:
        return None, (expired.stdout or b"").decode("utf-8", "replace"), True


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    work, gauges, bench = sys.argv[1:4]
    launcher = [sys.argv[4]] if len(sys.argv) == 5 and sys.argv[4] else []
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        return check(work, gauges, launcher + [bench])
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(work, gauges, bench):
    rng = random.Random(SEED)
    kinds = ["truncation", "header field", "directory field", "bitmap header", "random flips"]
    copies = []  # (file, kind)
    for module in MODULES:
        data = open(os.path.join(gauges, module + ".gau"), "rb").read()
        for kind in kinds:
            for n in range(PER_KIND):
                # Each copy keeps the module's file name, which its export directory names.
                folder = os.path.join(work, f"{module}-{kind.replace(' ', '_')}-{n}")
                os.makedirs(folder)
                name = os.path.join(folder, module + ".gau")
                with open(name, "wb") as out:
                    out.write(mutate(kind, data, rng))
                copies.append((name, kind))
    figures = {kind: {"tried": 0, "refused": 0, "crashes": 0, "hangs": 0, "wrong verdicts": 0} for kind in kinds}
    for _, kind in copies:
        figures[kind]["tried"] += 1
    faults = []

    # 1. The file check on every copy, in one process (it loads nothing).
    code, output, hung = run(bench + ["validate", "--in-process", "--only", "pe.format", "--json", "--seed", "1"]
                             + [name for name, _ in copies], 600)
    if hung or code not in (0, 1):
        print(output[-4000:])
        print(f"the file check {'hung' if hung else 'ended with ' + str(code)} on the damaged copies")
        return 1
    report = json.loads(output[output.index("{"):])
    passed = []
    for module_report, (name, kind) in zip(report["modules"], copies):
        status = module_report["checks"][0]["status"]
        if status == "pass":
            passed.append((name, kind))
        else:
            figures[kind]["refused"] += 1

    # 2. A fixed sample of the copies the file check lets through: validated
    # (file and record checks, each in a worker) and drawn.
    sample = sorted(rng.sample(passed, min(SAMPLE, len(passed))))
    code, output, hung = run(bench + ["validate", "--only", "pe,records", "--json", "--seed", "1", "--timeout", "20"]
                             + [name for name, _ in sample], 900)
    if hung or code not in (0, 1):
        print(output[-4000:])
        print(f"validate {'hung' if hung else 'ended with ' + str(code)} on the sample")
        return 1
    report = json.loads(output[output.index("{"):])
    verdicts = {m["file"]: all(c["status"] != "fail" for c in m["checks"]) for m in report["modules"]}
    drawn = 0
    for name, kind in sample:
        out = os.path.join(os.path.dirname(name), "render")
        code, output, hung = run(bench + ["render", name, "--no-pictures", "--out", out], 60)
        base = os.path.basename(os.path.dirname(name))
        if hung:
            figures[kind]["hangs"] += 1
            faults.append(f"{base}: render hung")
        elif code not in (0, 1) or any(sign in output for sign in CRASH_SIGNS):
            figures[kind]["crashes"] += 1
            faults.append(f"{base}: render crashed ({code}): {output.strip()[:300]}")
        elif verdicts.get(name) and code != 0:
            figures[kind]["wrong verdicts"] += 1
            faults.append(f"{base}: validate passes it, render refuses it: {output.strip()[:300]}")
        drawn += code == 0

    print(f"{len(copies)} damaged copies of {', '.join(MODULES)} (seed {SEED}); "
          f"{len(passed)} pass the file check, {len(sample)} of them loaded, {drawn} drawn, "
          f"{sum(verdicts.values())} passed by validate's file and record checks")
    print(f"{'kind':16} {'tried':>6} {'refused':>8} {'crashes':>8} {'hangs':>6} {'wrong verdicts':>15}")
    for kind in kinds:
        f = figures[kind]
        print(f"{kind:16} {f['tried']:6} {f['refused']:8} {f['crashes']:8} {f['hangs']:6} {f['wrong verdicts']:15}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
