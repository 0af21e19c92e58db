// The live page as a new user first meets it, at 1280 x 720: the first view
// is the default scenario's first frame, the panel's box is its scaled size
// and the values and log start above the fold, a mouse area is outlined
// while hovered and not after, a killed gauge is shown killed, the value
// tables appear on a page opened at frame -1, and recording is a flow the
// page explains (what is recorded, why it would not replay, Save only once
// a cycle was flown, a scenario unloaded by a button).
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { benchSetting, openLivePage, pageApi, startLive, stopLive } from "./live_support.mjs";

const setting = benchSetting();
let workbench, browser, page;
const problems = [];

const openPage = () => openLivePage(browser, workbench.url, { viewport: { width: 1280, height: 720 }, problems, frames: 0 });

before(async () => {
  ({ workbench, browser } = await startLive(setting));
  page = await openPage();
});

after(() => stopLive({ workbench, browser }));

const api = (operation, body) => pageApi(page, operation, body);

const rect = (selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height, bottom: r.bottom };
}, selector);

async function canvasPoint(name, x, y) {
  return page.evaluate(([n, px, py]) => {
    const canvas = [...document.querySelectorAll("#panel canvas")].find((c) => c.dataset.gauge === n);
    const gauge = window.live.state.gauges.find((g) => g.name === n);
    const r = canvas.getBoundingClientRect();
    return { x: r.x + (px + 0.5) * r.width / gauge.size[0], y: r.y + (py + 0.5) * r.height / gauge.size[1] };
  }, [name, x, y]);
}

test("the first view is the default scenario's first frame, not every value at 0", async () => {
  const inputs = await page.evaluate(() => window.live.state.live.inputs);
  const byName = Object.fromEntries(inputs.map((i) => [i.name, i]));
  // The angle of attack on its scale, the pressure as set in the cockpit.
  const aoa = byName.angle_of_attack;
  assert.ok(aoa.value >= aoa.range[0] && aoa.value <= aoa.range[1], JSON.stringify(aoa));
  assert.equal(byName.pressure_setting.value, 29.92);
  assert.deepEqual(byName.pressure_setting.range, [28, 31]);
  const text = await page.locator('#inputs .input[data-token="76"] .range').textContent();
  assert.equal(text, "from 28 to 31 inHg or hPa");
});

test("the panel's box is its scaled size and the values and log start above the fold", async () => {
  const panel = await rect("#panel");
  const box = await rect("#panel-box");
  assert.ok(Math.abs(box.height - panel.height) < 1.5, `box ${box.height} px high for a panel of ${panel.height}`);

  // The first row of values and the log's heading are in view.
  const values = await rect("#gauges .gauge tr");
  const log = await rect("#lower > div:last-child > h2");
  assert.ok(values.bottom < 720, `the values start at ${values.y}`);
  assert.ok(log.bottom < 720, `the log starts at ${log.y}`);
  assert.ok(values.y - panel.bottom < 120, `${values.y - panel.bottom} px between the panel and the values`);
});

test("a hovered mouse area is outlined, and the outline and tooltip go when the mouse leaves", async () => {
  const point = await canvasPoint("ZEL2_RMI", 282, 266);
  await page.mouse.move(point.x - 2, point.y);
  await page.mouse.move(point.x, point.y);
  await page.waitForFunction(() => !document.getElementById("area-outline").hidden);
  const outline = await rect("#area-outline");
  assert.ok(outline.x <= point.x && point.x <= outline.x + outline.width, "the outline holds the pointer");
  assert.ok(outline.y <= point.y && point.y <= outline.y + outline.height, "the outline holds the pointer");
  assert.ok(outline.width > 5 && outline.width < 60, `an outline ${outline.width} px wide around a small knob`);
  await page.mouse.move(5, 5);
  await page.waitForTimeout(400);  // an answer to a hover sent before leaving may still come
  assert.equal(await page.evaluate(() => document.getElementById("area-outline").hidden), true);
  assert.equal(await page.evaluate(() => document.getElementById("hover").hidden), true);
});

