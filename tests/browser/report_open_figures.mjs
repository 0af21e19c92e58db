// Figures of a report page in Chromium, opened from file:// as a user opens
// it: the time from navigation until the page shows its panel and plots
// (every script run, the plots laid out, the pictures of the first frame
// loaded), and the time a step of the slider takes to show (the frame after
// the input event), medians over runs with their spread.
//
//   node tests/browser/report_open_figures.mjs REPORT/index.html [--runs 5] [--steps 60]
import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser } from "./live_support.mjs";

const args = process.argv.slice(2);
const file = args.find((a) => !a.startsWith("--"));
const option = (name, value) => { const at = args.indexOf(name); return at >= 0 ? Number(args[at + 1]) : value; };
const runs = option("--runs", 5);
const steps = option("--steps", 60);
if (!file) { console.error("usage: report_open_figures.mjs REPORT/index.html [--runs N] [--steps N]"); process.exit(2); }

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const spread = (values, digits = 0) => median(values).toFixed(digits) + " ms [" + Math.min(...values).toFixed(digits) +
  "-" + Math.max(...values).toFixed(digits) + "]";

const browser = await launchBrowser();
const opened = [];
const scrubbed = [];
try {
  for (let run = 0; run < runs; ++run) {
    const context = await browser.newContext({ viewport: { width: 1600, height: 1000 } });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    const start = Date.now();
    await page.goto(pathToFileURL(path.resolve(file)).href, { waitUntil: "domcontentloaded" });
    // Shown: the page's script has run (the summary written, the plots laid
    // out; each plot draws as it scrolls into view) and the first frame's
    // pictures are in.
    await page.waitForFunction(() => document.getElementById("summary").textContent !== "" &&
      document.querySelectorAll(".plot").length > 0 &&
      !document.getElementById("loading").classList.contains("shown"), null, { timeout: 60000, polling: 10 });
    opened.push(Date.now() - start);
    // Steps across the whole run, each timed to the frame that shows it.
    const times = await page.evaluate(async (count) => {
      const slider = document.getElementById("slider");
      const last = Number(slider.max);
      const result = [];
      for (let i = 1; i <= count; ++i) {
        const begin = performance.now();
        slider.value = String(Math.round(last * i / count));
        slider.dispatchEvent(new Event("input"));
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        result.push(performance.now() - begin);
      }
      return result;
    }, steps);
    scrubbed.push(median(times));
    if (errors.length) throw new Error("page errors: " + errors.join("; "));
    await context.close();
  }
} finally {
  await browser.close();
}
console.log("opens in " + spread(opened) + ", a slider step shows in " + spread(scrubbed, 1) + " (median of " +
  steps + " steps a run), " + runs + " runs");
