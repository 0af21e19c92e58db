// The live page's x-ray in a real browser: the switch draws the VSI's
// calibration marks where the module's own table (as `inspect` reads it)
// puts them, with their values, and the pivot; the trace panel shows the
// calls of a cycle with names beside numbers and filters them.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { bench, benchSetting, pageApi, startLivePage, stopLive } from "./live_support.mjs";

const setting = benchSetting();
let workbench, browser, page;
const problems = [];

before(async () => {
  ({ workbench, browser, page } = await startLivePage(setting, { viewport: { width: 1280, height: 720 }, problems }));
});

after(() => stopLive({ workbench, browser }));

function inspected(gauge) {
  const args = ["inspect", gauge, "--json"];
  if (setting.gauges) args.push("--gauges", setting.gauges);
  return JSON.parse(bench(setting, ...args));
}

test("the switch draws the VSI's calibration marks where its table puts them, and its pivot", async () => {
  const declared = inspected("ZEL2_VSI");
  const needle = declared.elements.find((e) => e.kind === "needle");
  assert.ok(needle.calibration.length >= 2, "the VSI declares a calibration table");
  const overlay = page.locator('svg.tables-overlay[data-gauge="ZEL2_VSI"]');
  assert.equal(await overlay.count(), 0, "nothing is drawn before the switch is on");
  await page.check("#tables-switch");
  await overlay.locator("circle.calibration-mark").first().waitFor();
  assert.ok(await overlay.isVisible());

  const image = await page.locator('#panel > :not(svg)[data-gauge="ZEL2_VSI"]').boundingBox();
  const [width, height] = declared.size;
  const onPage = ([x, y]) => [image.x + (x + 0.5) * image.width / width, image.y + (y + 0.5) * image.height / height];
  const marks = await overlay.locator("circle.calibration-mark").evaluateAll((circles) => circles.map((c) => {
    const box = c.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2, value: c.dataset.value };
  }));
  assert.equal(marks.length, needle.calibration.length, "one mark for each point of the table");
  const tolerance = 1.5;  // page pixels
  needle.calibration.forEach((point, i) => {
    const [x, y] = onPage(point.pixel);
    assert.ok(Math.abs(marks[i].x - x) < tolerance && Math.abs(marks[i].y - y) < tolerance,
      `point ${i} (value ${point.value}) is drawn at (${marks[i].x}, ${marks[i].y}), its table puts it at (${x}, ${y})`);
    assert.equal(Number(marks[i].value), point.value);
  });
  const labels = await overlay.locator("text.calibration-value").allTextContents();
  assert.deepEqual(labels.map(Number), needle.calibration.map((p) => p.value), "each mark carries its value");

  const pivot = await overlay.locator("circle.needle-pivot").evaluate((c) => {
    const box = c.getBoundingClientRect();
    return [box.x + box.width / 2, box.y + box.height / 2];
  });
  const [px, py] = onPage(needle.position);
  assert.ok(Math.abs(pivot[0] - px) < tolerance && Math.abs(pivot[1] - py) < tolerance,
    `the pivot is drawn at ${pivot}, the needle turns about ${[px, py]}`);

  // The landing gear's mouse areas come with their cursors.
  const gear = inspected("ZEL2_Landing_Gear");
  const captions = await page.locator('svg.tables-overlay[data-gauge="ZEL2_Landing_Gear"] g.mouse-area text')
    .allTextContents();
  assert.deepEqual(captions, gear.mouse.areas.map((a) => "area " + a.number + ": " + a.cursor_name));

  await page.uncheck("#tables-switch");
  assert.ok(!(await overlay.isVisible()), "the switch takes the tables away again");
  await page.screenshot({ path: setting.work + "/xray-page.png" });
});

test("the trace panel shows a cycle's calls in order, names beside numbers, and filters them", async () => {
  await pageApi(page, "pause");
  await pageApi(page, "set", { variables: { vertical_speed: 1500 } });
  await pageApi(page, "cycle");
  await page.selectOption("#trace-gauge", "ZEL2_VSI");
  await page.selectOption("#trace-kind", "lookup");
  await page.waitForFunction(() => [...document.querySelectorAll("#trace-list li")]
    .some((li) => li.textContent.includes("lookup_var vertical_speed (65) = 1500")));
  const lines = await page.locator("#trace-list li").allTextContents();
  assert.ok(lines.length > 0);
  for (const line of lines) assert.match(line, /ZEL2_VSI, update: lookup_var vertical_speed \(65\) = /);
  const numbers = await page.locator("#trace-list li").evaluateAll((items) => items.map((li) => Number(li.dataset.seq)));
  assert.deepEqual(numbers, [...numbers].sort((a, b) => a - b), "in the order they were made");

  await page.selectOption("#trace-gauge", "");
  await page.selectOption("#trace-kind", "");
  await page.selectOption("#trace-by", "host");
  const hostLines = await page.locator("#trace-list li").allTextContents();
  assert.ok(hostLines.length > 0);
  for (const line of hostLines) assert.match(line, /host refresh of element \d+: host refreshes /);

  const answer = await page.evaluate(async () => (await fetch("/api/trace?after=0&limit=3")).json());
  assert.equal(answer.entries.length, 3);
  assert.ok(answer.more);
  assert.deepEqual(problems, [], "the page ran without errors");
  const refused = await page.evaluate(async () => (await fetch("/api/trace?after=-1")).status);
  assert.equal(refused, 400);
});
