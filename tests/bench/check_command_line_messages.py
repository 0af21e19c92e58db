"""gauge-bench's messages and exit codes, as a new user meets them: one table
of command lines, each with the exit code it must give and the words that
must appear in what it prints (standard output and error together), in
order. Run natively and under Wine.

usage: check_command_line_messages.py WORK_DIR GAUGES_DIR PROGRAM [LAUNCHER]
"""
import json
import os
import shutil
import subprocess
import sys
import unittest

WORK, GAUGES, PROGRAM = sys.argv[1:4]
LAUNCHER = sys.argv[4:5]

# A missing module is called missing, in the folder looked in, with the nearest name.
MISSING = "no module file ZEL2_VSl.gau in the gauges folder"

# (command line, exit code, words that must appear, in this order). "{gauges}"
# stands for the gauges folder, "{work}" for the work folder.
CASES = [
    # Modules are looked up by name the same way in every command.
    (["render", "ZEL2_VSl", "--no-pictures"], 1, [MISSING, "(did you mean ZEL2_VSI?)"]),
    (["render", "ZEL2_VSI.gau", "--no-pictures"], 0, ["ZEL2_VSI (", "ZEL2_VSI.gau)"]),
    (["inspect", "ZEL2_VSl"], 1, [MISSING, "(did you mean ZEL2_VSI?)"]),
    (["inspect", "ZEL2_VSI.gau"], 0, ["ZEL2_VSI"]),
    (["click", "ZEL2_VSl", "1", "1"], 1, [MISSING, "(did you mean ZEL2_VSI?)"]),
    (["validate", "ZEL2_VSl"], 2, [MISSING, "(did you mean ZEL2_VSI?)"]),
    (["validate", "ZEL2_VSI", "--only", "records"], 0, ["ZEL2_VSI.gau", "0 failed"]),
    (["validate", "ZEL2_VSI.gau", "--only", "records"], 0, ["ZEL2_VSI.gau", "0 failed"]),
    (["render", "nowhere/ZEL2_VSI.gau"], 1, ["nowhere/ZEL2_VSI.gau: no such module file", "no folder nowhere"]),
    (["render", "{gauges}/ZEL2_VSl.gau"], 1, ["no such module file", "did you mean", "ZEL2_VSI.gau?"]),
    # Errors say the useful thing first.
    (["render", "ZEL2_VSI", "--set", "vertical_sped=2540"], 1,
     ["--set vertical_sped=2540: did you mean vertical_speed?"]),
    (["render", "ZEL2_VSI", "--set", "vertical_speed=2540fpm"], 1,
     ["--set vertical_speed=2540fpm: write the number alone, in ft/min, as in vertical_speed=2540"]),
    (["render", "ZEL2_Altimeter", "--set", "altitude=12,800"], 1,
     ["--set altitude=12,800: write the number alone, in ft, as in altitude=12800"]),
    (["render", "ZEL2_Altimeter", "--set", "pressure_setting=1013hPa"], 1,
     ["write the number alone, in inHg or hPa, as in pressure_setting=1013"]),
    (["render", "ZEL2_VSI", "--set", "65=fast"], 1, ["--set 65=fast: expected a number after '='"]),
    (["rendr", "ZEL2_VSI"], 109, ["did you mean render?", "'rendr' is not a command", "render, click"]),
    (["frobnicate"], 109, ["'frobnicate' is not a command", "the commands are run, render"]),
    # compare: 0 the same, 1 different (tests/bench/check_bench_end_to_end.py), 2 could not compare.
    (["compare", "out/run-a", "out/run-c"], 2, ["out/run-a: no such folder", "report"]),
    (["compare", "{work}", "{work}", "--out", "{work}"], 2, ["--out"]),
    # validate: wording, and a file cut short said once, with what could not be checked.
    (["validate", "ZEL2_VSI", "--only", "records.header,records.calibration,records.mouse_list,lifecycle.normal_order"],
     0, ["100 mm wide", "1 needle, each table", "1 area, tooltip", "1 token read"]),
    ("wine", ["validate", "{work}/cut/ZEL2_VSI.gau"], 2,
     ["pe.format", "the file is cut short: it has 34000 bytes, its headers place", "records.load",
      "the same fault as pe.format", "27 checks", "could not be checked because of the fault above (pe 5,",
      "0 passed, 2 failed, 0 warnings, 27 skipped"]),
    # inspect: draw flags and modes by name, each area with what it sends, which needle is which.
    (["inspect", "ZEL2_RMI"], 0,
     ["1 needle (compass card)", "draw flags 0x4083 (filtered, shown)", "3 needle (course pointer)",
      "7 icon (distance flag)", "2 frames, the callback's value picks which; mode word 3",
      "8 needle (heading marker)", "down arrow cursor", "sends selected_course_decrease (65662)",
      "sends selected_heading_increase (65879)"]),
    (["inspect", "ZEL2_Landing_Gear"], 0, ["4 icon (gear handle)", "sends gear_toggle (65570)"]),
    # Numbers as people wrote them.
    (["render", "ZEL2_Altimeter", "--set", "pressure_setting=29.92", "--no-pictures"], 0,
     ["set pressure_setting (76, inHg or hPa) = 29.92\n", "text from pressure_setting (76, inHg or hPa) = 29.92]"]),
]


