#!/usr/bin/env python3
"""Damaged copies of the built modules against the bench and the validator.

Makes corrupted copies of three built modules with a fixed seed
(truncations, header fields, data directory fields, bitmap headers, random
bit flips; the same copies for the same seed and count), then:
  1. the validator's file check (pe.format, the check every command runs
     before loading) on every copy, in one process;
  2. every copy that passes it validated with the checks that load it as the
     bench does (the file, the records, the entry point at load and unload,
     each in a worker);
  3. every copy drawn with `render` and read with `inspect`.
None may crash without a message or hang; the bench must refuse, as damaged,
exactly the copies the file check refuses; and every copy that validate
passes must be drawn and inspected. Prints the figures per kind and fails on
any crash, hang or disagreement.

usage: check_module_mutations.py WORK GAUGES_DIR BENCH [LAUNCHER] [--count N] [--jobs N] [--seed N]

A copy those checks pass and the bench does not draw is validated again
with every check, whose verdict counts. The default count (330) is what the
tests run; the sweep runs 2,100 or more.
"""
import argparse
import concurrent.futures
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import time

MODULES = ["ZEL2_VSI", "ZEL2_Clock", "ZEL2_Landing_Gear"]
KINDS = ["truncation", "header field", "directory field", "bitmap header", "random flips"]
SEED = 20261218
CRASH_SIGNS = ("Unhandled exception", "starting debugger", "Unhandled page fault", "wine: Unhandled",
               "Segmentation fault", "core dumped")
VALIDATE_CHECKS = "pe,records,lifecycle.entry_point"
COMMAND_SECONDS = 60
BATCH = 200  # module files to one validate command
retried = []  # commands that did not answer in time once and were run again


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def interesting_value(rng, old):
    return rng.choice([0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, rng.getrandbits(32),
                       (old + rng.randint(1, 64)) & 0xFFFFFFFF, (old - rng.randint(1, 64)) & 0xFFFFFFFF,
                       old << 4 & 0xFFFFFFFF, (old + 0x20000) & 0xFFFFFFFF])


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
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace"), False
    except subprocess.TimeoutExpired as expired:
        return (None, (expired.stdout or b"").decode("utf-8", "replace"),
                (expired.stderr or b"").decode("utf-8", "replace"), True)


def options():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("work")
    parser.add_argument("gauges")
    parser.add_argument("bench")
    parser.add_argument("launcher", nargs="?", default="")
    parser.add_argument("--count", type=int, default=330, help="damaged copies in all (default 330)")
    parser.add_argument("--jobs", type=int, default=4, help="commands at once (default 4)")
    parser.add_argument("--seed", type=int, default=SEED)
    return parser.parse_args()


def main():
    given = options()
    shutil.rmtree(given.work, ignore_errors=True)
    os.makedirs(given.work)
    try:
        return check(given, ([given.launcher] if given.launcher else []) + [given.bench])
    finally:
        shutil.rmtree(given.work, ignore_errors=True)


