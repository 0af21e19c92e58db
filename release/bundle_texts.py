#!/usr/bin/env python3
"""bundle_texts.py: the generated texts of a release.

  bundle_texts.py panel-sample DEFAULT_PANEL MANIFEST VERSION OUTPUT
      panel.cfg.sample: the default panel's window with every gauge line
      commented with the instrument it places.
  bundle_texts.py install CATALOGUE MANIFEST DEFAULT_PANEL VERSION BUILT_FROM OUTPUT
      INSTALL.txt: where the files go, how to add them to a panel.cfg, how to
      check them, and what each gauge reads and sends, from the catalogue of
      host variables and key events so that the guide follows the modules.
  bundle_texts.py text TEMPLATE VERSION OUTPUT
      a text file of the release with @VERSION@ filled in.

MANIFEST is the build tree's release/manifest.json: each module with the
instrument it shows and its versions. The default panel must place every
module once; the guide lists the modules in its order.

Every text is written with Windows line ends: the bundle is read on Windows.
"""
import json
import re
import sys
import textwrap

WIDTH = 78


class BundleError(Exception):
    pass


def read_json(path):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError) as error:
        raise BundleError("%s: %s" % (path, error))


def write_text(path, lines):
    text = "\r\n".join(line.rstrip() for line in lines).rstrip() + "\r\n"
    with open(path, "w", encoding="utf-8", newline="") as file:
        file.write(text)


def wrapped(text, indent="", first=None):
    first = indent if first is None else first
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=indent,
                         break_long_words=False, break_on_hyphens=False) or [first.rstrip()]


GAUGE_LINE = re.compile(r"^(gauge\d\d)=([A-Za-z0-9_]+)!([A-Za-z0-9_]+)\s*,(.*)$")

COUNT_WORDS = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
               "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"]


def count_text(count):
    return COUNT_WORDS[count] if count < len(COUNT_WORDS) else str(count)


def release_modules(manifest_path, default_panel):
    """The manifest's modules in the order the default panel places them."""
    modules = {module["name"]: module for module in read_json(manifest_path).get("modules", [])}
    with open(default_panel, encoding="utf-8") as file:
        placed = [match.group(2) for match in map(GAUGE_LINE.match, map(str.strip, file)) if match]
    for name, module in modules.items():
        if not module.get("instrument"):
            raise BundleError("%s: %s names no instrument (add_gauge_module ... INSTRUMENT)" % (manifest_path, name))
        if placed.count(name) != 1:
            raise BundleError("%s places %s %d times; the release's sample panel needs every module once"
                              % (default_panel, name, placed.count(name)))
    strangers = [name for name in placed if name not in modules]
    if strangers or not modules:
        raise BundleError("%s places %s, which the build does not make" % (default_panel, ", ".join(strangers)))
    return [modules[name] for name in placed]


def panel_sample(default_panel, manifest_path, version, output):
    modules = release_modules(manifest_path, default_panel)
    titles = {module["name"]: module["instrument"] for module in modules}
    with open(default_panel, encoding="utf-8") as file:
        source = file.read().splitlines()
    # The default panel's own opening comment speaks of the bench; the
    # sample gets one for a panel builder instead.
    while source and (source[0].startswith("//") or not source[0].strip()):
        source.pop(0)
    lines = wrapped(
        "ZEL gauges %s: one panel window with all %s gauges, as panel.png shows it. Copy the "
        "[Window00] section, or the gauge lines you want, into your aircraft's panel.cfg "
        "(INSTALL.txt, part 2). Each gauge line reads gaugeNN=module!gauge, x, y, width, "
        "height in the window's pixels; the comment after it names the instrument."
        % (version, count_text(len(modules))), "// ") + [""]
    body = []
    for line in source:
        match = GAUGE_LINE.match(line.strip())
        body.append((line.strip(), titles[match.group(2)]) if match else (line.rstrip(), None))
    column = max(len(text) for text, title in body if title) + 2
    for text, title in body:
        lines.append(text if title is None else text.ljust(column) + "// " + title)
    write_text(output, lines)


def columns(rows):
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]) - 1)]
    return ["  " + "  ".join(cell.ljust(width) for cell, width in zip(row, widths)) + "  " + row[-1]
            for row in rows]


