// The live workbench's layout editor in a real browser, on a panel.cfg as a
// panel builder writes one (made here: several windows, a background
// bitmap, a virtual cockpit, gauges of modules that are not here, comments,
// Windows line ends, a Windows-1252 title): a gauge dragged, resized,
// nudged, added and removed, then saved; the saved file differs from the
// original only in those lines, and `render` of it puts the gauges where
// they were put. Opened and saved with nothing moved, the file is
// byte-identical; a file changed on disk meanwhile is not overwritten.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { bench, benchSetting, startLivePage, stopLive } from "./live_support.mjs";

const setting = benchSetting();
const folder = path.join(setting.work, "own-panel");
const panelFile = path.join(folder, "panel.cfg");

// A 24-bit bottom-up BMP with its file header: a gradient.
function bitmap(width, height) {
  const row = Math.ceil(width * 3 / 4) * 4;
  const bytes = Buffer.alloc(54 + row * height);
  bytes.write("BM", 0, "latin1");
  bytes.writeUInt32LE(bytes.length, 2);
  bytes.writeUInt32LE(54, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(width, 18);
  bytes.writeInt32LE(height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(24, 28);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = 54 + y * row + x * 3;
      bytes[at] = 40 + (x * 120 / width) | 0;
      bytes[at + 1] = 50;
      bytes[at + 2] = 30 + (y * 90 / height) | 0;
    }
  }
  return bytes;
}

// Bytes as latin1: 0xB0 is the Windows-1252 degree sign, kept as one byte.
const builderPanel = Buffer.from(
  "\xEF\xBB\xBF// My twin's panel, fitted with ZEL gauges\r\n" +
  "[Window Titles]\r\n" +
  "Window00=Main panel \xB0\r\n" +
  "Window01=Overhead\r\n" +
  "\r\n" +
  "[VIEWS]\r\n" +
  "VIEW_FORWARD_WINDOWS=MAIN_PANEL\r\n" +
  "\r\n" +
  "[Window00]\r\n" +
  "file=panel_background.bmp\r\n" +
  "size_mm=900\r\n" +
  "position=7\r\n" +
  "visible=1\r\n" +
  "ident=MAIN_PANEL\r\n" +
  "Gauge00=Other_Maker!Airspeed,  10, 20 , 200,200 ; theirs\r\n" +
  "gauge01=ZEL2_VSI!ZEL2_VSI, 250, 20, 200, 200\r\n" +
  "gauge02=ZEL2_Clock!ZEL2_Clock, 500, 40, 150, 150 // ours\r\n" +
  "\r\n" +
  "[Window01]\r\n" +
  "size_mm=400,300\r\n" +
  "gauge00=ZEL2_Compass!ZEL2_Compass, 10, 10, 200, 170\r\n" +
  "\r\n" +
  "[Vcockpit01]\r\n" +
  "Background_color=10,10,40\r\n" +
  "size_mm=512,512\r\n" +
  "pixel_size=256,256\r\n" +
  "texture=$VC01\r\n" +
  "gauge00=Other_Maker!Radio, 0, 0, 256, 128\r\n" +
  "gauge01=ZEL2_RMI!ZEL2_RMI, 256, 0, 256, 256\r\n", "latin1");

let workbench, browser, page;
const problems = [];

before(async () => {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, "panel_background.bmp"), bitmap(300, 200));
  writeFileSync(panelFile, builderPanel);
  ({ workbench, browser, page } = await startLivePage(setting,
    { serveArgs: [panelFile], viewport: { width: 1600, height: 1000 }, problems }));
});

after(() => stopLive({ workbench, browser }));

const handle = (window, key) => page.locator(`.layout-handle[data-window="${window}"][data-key="${key}"]`);
const itemOf = (window, key) => page.evaluate(([w, k]) =>
  window.layoutEditor.layout.items.find((i) => i.window === w && i.key === k), [window, key]);
const scale = () => page.evaluate(() => {
  const panel = document.getElementById("panel");
  return panel.getBoundingClientRect().width / parseFloat(panel.style.width);
});
const lines = (bytes) => bytes.toString("latin1").split("\r\n");

async function waitForPlace(window, key, wanted) {
  try {
    await page.waitForFunction(([w, k, p]) => {
      const item = window.layoutEditor.layout && window.layoutEditor.layout.items.find((i) => i.window === w && i.key === k);
      return item && JSON.stringify(item.place) === JSON.stringify(p);
    }, [window, key, wanted], { timeout: 10000 });
  } catch (error) {
    assert.deepEqual((await itemOf(window, key) || {}).place, wanted, `${key} of window ${window}`);
    throw error;
  }
}

