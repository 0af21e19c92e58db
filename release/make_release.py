#!/usr/bin/env python3
"""make_release.py MANIFEST OUT_DIR VERSION BUILT_FROM

Packs a release from a built win32 tree (MANIFEST is its
release/manifest.json) into OUT_DIR:

  zel-gauges-VERSION.zip          the modules, panel.cfg.sample, INSTALL.txt,
                                  CHANGES.txt, SHA256SUMS, panel.png
  gauge-bench-VERSION-win32.zip   the bench program, its sound stand-in, the
                                  default panel and scenario, README.txt
  SHA256SUMS                      of the two zips

panel.png is drawn by the staged bench from the staged modules, so it shows
what the bundle holds. BUILT_FROM is the line that ends INSTALL.txt (the
commit). SOURCE_DATE_EPOCH must be set: it stamps every entry of the zips.
The files are staged under build/release/ of the source tree.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys

import bundle_texts
import pack_zip

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RELEASE = os.path.join(SOURCE, "release")
STAGE = os.path.join(SOURCE, "build", "release")


class ReleaseError(Exception):
    pass


def source(*parts):
    return os.path.join(SOURCE, *parts)


def read_manifest(path):
    manifest = bundle_texts.read_json(path)
    if not manifest.get("windows"):
        raise ReleaseError("%s: a release is made from the win32 tree" % path)
    for module in manifest["modules"]:
        if not os.path.isfile(module["file"]):
            raise ReleaseError("%s is missing: build the win32 tree first" % module["file"])
    for key in ("bench", "sound_library", "launcher"):
        if not os.path.isfile(manifest[key]):
            raise ReleaseError("%s is missing: build the win32 tree first" % manifest[key])
    return manifest


def copy_stripped(strip, source_file, target):
    # The link leaves a PE time stamp of 0; strip writes SOURCE_DATE_EPOCH
    # into the header it rewrites, so it is given 0 as well.
    environment = dict(os.environ, SOURCE_DATE_EPOCH="0")
    subprocess.run([strip, "--strip-all", "-o", target, source_file], check=True, env=environment)


def write_checksums(folder, names, output):
    lines = []
    for name in sorted(names):
        with open(os.path.join(folder, name), "rb") as file:
            lines.append("%s  %s\n" % (hashlib.sha256(file.read()).hexdigest(), name))
    partial = output + ".part"
    with open(partial, "w", encoding="ascii", newline="\n") as file:
        file.writelines(lines)
    os.replace(partial, output)


def render_panel(manifest, bench_folder, bundle_folder, picture):
    work = os.path.join(STAGE, "render")
    os.makedirs(work)
    shutil.copyfile(os.path.join(bundle_folder, "panel.cfg.sample"), os.path.join(work, "panel.cfg"))
    # The collective's grip shows only while another party writes 1 to its
    # named variable; the picture shows every gauge.
    command = [manifest["launcher"], os.path.join(bench_folder, "gauge-bench.exe"), "render", "panel.cfg",
               "--gauges", bundle_folder, "--named", "collextive=1", "--out", "pictures"]
    done = subprocess.run(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise ReleaseError("drawing the sample panel failed:\n" + done.stdout)
    shutil.copyfile(os.path.join(work, "pictures", "Window00.png"), picture)


def stage_bench(manifest, version, strip):
    folder = os.path.join(STAGE, "gauge-bench-%s-win32" % version)
    os.makedirs(folder)
    copy_stripped(strip, manifest["bench"], os.path.join(folder, "gauge-bench.exe"))
    copy_stripped(strip, manifest["sound_library"], os.path.join(folder, "GaugeSound.dll"))
    shutil.copyfile(source("bench", "defaults", "panel.cfg"), os.path.join(folder, "panel.cfg"))
    shutil.copyfile(source("bench", "defaults", "scenario.json"), os.path.join(folder, "scenario.json"))
    bundle_texts.filled_text(os.path.join(RELEASE, "bench-README.txt"), version, os.path.join(folder, "README.txt"))
    return folder


def stage_bundle(manifest, manifest_path, version, built_from, bench_folder):
    folder = os.path.join(STAGE, "zel-gauges-%s" % version)
    os.makedirs(folder)
    for module in manifest["modules"]:
        shutil.copyfile(module["file"], os.path.join(folder, module["name"] + ".gau"))
    default_panel = source("bench", "defaults", "panel.cfg")
    bundle_texts.panel_sample(default_panel, manifest_path, version, os.path.join(folder, "panel.cfg.sample"))
    bundle_texts.install_text(source("catalogue", "host_catalogue.json"), manifest_path, default_panel, version,
                              built_from, os.path.join(folder, "INSTALL.txt"))
    bundle_texts.filled_text(os.path.join(RELEASE, "CHANGES.txt"), version, os.path.join(folder, "CHANGES.txt"))
    render_panel(manifest, bench_folder, folder, os.path.join(folder, "panel.png"))
    write_checksums(folder, os.listdir(folder), os.path.join(folder, "SHA256SUMS"))
    return folder


def make_release(manifest_path, out_dir, version, built_from):
    manifest = read_manifest(manifest_path)
    strip = shutil.which("i686-w64-mingw32-strip")
    if strip is None:
        raise ReleaseError("i686-w64-mingw32-strip is missing (scripts/install-dependencies.sh)")
    if os.path.exists(STAGE):
        shutil.rmtree(STAGE)
    os.makedirs(STAGE)
    bench_folder = stage_bench(manifest, version, strip)
    bundle_folder = stage_bundle(manifest, manifest_path, version, built_from, bench_folder)
    os.makedirs(out_dir, exist_ok=True)
    archives = []
    for folder in (bundle_folder, bench_folder):
        name = os.path.basename(folder) + ".zip"
        pack_zip.pack(os.path.join(out_dir, name), folder)
        archives.append(name)
    write_checksums(out_dir, archives, os.path.join(out_dir, "SHA256SUMS"))
    for name in archives + ["SHA256SUMS"]:
        print(os.path.join(out_dir, name))


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    try:
        make_release(*argv[1:])
    except (ReleaseError, bundle_texts.BundleError, OSError, KeyError, subprocess.CalledProcessError) as error:
        sys.stderr.write("release: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