def module_table(modules):
    return columns([("module file", "instrument", "version")] +
                   [(module["name"] + ".gau", module["instrument"], module["file_version"]) for module in modules])


def named_readers(catalogue):
    """gauge name -> (host variables it reads, key events it sends, named variables it registers)."""
    uses = {}
    for variable in catalogue["host_variables"]:
        for reader in variable["read_by"]:
            entry = uses.setdefault(reader["gauge"], ([], [], []))
            if variable not in entry[0]:
                entry[0].append(variable)
    for event in catalogue["key_events"]:
        for sender in event["sent_by"]:
            uses.setdefault(sender, ([], [], []))[1].append(event)
    for named in catalogue["named_variables"]:
        for owner in named["registered_by"]:
            uses.setdefault(owner, ([], [], []))[2].append(named)
    return uses


def use_lines(verb, head, meaning):
    return ["  %-6s %s" % (verb, head)] + wrapped(meaning, " " * 9)


def gauge_sections(modules, catalogue):
    uses = named_readers(catalogue)
    known = {module["name"] for module in modules}
    strangers = sorted(set(uses) - known)
    if strangers:
        raise BundleError("the catalogue names gauges the release does not hold: %s" % ", ".join(strangers))
    lines = []
    for module in modules:
        name = module["name"]
        variables, events, named = uses.get(name, ([], [], []))
        lines.append("%s.gau: %s, version %s" % (name, module["instrument"], module["file_version"]))
        if not variables and not named:
            lines.append("  reads  no host variable")
        for variable in sorted(variables, key=lambda v: v["token"]):
            head = "host variable %d, %s (%s)" % (variable["token"], variable["name"], variable["unit"])
            lines += use_lines("reads", head, variable["meaning"])
        for item in named:
            head = "the named variable \"%s\", type %d" % (item["name"], item["type"])
            lines += use_lines("writes", head, item["meaning"])
        if not events:
            lines.append("  sends  no key event")
        for event in sorted(events, key=lambda e: e["event"]):
            lines += use_lines("sends", "key event %d, %s" % (event["event"], event["name"]), event["meaning"])
        lines.append("")
    return lines


def number_tables(catalogue):
    variables = [("token", "name", "unit", "read by")]
    for variable in sorted(catalogue["host_variables"], key=lambda v: v["token"]):
        readers = sorted({reader["gauge"] for reader in variable["read_by"]})
        variables.append((str(variable["token"]).rjust(5), variable["name"], variable["unit"], ", ".join(readers)))
    events = [("event", "name", "sent by")]
    for event in sorted(catalogue["key_events"], key=lambda e: e["event"]):
        events.append((str(event["event"]), event["name"], ", ".join(sorted(event["sent_by"]))))
    return (["Host variables, by token:", ""] + columns(variables) +
            ["", "Key events, by number (each sent with the value 0):", ""] + columns(events))


