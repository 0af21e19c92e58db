// A module rebuilt under a running workbench, in a real browser: the
// workbench reloads it and the page shows its new picture and says so; a
// damaged or removed replacement is refused and the module loaded keeps
// running. The module is a test gauge built twice, its needle in two
// places; the workbench serves a copy of it from a folder of the test's own.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { benchSetting, pageApi, startLivePage, stopLive } from "./live_support.mjs";

const setting = benchSetting();
const fixtures = process.env.GAUGE_BENCH_FIXTURES;
const folder = path.join(setting.work, "reloaded-gauges");
const module = path.join(folder, "reload_probe.gau");
rmSync(folder, { recursive: true, force: true });
mkdirSync(folder, { recursive: true });
copyFileSync(path.join(fixtures, "reload_probe.gau"), module);

let workbench, browser, page;
const problems = [];

before(async () => {
  ({ workbench, browser, page } = await startLivePage({ ...setting, gauges: folder },
    { serveArgs: ["reload_probe"], viewport: { width: 1280, height: 720 }, problems, frames: 1, consoleErrors: false }));
});

after(async () => {
  await stopLive({ workbench, browser });
  rmSync(folder, { recursive: true, force: true });
});

const api = (operation, body) => pageApi(page, operation, body);

const settled = (serial) => page.waitForFunction((s) => window.live.serial >= s, serial);
const pixels = () => page.evaluate(() => {
  const canvas = window.live.images[0];
  return Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data);
});
const probe = () => page.evaluate(() => {
  const gauge = window.live.state.gauges[0];
  return { needle: gauge.elements[1].values[0], text: gauge.elements[2].text, place: window.live.state.live.places[0] };
});
const reloadLine = () => page.locator("#reload").textContent();

// Paused, a host variable set and one cycle run: what the module shows now.
async function cycleWith(text) {
  await api("pause");
  await api("set", { variables: { 3: text } });
  await settled((await api("cycle")).live.serial);
}

// A file written in place, a piece at a time, as a linker writes it.
function writeSlowly(file, bytes) {
  writeFileSync(file, bytes.subarray(0, bytes.length >> 1));
  writeFileSync(file, bytes, { flag: "w" });
}

test("a module rebuilt under the workbench is reloaded, keeping the host variables and its place", async () => {
  await cycleWith(12.5);
  const before = await probe();
  assert.equal(before.needle, 0);
  assert.equal(before.text, "12.50");
  const picture = await pixels();
  writeSlowly(module, readFileSync(path.join(fixtures, "reload_probe_rebuilt.gau")));
  await page.waitForFunction(() => /^reload_probe reloaded at \d\d:\d\d:\d\d$/.test(document.getElementById("reload").textContent));
  await page.waitForFunction(() => window.live.state.gauges[0].elements[1].values[0] === 15);
  const now = await probe();
  assert.equal(now.text, "12.50", "the host variable kept its value");
  assert.deepEqual(now.place, { ...before.place, picture: now.place.picture }, "the gauge kept its place");
  await page.waitForFunction((old) => {
    const canvas = window.live.images[0];
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    return data.some((value, i) => value !== old[i]);
  }, picture);
  await cycleWith(3.25);
  assert.equal((await probe()).text, "3.25", "the reloaded module runs");
});

test("a damaged replacement is refused and the module loaded keeps running", async () => {
  const running = await probe();
  writeFileSync(module, Buffer.concat([Buffer.from("MZ not a module at all\n"), Buffer.alloc(4000, 0x5a)]));
  await page.waitForFunction(() => /^reload_probe\.gau refused at \d\d:\d\d:\d\d: .+; reload_probe keeps running as loaded$/
    .test(document.getElementById("reload").textContent));
  const line = await reloadLine();
  assert.ok(line.length < 600, line);
  await cycleWith(7);
  const now = await probe();
  assert.equal(now.needle, running.needle, "still the module loaded before");
  assert.equal(now.text, "7.00", "and it still runs");
});

test("a removed module file is noted, and the module put back is reloaded", async () => {
  rmSync(module);
  await page.waitForFunction(() => /^reload_probe\.gau was removed at .+; reload_probe keeps running as loaded$/
    .test(document.getElementById("reload").textContent));
  await cycleWith(1.5);
  assert.equal((await probe()).text, "1.50");
  writeSlowly(module, readFileSync(path.join(fixtures, "reload_probe.gau")));
  await page.waitForFunction(() => /^reload_probe reloaded at /.test(document.getElementById("reload").textContent) &&
    window.live.state.gauges[0].elements[1].values[0] === 0);
  await cycleWith(2);
  assert.equal((await probe()).text, "2.00");
  assert.deepEqual(problems, []);
});