test("the builder's panel opens with its placeholders, background, windows and summary", async () => {
  assert.match(workbench.output(), /2 gauges drawn as placeholders: Other_Maker!Airspeed \(Window00\/Gauge00, .*panel\.cfg:15\): not in the gauges folder; Other_Maker!Radio \(Vcockpit01\/gauge00, .*panel\.cfg:28\): not in the gauges folder/);
  assert.equal(await page.locator(".placeholder-box").count(), 2);
  assert.equal(await page.locator(".placeholder-box").first().textContent(), "Other_Maker!Airspeednot in the gauges folder");
  assert.equal(await page.locator(".window-background").count(), 2, "the bitmap and the cockpit's colour");
  const options = await page.locator("#window-picker option").allTextContents();
  assert.deepEqual(options, ["every window", "Window00 \u2014 Main panel \u00B0", "Window01 \u2014 Overhead",
    "Vcockpit01 (virtual cockpit $VC01)"]);
  await page.selectOption("#window-picker", "2");
  assert.equal(await page.locator("#panel canvas:not([hidden])").count(), 1, "only the cockpit's gauge shows");
  await page.selectOption("#window-picker", "-1");
  assert.deepEqual(problems, []);
});

test("opened and saved with nothing moved, the panel file is byte-identical and no backup is made", async () => {
  await page.click("#layout-edit");
  await page.waitForSelector(".layout-handle");
  await page.click("#layout-save");
  await page.waitForFunction(() => /nothing changed/.test(document.getElementById("layout-status").textContent));
  assert.deepEqual(readFileSync(panelFile), builderPanel);
  assert.equal(existsSync(panelFile + ".bak"), false);
});