test("a killed gauge is shown killed and not driven; Kill and re-create wants one gauge", async () => {
  await api("pause");
  assert.equal(await page.locator("#recreate").isDisabled(), true, "disabled while every gauge is chosen");
  await page.selectOption("#service-gauge", "ZEL2_VSI");
  assert.equal(await page.locator("#recreate").isDisabled(), false);
  await page.selectOption("#service-id", "kill");
  await page.click("#service-send");
  await page.waitForFunction(() => document.querySelector('#gauges .gauge[data-gauge="ZEL2_VSI"]')
    .classList.contains("killed"));
  assert.match(await page.locator('#gauges .gauge[data-gauge="ZEL2_VSI"] .name').textContent(), /killed/);
  assert.equal(await page.locator("#panel .killed-label").count(), 1);
  const frames = await page.evaluate(() => window.live.state.frames);
  await api("cycle", { count: 2 });
  await page.waitForFunction((f) => window.live.state.frames === f + 2, frames);
  const calls = await page.evaluate(() => window.live.state.live.calls);
  assert.ok(!calls.some((c) => c.gauge === "ZEL2_VSI" && c.frame > frames && c.service_name === "update"),
    "no update reaches the killed gauge");
  await page.click("#recreate");
  await page.waitForFunction(() => !document.querySelector('#gauges .gauge[data-gauge="ZEL2_VSI"]')
    .classList.contains("killed"));
  assert.equal(await page.locator("#panel .killed-label").count(), 0);
  await page.selectOption("#service-gauge", "");
});

test("the log names key events and lookups with their numbers", async () => {
  await api("cycle");
  await page.waitForFunction(() => document.getElementById("lookups").textContent.includes("vertical_speed (65)"));
  assert.match(await page.locator("#lookups").textContent(), /update \(6\)/);
});

test("a page opened while the panel is at frame -1 shows its value tables after a step", async () => {
  await api("restart");
  const late = await openPage();
  try {
    assert.equal(await late.evaluate(() => window.live.state.live.frame), -1);
    assert.match(await late.locator("#record-line").textContent(), /press Play or Step/);
    assert.equal(await late.locator("#save-record").isDisabled(), true, "nothing to save before a cycle");
    const frames = await late.evaluate(() => window.live.state.frames);
    await late.click("#step");
    await late.waitForFunction((f) => window.live.state.frames > f, frames);
    await late.waitForFunction(() =>
      document.querySelectorAll('#gauges .gauge[data-gauge="ZEL2_VSI"] table tr').length === 2);
    const row = await late.locator('#gauges .gauge[data-gauge="ZEL2_Altimeter"] table tr').nth(1).textContent();
    assert.match(row, /string: \u201c.*\u201d \u2190 pressure_setting 0 inHg or hPa/);
    assert.equal(await late.locator("#save-record").isDisabled(), false);
  } finally {
    await late.close();
  }
});

// Before a restart the page is shown more than one cycle, so that only the
// restart's own first cycle can show frames === 1 (not a state from before it).
async function past_the_first_cycle() {
  await api("cycle", { count: 2 });
  await page.waitForFunction(() => window.live.state.frames >= 2);
  return page.evaluate(() => window.live.serial);
}

test("Restart and record shows the panel as it starts, and a scenario's frames are named as not faithful", async () => {
  const serial = await past_the_first_cycle();
  await page.click("#restart");
  await page.waitForFunction((s) => window.live.serial > s && window.live.state.frames === 1, serial);
  assert.match(await page.locator("#status").textContent(), /^frame 0, 1 cycles, paused/);
  assert.match(await page.locator("#record-line").textContent(), /^recording 1 frame: /);
  assert.equal(await page.locator("#record-reasons").textContent(), "");
  assert.equal(await page.locator("#unload").isDisabled(), true);
  const scenario = JSON.stringify({ rate: 18, duration: 1, keyframes: [{ time: 0, values: { vertical_speed: 500 } }] });
  await api("scenario", { scenario, label: "short.json" });
  await page.waitForFunction(() => document.getElementById("record-reasons").textContent.includes(
    "frames flown from a loaded scenario"));
  assert.match(await page.locator("#scrub-label").textContent(), /frame 0 of 18 \(short\.json\)/);
  assert.equal(await page.locator("#unload").isDisabled(), false);
  await page.click("#unload");
  await page.waitForFunction(() => window.live.state.live.scenario === null);
  assert.equal(await page.locator("#scrub-label").textContent(), "no scenario loaded");
  // Restart and record starts from a clean panel: a loaded scenario does not stay loaded.
  await api("scenario", { scenario, label: "short.json" });
  await page.waitForFunction(() => window.live.state.live.scenario !== null);
  const again = await past_the_first_cycle();
  await page.click("#restart");
  await page.waitForFunction((s) => window.live.serial > s && window.live.state.frames === 1, again);
  assert.equal(await page.evaluate(() => window.live.state.live.scenario), null);
  assert.equal(await page.locator("#record-reasons").textContent(), "");
  assert.deepEqual(problems, []);
});