def make_copies(given):
    rng = random.Random(given.seed)
    originals = {module: open(os.path.join(given.gauges, module + ".gau"), "rb").read() for module in MODULES}
    copies = []  # (file, kind)
    for n in range(given.count):
        module = MODULES[n % len(MODULES)]
        kind = KINDS[(n // len(MODULES)) % len(KINDS)]
        # Each copy keeps the module's file name, which its export directory names.
        folder = os.path.join(given.work, f"{module}-{kind.replace(' ', '_')}-{n}")
        os.makedirs(folder)
        name = os.path.join(folder, module + ".gau")
        with open(name, "wb") as out:
            out.write(mutate(kind, originals[module], rng))
        copies.append((name, kind))
    return copies


def bench_verdict(bench, arguments):
    """What render or inspect said: (outcome, text); outcome is drawn, refused, damaged, faulted, crashed or hung."""
    code, out, err, hung = run(bench + arguments, COMMAND_SECONDS)
    if hung:
        # Once more, with more time: many programs starting under Wine at
        # once can keep one waiting; a module that hangs hangs again.
        retried.append(" ".join(arguments[:2]))
        code, out, err, hung = run(bench + arguments, 3 * COMMAND_SECONDS)
    if hung:
        return "hung", err.strip()[:300]
    lines = err.strip().splitlines()
    if any(sign in out + err for sign in CRASH_SIGNS) or code not in (0, 1):
        return "crashed", f"exit {code}: {err.strip()[:300]}"
    if code == 0:
        return "drawn", ""
    if len(lines) != 1 or not lines[0].startswith("gauge-bench: "):
        return "crashed", f"exit 1 without its one line: {err.strip()[:300]}"
    if "is a damaged module file, not loaded" in lines[0] or ": cannot be loaded: " in lines[0]:
        return "damaged", lines[0]
    if "faulted" in lines[0]:
        return "faulted", lines[0]
    return "refused", lines[0]


def check(given, bench):
    started = time.monotonic()
    copies = make_copies(given)
    figures = {kind: {"tried": 0, "refused": 0, "validated": 0, "drawn": 0, "crashes": 0, "hangs": 0,
                      "disagreements": 0} for kind in KINDS}
    for _, kind in copies:
        figures[kind]["tried"] += 1
    faults = []

    # 1. The file check on every copy, a few hundred to a process (it loads
    # nothing; a Windows command line holds at most 32,767 characters).
    passed = set()
    for start in range(0, len(copies), BATCH):
        batch = copies[start:start + BATCH]
        code, output, err, hung = run(bench + ["validate", "--in-process", "--only", "pe.format", "--json", "--seed",
                                               "1"] + [name for name, _ in batch], 1800)
        if hung or code not in (0, 1) or "{" not in output:
            print((output + err)[-4000:])
            print(f"the file check {'hung' if hung else 'ended with ' + str(code)} on copies {start} to "
                  f"{start + len(batch)}")
            return 1
        report = json.loads(output[output.index("{"):])
        for module_report, (name, kind) in zip(report["modules"], batch):
            if module_report["checks"][0]["status"] == "pass":
                passed.add(name)
            else:
                figures[kind]["refused"] += 1

    # 2. Every copy the file check lets through, validated as the bench loads it.
    chosen = sorted(passed)
    verdicts = {}
    for start in range(0, len(chosen), BATCH):
        batch = chosen[start:start + BATCH]
        code, output, err, hung = run(bench + ["validate", "--only", VALIDATE_CHECKS, "--json", "--seed", "1",
                                               "--timeout", "20", "--jobs", str(given.jobs)] + batch, 3600)
        if hung or code not in (0, 1) or "{" not in output:
            print((output + err)[-4000:])
            print(f"validate {'hung' if hung else 'ended with ' + str(code)} on copies {start} to {start + len(batch)}")
            return 1
        for module in json.loads(output[output.index("{"):])["modules"]:
            verdicts[module["file"]] = all(c["status"] != "fail" for c in module["checks"])

    # 3. Every copy drawn and inspected.
    def try_copy(entry):
        name, kind = entry
        out = os.path.join(os.path.dirname(name), "render")
        return (name, kind, bench_verdict(bench, ["render", name, "--no-pictures", "--out", out]),
                bench_verdict(bench, ["inspect", name]))

    with concurrent.futures.ThreadPoolExecutor(max_workers=given.jobs) as pool:
        results = list(pool.map(try_copy, copies))

    # A copy these checks pass but the bench does not draw is validated with
    # every check: only what validate passes whole must be drawn.
    suspects = sorted(name for name, _, (render, _), (inspect, _) in results
                      if verdicts.get(name) and (render != "drawn" or inspect != "drawn"))
    for start in range(0, len(suspects), BATCH):
        batch = suspects[start:start + BATCH]
        code, output, err, hung = run(bench + ["validate", "--json", "--seed", "1", "--timeout", "20", "--jobs",
                                               str(given.jobs)] + batch, 3600)
        if hung or code not in (0, 1) or "{" not in output:
            print((output + err)[-4000:])
            print(f"validate {'hung' if hung else 'ended with ' + str(code)} on the copies the bench did not draw")
            return 1
        for module in json.loads(output[output.index("{"):])["modules"]:
            verdicts[module["file"]] = all(c["status"] != "fail" for c in module["checks"])
    for name, kind, (render, render_text), (inspect, inspect_text) in results:
        base = os.path.basename(os.path.dirname(name))
        f = figures[kind]
        valid = verdicts.get(name, False)
        f["validated"] += valid
        f["drawn"] += render == "drawn"
        for command, outcome, text in (("render", render, render_text), ("inspect", inspect, inspect_text)):
            if outcome == "hung":
                f["hangs"] += 1
                faults.append(f"{base}: {command} hung")
            elif outcome == "crashed":
                f["crashes"] += 1
                faults.append(f"{base}: {command} crashed without its message ({text})")
            elif valid and outcome != "drawn":
                f["disagreements"] += 1
                faults.append(f"{base}: validate passes it, {command} {outcome}: {text}")
            elif name not in passed and outcome != "damaged":
                f["disagreements"] += 1
                faults.append(f"{base}: the file check refuses it, {command} {outcome} {text}".rstrip())
            elif name in passed and outcome == "damaged":
                f["disagreements"] += 1
                faults.append(f"{base}: the file check passes it, {command} calls it damaged: {text}")

    print(f"{len(copies)} damaged copies of {', '.join(MODULES)} (seed {given.seed}); {len(passed)} pass the file "
          f"check and are validated ({VALIDATE_CHECKS}; with every check where the bench did not draw one, "
          f"{len(suspects)}); every copy rendered and inspected ({len(retried)} run again after "
          f"{COMMAND_SECONDS} s without an answer); {time.monotonic() - started:.0f} s")
    print(f"{'kind':16} {'tried':>6} {'refused':>8} {'validated':>10} {'drawn':>6} {'crashes':>8} {'hangs':>6} "
          f"{'disagreements':>14}")
    total = {key: 0 for key in figures[KINDS[0]]}
    for kind in KINDS:
        f = figures[kind]
        for key in total:
            total[key] += f[key]
        print(f"{kind:16} {f['tried']:6} {f['refused']:8} {f['validated']:10} {f['drawn']:6} {f['crashes']:8} "
              f"{f['hangs']:6} {f['disagreements']:14}")
    print(f"{'all':16} {total['tried']:6} {total['refused']:8} {total['validated']:10} {total['drawn']:6} "
          f"{total['crashes']:8} {total['hangs']:6} {total['disagreements']:14}")
    for command in retried[:20]:
        print(f"gave no answer within {COMMAND_SECONDS} s once, answered when run again: {command}")
    for fault in faults[:200]:
        print(fault)
    if len(faults) > 200:
        print(f"... and {len(faults) - 200} more")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
