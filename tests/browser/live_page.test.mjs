// The live workbench's page in a real browser, driven as a person drives
// it: the page loads cleanly, a dragged slider moves a needle, a click on the
// landing gear knob reaches its handler, hovering shows a knob's tooltip
// and cursor, one step shows the angle of attack's one-call lag, and a run
// recorded by hand replays through `run` to the same state.
import assert from "node:assert/strict";
import { readFileSync, rmSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { bench, benchSetting, gaugePagePoint, pageApi, startLivePage, stopLive } from "./live_support.mjs";

const setting = benchSetting();
let workbench, browser, page;
const problems = [];

before(async () => {
  ({ workbench, browser, page } = await startLivePage(setting, { viewport: { width: 1600, height: 1000 }, problems }));
});

after(() => stopLive({ workbench, browser }));

const api = (operation, body) => pageApi(page, operation, body);

// The values of one element of a gauge as the page shows them.
const shownValues = (gauge, index) => page.evaluate(([name, i]) => {
  const rows = document.querySelector(`#gauges .gauge[data-gauge="${name}"] table`).children;
  return JSON.parse(rows[i].dataset.values);
}, [gauge, index]);

const gaugeImage = (name) => page.locator(`#panel canvas[data-gauge="${name}"]`);

// Where a gauge pixel lies on the page.
const pagePoint = (name, x, y) => gaugePagePoint(page, name, x, y);

async function waitForSerialPast(serial) {
  await page.waitForFunction((s) => window.live.serial > s, serial);
}

// One press of Step, waited out by the cycle count rather than by time: the
// pause it sends first answers with a state of its own before the cycle's.
async function stepOnce() {
  const before = await page.evaluate(() => window.live.state.frames);
  await page.click("#step");
  await page.waitForFunction((b) => window.live.state.frames > b, before);
  assert.equal(await page.evaluate(() => window.live.state.frames), before + 1, "one press of Step drives one cycle");
}

test("the page loads without console errors and shows every gauge", async () => {
  assert.equal(await page.locator("#panel canvas").count(), 14);
  assert.ok(await page.evaluate(() => window.live.frames > 3));
  assert.deepEqual(problems, []);
});

test("dragging the vertical speed slider moves the needle's value and its picture", async () => {
  const row = page.locator('#inputs .input[data-token="65"]');
  await row.waitFor();
  const before = await shownValues("ZEL2_VSI", 1);
  const picture = await gaugeImage("ZEL2_VSI").screenshot();
  const slider = row.locator("input[type=range]");
  const box = await slider.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  for (let step = 1; step <= 10; ++step) {
    await page.mouse.move(box.x + box.width / 2 + step * box.width * 0.03, box.y + box.height / 2);
  }
  await page.mouse.up();
  await page.waitForFunction((b) => {
    const rows = document.querySelector('#gauges .gauge[data-gauge="ZEL2_VSI"] table').children;
    return rows[1].dataset.values !== b;
  }, JSON.stringify(before));
  const afterValues = await shownValues("ZEL2_VSI", 1);
  assert.notDeepEqual(afterValues, before);
  assert.ok(afterValues[0] > before[0], `the needle moves up the dial: ${before} -> ${afterValues}`);
  await page.waitForTimeout(300);
  assert.notDeepEqual(await gaugeImage("ZEL2_VSI").screenshot(), picture, "the picture changed");
});

test("clicking the landing gear knob sends 65570 and the log shows it", async () => {
  await api("set", { variables: { 331: 16383, 60: 0 } });
  // The first view holds gear_up_lock at 1; the knob goes up once an update has read the 0.
  const frames = await page.evaluate(() => window.live.state.frames);
  await page.waitForFunction((f) => window.live.state.frames > f + 1, frames);
  const point = await pagePoint("ZEL2_Landing_Gear", 90, 330);
  await page.mouse.click(point.x, point.y);
  await page.waitForFunction(() => document.getElementById("key-events").textContent.includes("gear_toggle (65570)"));
  await page.waitForFunction(() => /sent gear_toggle \(65570\)/.test(document.getElementById("click-line").textContent));
});

test("hovering the heading knob shows its tooltip and cursor", async () => {
  const state = await page.evaluate(() => window.live.state);
  const rmi = state.gauges.find((g) => g.name === "ZEL2_RMI");
  const point = await pagePoint("ZEL2_RMI", 44, 266);
  await page.mouse.move(point.x - 3, point.y);
  await page.mouse.move(point.x, point.y);
  await page.waitForFunction(() => !document.getElementById("hover").hidden);
  assert.equal(await page.locator("#hover").textContent(), rmi.tooltip);
  const line = await page.locator("#hover-line").textContent();
  const area = Number(/area (\d+)/.exec(line)[1]);
  const cursor = rmi.mouse_areas[area - 1].cursor_name;
  assert.ok(line.includes("cursor " + cursor), line);
  const styles = { hand: "pointer", "up arrow": "n-resize", "down arrow": "s-resize" };
  assert.equal(await gaugeImage("ZEL2_RMI").evaluate((image) => image.style.cursor), styles[cursor]);
  await page.mouse.move(5, 5);
});

test("one step shows the angle of attack's one-call lag", async () => {
  if (await page.evaluate(() => window.live.state.live.playing)) {
    const serial = await page.evaluate(() => window.live.serial);
    await page.click("#play");
    await waitForSerialPast(serial);
    await page.waitForFunction(() => !window.live.state.live.playing);
  }
  const shown = await shownValues("ZEL2_AOA", 1);
  const box = page.locator('#inputs .input[data-token="349"] input[type=text]');
  await box.fill("26267");
  await box.press("Enter");
  await page.waitForFunction(() => window.live.state.variables["349"] === 26267);
  await stepOnce();
  assert.deepEqual(await shownValues("ZEL2_AOA", 1), shown, "the first update still shows the previous value");
  await stepOnce();
  assert.deepEqual(await shownValues("ZEL2_AOA", 1), [20]);
});

test("a run recorded by hand replays through run to the same final state", async () => {
  let serial = await page.evaluate(() => window.live.serial);
  await page.click("#restart");
  await waitForSerialPast(serial);
  // Restart and record shows the panel as it starts: its first cycle flown.
  await page.waitForFunction(() => window.live.state.frames === 1);
  const setValue = async (token, value) => {
    const box = page.locator(`#inputs .input[data-token="${token}"] input[type=text]`);
    await box.fill(String(value));
    await box.press("Enter");
    await page.waitForFunction(([t, v]) => window.live.state.variables[t] === v, [String(token), value]);
  };
  const step = async (count) => {
    await page.fill("#step-count", String(count));
    const frames = await page.evaluate(() => window.live.state.frames);
    await page.click("#step");
    await page.waitForFunction((n) => window.live.state.frames === n, frames + count);
  };
  await setValue(65, 1500);
  await setValue(331, 16383);
  await step(3);
  await setValue(65, -700);
  await step(2);
  const point = await pagePoint("ZEL2_Landing_Gear", 90, 330);
  await page.mouse.click(point.x, point.y);
  await page.waitForFunction(() => window.live.state.key_events.some((e) => e.event === 65570));
  await step(2);
  const frames = await page.evaluate(() => window.live.state.frames);
  assert.equal(frames, 8);
  const downloading = page.waitForEvent("download");
  await page.click("#save-record");
  const download = await downloading;
  const file = path.join(setting.work, "recorded-by-hand.json");
  await download.saveAs(file);
  const live = await page.evaluate(() => window.live.state);
  const out = path.join(setting.work, "replayed-by-hand");
  rmSync(out, { recursive: true, force: true });
  bench(setting, "run", "--scenario", file, "--out", out, "--every", "1", "--quiet",
    ...(setting.gauges ? ["--gauges", setting.gauges] : []));
  const report = JSON.parse(readFileSync(path.join(out, "report.json"), "utf8"));
  const last = report.samples[report.samples.length - 1];
  assert.equal(last.frame, frames - 1);
  live.gauges.forEach((gauge, g) => {
    assert.deepEqual(last.values[g].map((e) => e.v), gauge.elements.map((e) => e.values), gauge.name);
  });
  assert.deepEqual(report.key_events.map((e) => [e.event, e.gauge, e.first_frame]),
    live.key_events.map((e) => [e.event, e.gauge, e.first_frame]));
  assert.deepEqual(problems, []);
});
