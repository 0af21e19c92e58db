// The host's responses on the live page: a click on the gear handle moves
// the handle and the legs travel over the following seconds, the lamps going
// red and then off (up) or green (down); a click on the HDG knob moves the heading bug.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, test } from "node:test";

import { benchSetting, gaugePagePoint, pageApi, startLivePage, stopLive } from "./live_support.mjs";

const setting = benchSetting();
let workbench, browser, page;
const problems = [];

before(async () => {
  ({ workbench, browser, page } = await startLivePage(setting, { viewport: { width: 1600, height: 1000 }, problems }));
});

after(() => stopLive({ workbench, browser }));

const pagePoint = (name, x, y) => gaugePagePoint(page, name, x, y);

const elementValue = (gauge, index) => page.evaluate(([name, i]) =>
  window.live.state.gauges.find((g) => g.name === name).elements[i].values[0], [gauge, index]);
const pictureSerial = (gauge) => page.evaluate((name) =>
  window.live.state.live.places.find((p) => p.name === name).picture, gauge);

test("the switch is on and names the rules", async () => {
  assert.equal(await page.locator("#responses").isChecked(), true);
  const title = await page.locator("#responses-label").getAttribute("title");
  assert.match(title, /gear_toggle: toggle gear_handle_position between 0 and 16383/);
});

const lampsAre = (frame) => page.waitForFunction((f) => {
  const gear = window.live.state.gauges.find((g) => g.name === "ZEL2_Landing_Gear");
  return [1, 2, 3].every((i) => gear.elements[i].values[0] === f);
}, frame, { timeout: 20000 });
const handleIs = (frame) => page.waitForFunction((f) =>
  window.live.state.gauges.find((g) => g.name === "ZEL2_Landing_Gear").elements[4].values[0] === f, frame);

test("a click on the gear handle moves it and the legs travel, lamps red, then off or green", async () => {
  assert.equal(await page.evaluate(() => window.live.state.live.playing), true);
  // On the ground, gear down and locked; the lock released so that the handle can go up.
  await lampsAre(2);
  await pageApi(page, "set", { variables: { 60: 0 } });
  await page.waitForFunction(() => window.live.state.variables["60"] === 0);
  const up = await pagePoint("ZEL2_Landing_Gear", 90, 330);
  await page.mouse.click(up.x, up.y);
  await page.waitForFunction(() => document.getElementById("key-events").textContent
    .includes("gear_toggle \u2192 gear_handle_position 0"));
  await handleIs(0);
  await lampsAre(1);
  const travelling = await page.evaluate(() => window.live.state.variables["333"]);
  assert.ok(travelling > 0 && travelling < 16383, "the left leg is on its way up: " + travelling);
  await page.screenshot({ path: path.join(setting.work, "responses-gear-travelling.png") });
  await lampsAre(0);
  // And down again: red while travelling, green when down.
  const down = await pagePoint("ZEL2_Landing_Gear", 105, 205);
  await page.mouse.click(down.x, down.y);
  await page.waitForFunction(() => document.getElementById("key-events").textContent
    .includes("gear_toggle \u2192 gear_handle_position 16383"));
  await handleIs(1);
  await lampsAre(1);
  await lampsAre(2);
  const box = page.locator('#inputs .input[data-token="333"] input[type=text]');
  assert.equal(await box.inputValue(), "16383", "the page's box shows the leg where the host put it");
});

test("a click on the HDG knob moves the heading bug", async () => {
  const before = await elementValue("ZEL2_RMI", 8);
  const picture = await pictureSerial("ZEL2_RMI");
  const point = await pagePoint("ZEL2_RMI", 44, 266);
  const selected = await page.evaluate(() => window.live.state.variables["107"]);
  for (let i = 0; i < 10; ++i) await page.mouse.click(point.x, point.y);
  await page.waitForFunction((s) => window.live.state.variables["107"] === (s + 10) % 360, selected);
  await page.waitForFunction(([b]) =>
    window.live.state.gauges.find((g) => g.name === "ZEL2_RMI").elements[8].values[0] !== b, [before]);
  assert.ok(await pictureSerial("ZEL2_RMI") > picture, "the RMI is drawn again");
  await page.waitForFunction((s) => document.getElementById("key-events").textContent
    .includes("selected_heading_increase \u2192 selected_heading " + (s + 10) % 360), selected);
  await page.screenshot({ path: path.join(setting.work, "responses-heading.png") });
  assert.deepEqual(problems, []);
});
