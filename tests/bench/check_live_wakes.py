"""Every live operation that changes what a gauge shows wakes a frame
request that is already waiting, and the frame it answers carries the
changed gauge's new picture: a value, a named write, a click, a single
service id, kill and re-create, the sound library's presence, a seek.

usage: check_live_wakes.py WORK_DIR GAUGES_DIR PROGRAM SCENARIO [LAUNCHER]
"""
import json
import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_support  # noqa: E402

WORK, GAUGES, PROGRAM, SCENARIO = sys.argv[1:5]
LAUNCHER = sys.argv[5:6]


class workbench(bench_support.workbench):
    """gauge-bench serve, paused at frame 0 of the default scenario."""

    def __init__(self):
        super().__init__(LAUNCHER + [PROGRAM, "serve", "--port", "0", "--gauges", GAUGES, "--scenario", SCENARIO], WORK,
                         timeout=60)

    def frame(self, after):
        """The frame answer: its state and {gauge index: PNG bytes} of the pictures it carries."""
        status, payload = self.request("GET", "/api/frame?after=%d" % after)
        assert status == 200, payload[:300]
        length = int.from_bytes(payload[:4], "little")
        state = json.loads(payload[4:4 + length])
        images = payload[4 + length:]
        pictures = {p["gauge"]: images[p["offset"]:p["offset"] + p["size"]] for p in state["pictures"]}
        return state, pictures


class waiting_frame_requests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bench = workbench()
        state = cls.bench.post("cycle", {"count": 3})
        cls.names = [place["name"] for place in state["live"]["places"]]

    @classmethod
    def tearDownClass(cls):
        cls.bench.quit()

    def index(self, gauge):
        return self.names.index(gauge)

    def picture(self, gauge):
        _, png = self.bench.request("GET", "/api/picture/" + gauge)
        return png

    def wakes(self, change, gauge, draw=None):
        """Starts a frame request waiting on the current state, makes `change`,
        and checks that the request woke with a newer state; then, after
        `draw` where the change itself draws nothing, that a frame since that
        state carries `gauge`'s changed picture."""
        before = self.bench.post("pause")["live"]["serial"]
        old_picture = self.picture(gauge)
        woken = {}

        def wait():
            woken["state"], woken["pictures"] = self.bench.frame(before)

        waiter = threading.Thread(target=wait)
        waiter.start()
        change()
        waiter.join(timeout=30)
        self.assertFalse(waiter.is_alive(), "the waiting frame request did not wake")
        self.assertGreater(woken["state"]["live"]["serial"], before)
        if draw is not None:
            draw()
        _, pictures = self.bench.frame(before)
        self.assertIn(self.index(gauge), pictures, "the frame carries no new picture of " + gauge)
        self.assertTrue(pictures[self.index(gauge)] != old_picture, "the frame's picture of %s is the old one" % gauge)
        self.assertTrue(pictures[self.index(gauge)] == self.picture(gauge),
                        "the frame's picture of %s is not the gauge's picture now" % gauge)

    def draw_one(self, gauge):
        return lambda: self.bench.post("service", {"gauge": gauge, "service": "draw"})

    def cycle(self):
        return self.bench.post("cycle")

    def test_a_value(self):
        # The VSI reads its variable list at the update: one cycle shows the value.
        self.wakes(lambda: self.bench.post("set", {"variables": {"vertical_speed": 3000}}), "ZEL2_VSI",
                   draw=self.cycle)

    def test_a_named_write(self):
        # The collective shows its grip while the other party writes 1.
        self.wakes(lambda: self.bench.post("set", {"named": {"collextive": 1}}), "ZEL2_Collective",
                   draw=self.draw_one("ZEL2_Collective"))

    def hold_the_gear_handle_up_between_its_ends(self):
        # At its end the host variable puts the handle up; between its ends it
        # leaves the handle where the clicks put it.
        self.bench.post("set", {"variables": {"gear_handle_position": 0}})
        self.cycle()
        self.bench.post("set", {"variables": {"gear_handle_position": 8000}})
        self.cycle()

    def test_a_click(self):
        self.hold_the_gear_handle_up_between_its_ends()
        # The knob's upper area lowers the handle that was up.
        self.wakes(lambda: self.bench.post("click", {"gauge": "ZEL2_Landing_Gear", "x": 100, "y": 200}),
                   "ZEL2_Landing_Gear", draw=self.cycle)

    def test_a_single_service_id(self):
        self.bench.post("set", {"variables": {"altitude": 12800}})
        self.wakes(lambda: self.bench.post("service", {"gauge": "ZEL2_Altimeter", "service": "draw"}),
                   "ZEL2_Altimeter")

    def test_kill_and_recreate(self):
        # Made anew, the angle of attack's needle shows its first call, not the value it ran behind.
        self.bench.post("set", {"variables": {"angle_of_attack": 20000}})
        self.bench.post("cycle", {"count": 2})
        self.wakes(lambda: self.bench.post("recreate", {"gauge": "ZEL2_AOA"}), "ZEL2_AOA")

    def test_the_sound_librarys_presence(self):
        state = self.bench.post("pause")
        before = state["live"]["serial"]
        woken = {}
        waiter = threading.Thread(target=lambda: woken.update(state=self.bench.frame(before)[0]))
        waiter.start()
        self.bench.post("sound", {"presence": "absent"})
        waiter.join(timeout=30)
        self.assertFalse(waiter.is_alive(), "the waiting frame request did not wake")
        self.assertFalse(woken["state"]["live"]["sound_library"]["present"])
        self.bench.post("sound", {"presence": "present"})

    def test_a_seek(self):
        self.wakes(lambda: self.bench.post("seek", {"frame": 400}), "ZEL2_Altimeter")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