test("drag, resize, nudge, add and remove, then save: only those lines differ, and render puts the gauges there", async () => {
  const s = await scale();
  // Drag the VSI by 40, 30 panel pixels.
  const vsi = await handle(0, "gauge01").boundingBox();
  await page.mouse.move(vsi.x + vsi.width / 2, vsi.y + vsi.height / 2);
  await page.mouse.down();
  await page.mouse.move(vsi.x + vsi.width / 2 + 20 * s, vsi.y + vsi.height / 2 + 15 * s, { steps: 4 });
  await page.mouse.move(vsi.x + vsi.width / 2 + 40 * s, vsi.y + vsi.height / 2 + 30 * s, { steps: 4 });
  await page.mouse.up();
  await waitForPlace(0, "gauge01", [290, 50, 200, 200]);

  // Resize the clock by its corner with Shift: it keeps its proportions.
  const clock = await handle(0, "gauge02").locator(".layout-corner").boundingBox();
  await page.keyboard.down("Shift");
  await page.mouse.move(clock.x + clock.width / 2, clock.y + clock.height / 2);
  await page.mouse.down();
  await page.mouse.move(clock.x + clock.width / 2 + 30 * s, clock.y + clock.height / 2 + 5 * s, { steps: 5 });
  await page.mouse.up();
  await page.keyboard.up("Shift");
  await waitForPlace(0, "gauge02", [500, 40, 180, 180]);

  // Nudge the clock (the one chosen): right one pixel, then down ten.
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Shift+ArrowDown");
  await waitForPlace(0, "gauge02", [501, 50, 180, 180]);

  // Numbers typed in: the compass of the other window.
  await handle(1, "gauge00").click();
  await page.fill("#layout-x", "30");
  await page.press("#layout-x", "Enter");
  await waitForPlace(1, "gauge00", [30, 10, 200, 170]);

  // Remove the placeholder of the other maker's airspeed.
  await handle(0, "Gauge00").click();
  await page.click("#layout-remove");
  await page.waitForFunction(() => document.querySelectorAll(".placeholder-box").length === 1);

  // Add an angle of attack to the main window (the window of the chosen gauge).
  await handle(0, "gauge01").click();
  await page.selectOption("#layout-add-module", "ZEL2_AOA");
  await page.click("#layout-add");
  await page.waitForFunction(() => window.live.state.gauges.some((g) => g.name === "ZEL2_AOA"));
  await waitForPlace(0, "gauge03", [10, 10, 278, 278]);

  // The gauges kept running all along.
  const frames = await page.evaluate(() => window.live.state.frames);
  await page.waitForFunction((f) => window.live.state.frames > f + 3, frames);

  await page.click("#layout-save");
  await page.waitForFunction(() => /^saved /.test(document.getElementById("layout-status").textContent));
  assert.deepEqual(readFileSync(panelFile + ".bak"), builderPanel, "the previous file kept as .bak");
  const before = lines(builderPanel);
  const saved = lines(readFileSync(panelFile));
  const expected = before.slice();
  expected[expected.indexOf("Gauge00=Other_Maker!Airspeed,  10, 20 , 200,200 ; theirs")] = null;
  expected[expected.indexOf("gauge01=ZEL2_VSI!ZEL2_VSI, 250, 20, 200, 200")] = "gauge01=ZEL2_VSI!ZEL2_VSI, 290, 50, 200, 200";
  const clockAt = expected.indexOf("gauge02=ZEL2_Clock!ZEL2_Clock, 500, 40, 150, 150 // ours");
  expected[clockAt] = "gauge02=ZEL2_Clock!ZEL2_Clock, 501, 50, 180, 180 // ours";
  expected.splice(clockAt + 1, 0, "gauge03=ZEL2_AOA!ZEL2_AOA, 10, 10");
  expected[expected.indexOf("gauge00=ZEL2_Compass!ZEL2_Compass, 10, 10, 200, 170")] =
    "gauge00=ZEL2_Compass!ZEL2_Compass, 30, 10, 200, 170";
  assert.deepEqual(saved, expected.filter((line) => line !== null));
  assert.ok(readFileSync(panelFile).subarray(0, 3).equals(Buffer.from([0xEF, 0xBB, 0xBF])), "the byte-order mark kept");
  assert.ok(readFileSync(panelFile).includes(Buffer.from("Main panel \xB0\r\n", "latin1")), "the Windows-1252 byte kept");

  // The saved file, flown and drawn by the bench, puts every gauge where the page showed it.
  const gauges = setting.gauges ? ["--gauges", setting.gauges] : [];
  const scenario = path.join(folder, "short.json");
  writeFileSync(scenario, JSON.stringify({ rate: 18, duration: 0.2, keyframes: [{ time: 0, values: {} }] }));
  const out = path.join(folder, "report");
  bench(setting, "run", "--panel", panelFile, "--scenario", scenario, "--out", out, "--force", "--quiet",
    "--allow-unknown", ...gauges);
  const report = JSON.parse(readFileSync(path.join(out, "report.json"), "utf8"));
  const shown = await page.evaluate(() => window.live.state.live.places.map((p) => [p.name, p.window, p.place]));
  const flown = report.gauges.map((g) => [g.name, g.window, g.place]);
  const byName = (list) => list.slice().sort((a, b) => a[0].localeCompare(b[0]));
  assert.deepEqual(byName(flown), byName(shown));
  assert.deepEqual(report.placeholders.map((p) => [p.window, p.key]), [["Vcockpit01", "gauge00"]]);
  const render = path.join(folder, "render");
  rmSync(render, { recursive: true, force: true });
  const drawn = JSON.parse(bench(setting, "render", panelFile, "--json", "--out", render, ...gauges));
  assert.deepEqual(Object.keys(drawn.window_pictures).sort(), ["Vcockpit01", "Window00", "Window01"]);

  // The command line's writer agrees: moving a gauge to where it is changes nothing.
  assert.match(bench(setting, "layout", panelFile, "--move", "Window00/gauge01", "290,50,200,200"), /nothing changed/);
  assert.deepEqual(lines(readFileSync(panelFile)), saved);
  assert.deepEqual(problems, []);
});

test("a panel file changed on disk since it was opened is not overwritten", async () => {
  const changed = Buffer.concat([readFileSync(panelFile), Buffer.from("// edited elsewhere\r\n", "latin1")]);
  writeFileSync(panelFile, changed);
  const item = await itemOf(0, "gauge01");
  await handle(0, "gauge01").click();
  await page.keyboard.press("ArrowLeft");
  await waitForPlace(0, "gauge01", [item.place[0] - 1, item.place[1], item.place[2], item.place[3]]);
  await page.click("#layout-save");
  await page.waitForFunction(() => /changed on disk since it was opened/.test(document.getElementById("error").textContent));
  assert.deepEqual(readFileSync(panelFile), changed);
  problems.length = 0;  // the refusal is an answer of 400, which the browser logs

  // Save as hands the text with the changes to the browser, byte for byte in the file's own encoding.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#layout-save-as")]);
  const saved = readFileSync(await download.path());
  assert.equal(download.suggestedFilename(), "panel.cfg");
  assert.ok(saved.subarray(0, 3).equals(Buffer.from([0xEF, 0xBB, 0xBF])));
  assert.ok(saved.includes(Buffer.from("Window00=Main panel \xB0\r\n", "latin1")));
  assert.ok(saved.includes(Buffer.from(`gauge01=ZEL2_VSI!ZEL2_VSI, ${item.place[0] - 1}, 50, 200, 200\r\n`, "latin1")));
  assert.equal(saved.includes(Buffer.from("// edited elsewhere")), false, "the text the editor holds, not the disk's");
});