def run(arguments, environment=None):
    command = LAUNCHER + [PROGRAM] + arguments
    env = dict(os.environ)
    env.update(environment or {})
    done = subprocess.run(command, cwd=WORK, capture_output=True, text=True, timeout=600, env=env)
    return done.returncode, done.stdout + done.stderr


class command_line_messages(unittest.TestCase):
    def test_every_case(self):
        for case in CASES:
            # A case marked "wine" holds only for the Windows modules (a cut ELF file may still load).
            if case[0] == "wine":
                if not LAUNCHER:
                    continue
                case = case[1:]
            arguments, code, words = case
            arguments = [a.replace("{gauges}", GAUGES).replace("{work}", WORK) for a in arguments]
            if arguments[0] in ("render", "click", "inspect", "validate") and "--gauges" not in arguments:
                arguments = arguments + ["--gauges", GAUGES]
            with self.subTest(command=" ".join(arguments)):
                status, text = run(arguments)
                self.assertEqual(status, code, text)
                at = 0
                for word in words:
                    found = text.find(word, at)
                    self.assertGreaterEqual(found, 0, "%r not found (in order) in:\n%s" % (word, text))
                    at = found + len(word)

    def test_every_element_the_catalogue_names_is_in_its_module(self):
        catalogue = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "catalogue",
                                 "host_catalogue.json")
        with open(catalogue) as data:
            names = json.load(data)["element_names"]
        for gauge in sorted({n["gauge"] for n in names}):
            status, text = run(["inspect", gauge, "--json", "--gauges", GAUGES])
            self.assertEqual(status, 0, text)
            elements = json.loads(text[:text.rindex("}") + 1])["elements"]
            for entry in (n for n in names if n["gauge"] == gauge):
                with self.subTest(gauge=gauge, element=entry["element"]):
                    self.assertLess(entry["element"], len(elements))
                    self.assertEqual(elements[entry["element"]].get("name"), entry["name"])
                    self.assertNotEqual(elements[entry["element"]]["kind"], "static image")

    def test_help_names_the_program_as_typed(self):
        # The launcher that runs the program under Wine says how it was typed.
        status, text = run(["render", "--help"], {"GAUGE_BENCH_TYPED_AS": "dist/bench/gauge-bench"})
        self.assertEqual(status, 0, text)
        self.assertIn("Usage: dist/bench/gauge-bench render [OPTIONS]", text)
        self.assertNotIn(".exe", text)
        status, text = run(["validate", "--help"], {"GAUGE_BENCH_TYPED_AS": "dist/bench/gauge-bench"})
        self.assertEqual(status, 0, text)
        self.assertIn("Usage: dist/bench/gauge-bench validate [OPTIONS]", text)


if __name__ == "__main__":
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(os.path.join(WORK, "cut"))
    with open(os.path.join(GAUGES, "ZEL2_VSI.gau"), "rb") as whole, \
            open(os.path.join(WORK, "cut", "ZEL2_VSI.gau"), "wb") as cut:
        cut.write(whole.read(34000))
    unittest.main(argv=sys.argv[:1], verbosity=2)