def install_text(catalogue_path, manifest_path, default_panel, version, built_from, output):
    modules = release_modules(manifest_path, default_panel)
    count = count_text(len(modules))
    catalogue = read_json(catalogue_path)
    for key in ("host_variables", "key_events", "named_variables"):
        if not isinstance(catalogue.get(key), list):
            raise BundleError("%s: expected a list \"%s\"" % (catalogue_path, key))
    products = sorted({module["product_version"] for module in modules})
    if len(products) != 1:
        raise BundleError("%s: the modules give the product versions %s, expected one" % (manifest_path, products))
    title = "ZEL gauges %s for FS2004: installing the %s gauges" % (version, count)
    lines = [title, "=" * len(title), ""]
    lines += wrapped("This folder holds %s gauge modules for an FS2004 aircraft panel. Each is "
                     "a file <name>.gau holding one gauge of the same name:" % count)
    lines += [""] + module_table(modules) + [""]
    lines += wrapped("The version is each module's file version, as its version resource gives it; "
                     "all %s give the product version %s. Beside the modules lie "
                     "panel.cfg.sample (one panel window with all %s gauges, as panel.png "
                     "shows it), CHANGES.txt and SHA256SUMS (a checksum of every other file here)."
                     % (count, products[0], count))
    lines += ["", ""]
    lines += section("1. Where the files go", [
        "An aircraft's folder holds its panel in the subfolder panel, where its panel.cfg lies. "
        "Copy the .gau files of the gauges you want into that panel folder. To share them among "
        "several aircraft, copy them into the simulator's Gauges folder instead.",
        "No other file is needed. The gauges play no sound; if the sound library GaugeSound.dll "
        "is installed, they find it by name and shut its sounds down when a gauge closes. "
        "Without it they work just the same.",
    ])
    lines += section("2. Adding the gauges to a panel.cfg", [
        "Keep a copy of the panel.cfg you change. In panel.cfg each gauge is one line of a "
        "[WindowNN] section:",
        ["    gauge03=ZEL2_VSI!ZEL2_VSI, 720, 20, 200, 200"],
        "that is gaugeNN=module!gauge, x, y, width, height: the module's file name without .gau, "
        "the gauge's name (here always the same), the top-left corner and the size, in pixels "
        "of the window. Text after // is a comment.",
        "To add some gauges to a window you have, copy their lines from panel.cfg.sample into "
        "that window's section and number them on from its last gaugeNN (two digits, from 00, "
        "no gaps and no repeats). To add all %s as a window of their own, copy the "
        "[Window00] section under the next free window number, [WindowNN], and add "
        "WindowNN=<its title> to the [Window Titles] section." % count,
        "The collective lever display shows its grip only while another gauge or program "
        "writes 1 to the named variable \"collextive\"; a click on the grip writes 0 and hides "
        "it. On its own panel it stays empty. panel.png shows it with the variable at 1.",
    ])
    lines += section("3. Checking the files", [
        "sha256sum -c SHA256SUMS (on Windows: certutil -hashfile <file> SHA256, and compare) "
        "tells whether every file arrived whole.",
        "gauge-bench, the bench program for Windows in gauge-bench-%s-win32.zip, loads a module "
        "on a stand-in of the simulator's panel system and checks its exported records, "
        "resources, element chain, lifecycle and its answers to hostile values. In this folder:"
        % version,
        ["    <bench folder>\\gauge-bench validate ZEL2_VSI.gau",
         "    <bench folder>\\gauge-bench validate *.gau"],
        "Every check passes for the modules as shipped. With panel.cfg.sample copied as "
        "panel.cfg, \"<bench folder>\\gauge-bench render panel.cfg --gauges . --named "
        "collextive=1\" draws the window into out\\render\\Window00.png, the same picture as "
        "panel.png.",
        "Your own panel.cfg opens the same way, with every window and virtual cockpit drawn "
        "over its background and other makers' gauges as labelled boxes: \"<bench "
        "folder>\\gauge-bench render panel.cfg --gauges .\". \"<bench folder>\\gauge-bench "
        "serve panel.cfg --gauges .\" opens it in a browser, where Edit layout moves, resizes, "
        "adds and removes the gauges while they run and Save writes panel.cfg back, changing "
        "only those lines (the previous file kept as panel.cfg.bak); \"gauge-bench layout "
        "panel.cfg --move Window00/gauge03 700,20\" does the same from a script. The bench's "
        "README.txt tells more, and so do README.md and bench/README.md of the sources.",
    ])
    lines += section("4. What each gauge reads and sends", [
        "The simulator's panel system gives a gauge the values of host variables, by token "
        "number, and acts on the key events a gauge sends, by event number. The names are "
        "this guide's own words for them.",
    ])[:-1]
    lines += gauge_sections(modules, catalogue)
    lines += number_tables(catalogue)
    lines += ["", ""] + wrapped(built_from)
    write_text(output, lines)


def section(title, parts):
    """A titled part of the guide: strings are wrapped paragraphs, lists literal lines."""
    lines = [title, "-" * len(title)]
    for part in parts:
        lines += (part if isinstance(part, list) else wrapped(part)) + [""]
    return lines + [""]


def filled_text(template, version, output):
    with open(template, encoding="utf-8") as file:
        text = file.read()
    write_text(output, text.replace("@VERSION@", version).splitlines())


def main(argv):
    commands = {"panel-sample": (panel_sample, 4), "install": (install_text, 6), "text": (filled_text, 3)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        sys.stderr.write(__doc__)
        return 2
    function, _ = commands[argv[1]]
    try:
        function(*argv[2:])
    except (BundleError, OSError, KeyError) as error:
        sys.stderr.write("bundle_texts %s: %s\n" % (argv[1], error))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
