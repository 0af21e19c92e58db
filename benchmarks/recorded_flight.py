#!/usr/bin/env python3
"""A made-up recorded flight of any length, as a CSV table and as the same
flight in keyframes (JSON), for the bench's long-run figures.

    benchmarks/recorded_flight.py MINUTES OUT_STEM [--row-seconds S]

writes OUT_STEM.csv and OUT_STEM.json: one row (one keyframe) every S seconds
(default 1) of every host variable the panel reads, by catalogue name. The
flight climbs, turns, cycles the gear and runs the clock, so that every gauge
moves all through it.
"""

import argparse
import json
import math


def sample(t):
    """Every variable at time t (seconds), in the catalogue's units."""
    minute = t / 60.0
    gear_cycle = (t % 600.0) / 600.0  # gear down for the first and last tenth of every ten minutes
    gear_down = gear_cycle < 0.1 or gear_cycle >= 0.9
    travel = 16383 if gear_down else 0
    heading = (90 + 40 * t / 60.0) % 360.0
    values = {
        "clock_hour": (11 + int((30 + minute) // 60)) % 24,
        "clock_minute": (30 + minute) % 60.0,
        "clock_second": t % 60.0,
        "automatic_gear_arm": 1 if (t % 300.0) < 5 else 0,
        "distance": -1 if (t % 900.0) < 20 else round(40 + 30 * math.sin(t / 700.0), 3),
        "course_deviation": round(127 * math.sin(t / 45.0), 3),
        "gear_up_lock": 1 if gear_down and (t % 600.0) < 30 else 0,
        "vertical_speed": round(4000 * math.sin(t / 90.0), 2),
        "altitude": round(8000 + 6000 * math.sin(t / 400.0), 2),
        "pressure_setting": round(29.92 + 0.2 * math.sin(t / 1000.0), 4),
        "compass_heading": round((heading + 1.5) % 360.0, 3),
        "heading": round(heading, 3),
        "selected_heading": round((heading + 30) % 360.0, 1),
        "fuel_quantity_right": round(125 - 100 * t / 3600.0 % 100, 3),
        "fuel_quantity_left": round(127 - 100 * t / 3600.0 % 100, 3),
        "gear_handle_position": travel,
        "centre_gear_position": travel,
        "left_gear_position": travel,
        "right_gear_position": travel,
        "angle_of_attack": round(24000 + 6000 * math.sin(t / 30.0), 1),
        "load_factor": round(1524 + 2000 * math.sin(t / 25.0), 1),
        "exhaust_gas_temperature_left": round(1000 + 400 * math.sin(t / 200.0), 1),
        "exhaust_gas_temperature_right": round(1010 + 400 * math.sin(t / 210.0), 1),
        "thrust_left": round(5000 + 2500 * math.sin(t / 150.0), 1),
        "thrust_right": round(5100 + 2500 * math.sin(t / 160.0), 1),
        "selected_course": round((45 + t / 10.0) % 360.0, 1),
    }
    return values


def number(value):
    text = repr(float(value)) if isinstance(value, float) else str(value)
    return text[:-2] if text.endswith(".0") else text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("minutes", type=float)
    parser.add_argument("out_stem")
    parser.add_argument("--row-seconds", type=float, default=1.0)
    args = parser.parse_args()
    rows = int(round(args.minutes * 60 / args.row_seconds)) + 1
    names = list(sample(0).keys())
    keyframes = []
    with open(args.out_stem + ".csv", "w", encoding="utf-8") as table:
        table.write(",".join(["time"] + names) + "\n")
        for row in range(rows):
            t = round(row * args.row_seconds, 6)
            values = sample(t)
            table.write(",".join([number(t)] + [number(values[name]) for name in names]) + "\n")
            keyframes.append({"time": t, "values": values})
    with open(args.out_stem + ".json", "w", encoding="utf-8") as scenario:
        json.dump({"rate": 18, "duration": round((rows - 1) * args.row_seconds, 6), "keyframes": keyframes}, scenario,
                  separators=(",", ":"))


if __name__ == "__main__":
    main()
