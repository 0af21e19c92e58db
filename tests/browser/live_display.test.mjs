// What the live page paints, in a real browser: a dragged slider paints
// more pictures than the panel runs updates, a change while paused shows
// after one draw and not before, and the pixels painted are render's own.
import assert from "node:assert/strict";
import { readFileSync, readdirSync, rmSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { inflateSync } from "node:zlib";

import { bench, benchSetting, pageApi, startLivePage, stopLive } from "./live_support.mjs";

const setting = benchSetting();
let workbench, browser, page;
const problems = [];

before(async () => {
  ({ workbench, browser, page } = await startLivePage(setting, { viewport: { width: 1600, height: 1000 }, problems }));
});

after(() => stopLive({ workbench, browser }));

const api = (operation, body) => pageApi(page, operation, body);

const gaugeIndex = (name) => page.evaluate((n) => window.live.state.live.places.findIndex((p) => p.name === n), name);
const painted = (index) => page.evaluate((i) => window.live.painted[i] || 0, index);
const canvasPixels = (index) => page.evaluate((i) => {
  const canvas = window.live.images[i];
  return Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data);
}, index);

async function pausedAndSettled() {
  const serial = (await api("pause")).live.serial;
  await page.waitForFunction((s) => window.live.serial >= s && !window.live.state.live.playing, serial);
}

// A PNG's pixels as R, G, B, A bytes (8-bit RGBA or RGB, any row filter).
function pngPixels(file) {
  const bytes = readFileSync(file);
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, "8 bits a channel");
      channels = { 6: 4, 2: 3 }[body[9]];
      assert.ok(channels, "RGBA or RGB");
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        predicted = a <= b && a <= c ? left : b <= c ? up : corner;
      }
      rows[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  const rgba = [];
  for (let i = 0; i < width * height; ++i) {
    for (let c = 0; c < 4; ++c) rgba.push(c < channels ? rows[i * channels + c] : 255);
  }
  return { width, height, rgba };
}

test("a dragged slider paints more pictures than the panel runs updates", async () => {
  await api("play", { rate: 2 });
  const altimeter = await gaugeIndex("ZEL2_Altimeter");
  const slider = page.locator('#inputs .input[data-token="74"] input[type=range]');
  await slider.scrollIntoViewIfNeeded();
  const box = await slider.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width * 0.3, y);
  await page.mouse.down();
  const cyclesBefore = await page.evaluate(() => window.live.state.frames);
  const picturesBefore = await painted(altimeter);
  for (let step = 1; step <= 40; ++step) {
    await page.mouse.move(box.x + box.width * (0.3 + step * 0.01), y);
    await page.waitForTimeout(20);
  }
  await page.mouse.up();
  const serial = (await api("pause")).live.serial;
  await page.waitForFunction((s) => window.live.serial >= s, serial);
  const updates = (await page.evaluate(() => window.live.state.frames)) - cyclesBefore;
  const pictures = (await painted(altimeter)) - picturesBefore;
  assert.ok(pictures > updates + 10, `${pictures} pictures of the altimeter painted over ${updates} updates`);
});

test("a change while paused shows after one draw, not before", async () => {
  await pausedAndSettled();
  const altimeter = await gaugeIndex("ZEL2_Altimeter");
  const cycles = await page.evaluate(() => window.live.state.frames);
  const pixels = await canvasPixels(altimeter);
  const count = await painted(altimeter);
  const value = 4321 + cycles;  // one this page has not shown before
  const answer = await api("set", { variables: { 74: value } });
  await page.waitForFunction((s) => window.live.serial >= s, answer.live.serial);
  await page.waitForTimeout(200);
  assert.equal(await painted(altimeter), count, "paused, nothing is drawn");
  assert.deepEqual(await canvasPixels(altimeter), pixels);
  await page.click("#draw");
  await page.waitForFunction(([i, c]) => (window.live.painted[i] || 0) > c, [altimeter, count]);
  assert.notDeepEqual(await canvasPixels(altimeter), pixels, "one draw shows the new altitude");
  const state = await page.evaluate(() => window.live.state);
  assert.equal(state.frames, cycles, "a draw is no update");
  assert.equal(state.variables["74"], value);
});

test("the pixels painted are render's, exactly", async () => {
  let serial = (await api("restart")).live.serial;
  const values = { 65: 1905, 74: 12345, 349: 26267, 84: 271, 633: 61, 567: 640 };
  await api("set", { variables: values });
  serial = (await api("cycle", { count: 3 })).live.serial;
  await page.waitForFunction((s) => window.live.serial >= s, serial);
  // The state the page rebuilt from the changes it was sent is the workbench's.
  const [shown, answered] = await page.evaluate(async () =>
    [window.live.state, await (await fetch("/api/state")).json()]);
  assert.deepEqual(shown, answered);
  const names = await page.evaluate(() => window.live.state.live.places.map((p) => p.name));
  const out = path.join(setting.work, "painted-render");
  rmSync(out, { recursive: true, force: true });
  bench(setting, "render", ...Object.entries(values).flatMap(([token, value]) => ["--set", `${token}=${value}`]),
    "--frames", "3", "--out", out, ...(setting.gauges ? ["--gauges", setting.gauges] : []));
  const files = readdirSync(out).filter((name) => name.endsWith(".png"));
  let compared = 0;
  for (const [index, name] of names.entries()) {
    const file = files.find((f) => f === name + ".png");
    assert.ok(file, `render wrote ${name}.png (it wrote ${files.join(", ")})`);
    const expected = pngPixels(path.join(out, file));
    const size = await page.evaluate((i) => [window.live.images[i].width, window.live.images[i].height], index);
    assert.deepEqual(size, [expected.width, expected.height], name);
    const shown = await canvasPixels(index);
    let differing = 0;
    for (let i = 0; i < shown.length; ++i) if (shown[i] !== expected.rgba[i]) ++differing;
    assert.equal(differing, 0, `${name}: ${differing} channel values differ from render's picture`);
    ++compared;
  }
  assert.equal(compared, names.length);
  assert.deepEqual(problems, []);
});
