// The report page opened from file:// in Chromium, as a user opens it: the
// pictures come from the sheets, the plots are drawn, the place is kept in
// the address, and a scenario's text shows as text, never as markup.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { bench, benchSetting, launchBrowser } from "./live_support.mjs";

const setting = benchSetting();
const work = path.join(setting.work, "report-page");
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
const hostile = "<b id=\"injected\">bold</b><img src=x onerror=\"document.title='owned'\">";
writeFileSync(path.join(work, "panel.cfg"), "[Window00]\nsize=600,300\ngauge00=ZEL2_VSI!ZEL2_VSI, 0, 0\n" +
  "gauge01=ZEL2_Collective!ZEL2_Collective, 300, 0\n");
writeFileSync(path.join(work, "scenario.json"), JSON.stringify({
  rate: 4, duration: 3,
  keyframes: [{ time: 0, values: { 65: 0 }, note: hostile }, { time: 3, values: { 65: 3000 } }],
  named: [{ time: 1, name: "collextive", value: 1 }],
}));
bench({ ...setting, work }, "run", "--panel", "panel.cfg", "--scenario", "scenario.json", "--out", "report",
  "--every", "1", "--quiet", ...(setting.gauges ? ["--gauges", setting.gauges] : []));
const page_url = pathToFileURL(path.join(work, "report", "index.html")).href;

test("the report page from file:// shows pictures, plots and its place, and text as text", async () => {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
    const errors = [];
    page.on("pageerror", error => errors.push(String(error)));
    await page.goto(page_url + "#t=2");
    await page.waitForFunction(() => !document.getElementById("loading").classList.contains("shown"));
    assert.match(await page.textContent("#clock"), /^t = 2\.00 s, frame 8 of 12/, "the place in the address");

    // Each gauge's picture is a layer of a sheet, loaded.
    const layers = await page.$$eval(".gauge .picture div", nodes =>
      nodes.filter(n => n.style.display !== "none").map(n => n.style.backgroundImage));
    assert.ok(layers.length >= 2 && layers.every(url => /frames\/ZEL2_/.test(url)), layers.join(" "));

    // The scenario's note is shown as the text it is.
    assert.equal(await page.$("#injected"), null, "no element made from the note");
    assert.notEqual(await page.title(), "owned");
    const events = await page.textContent("#events");
    assert.ok(events.includes(hostile), events);

    // Plots: uPlot draws the inputs; going forward moves the page and the address.
    await page.waitForSelector("#input-plots .uplot canvas");
    await page.click("#forward");
    assert.match(page.url(), /#t=2\.250$/);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test("at 1280 x 720 the default panel's report fits the window and no two mouse-area labels overlap", async () => {
  const out = path.join(work, "default-report");
  bench({ ...setting, work }, "run", "--out", out, "--every", "36", "--quiet",
    ...(setting.gauges ? ["--gauges", setting.gauges] : []));
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    await page.goto(pathToFileURL(path.join(out, "index.html")).href);
    await page.waitForSelector(".window-fit");
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 1280, "no page wider than the window");
    const fit = await page.$eval(".window-fit", (node) => node.getBoundingClientRect().right);
    assert.ok(fit <= 1280, `the panel ends at ${fit}`);
    const labels = await page.$$eval("#windows .area span", (spans) => spans.map((s) => {
      const r = s.getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom, s.textContent];
    }));
    for (let i = 0; i < labels.length; ++i) {
      for (let j = i + 1; j < labels.length; ++j) {
        const [a, b] = [labels[i], labels[j]];
        const overlap = a[0] < b[2] - 0.5 && b[0] < a[2] - 0.5 && a[1] < b[3] - 0.5 && b[1] < a[3] - 0.5;
        assert.ok(!overlap, `labels "${a[4]}" and "${b[4]}" overlap`);
      }
    }
  } finally {
    await browser.close();
  }
});
