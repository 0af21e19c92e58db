// What a person sees while dragging a host variable's slider, printed (not
// a test: nothing here passes or fails on time), for the vertical speed
// (whose needle follows its variable at updates only: the module refreshes
// it then) at 18 and 60 updates a second, and for the altitude (whose
// needle's own source variable the host refreshes at every draw) at 18:
// - pictures of the gauge painted a second: counted at the page's own display
//   frames (requestAnimationFrame), so that two pictures that arrive within
//   one display frame count once, as the eye sees them;
// - from a slider input (the event's own time) to the first display frame
//   that shows a picture drawn from that value or a later one: median and
//   90th percentile of each round;
// - the CPU the workbench uses while it sits paused with the page open.
// Several programs (--program LABEL=PATH) are measured side by side, round
// by round, each with its own workbench (paused while another is measured);
// a program whose name ends in .exe runs under $GAUGE_BENCH_LAUNCHER (or wine).
// Each figure: the median of the rounds and their spread (lowest-highest).
//
// usage: GAUGE_BENCH=PROGRAM GAUGE_BENCH_GAUGES=DIR [GAUGE_BENCH_LAUNCHER=run-under-wine]
//        node tests/browser/live_drag_figures.mjs [--program LABEL=PATH]... [--runs N] [--drag-seconds S]
//        [--drag TOKEN:GAUGE@RATE,...] [--idle-seconds S]
import { mkdirSync, readFileSync, readdirSync } from "node:fs";

import { benchSetting, launchBrowser, openLivePage, pageApi, startWorkbench, stopWorkbench } from "./live_support.mjs";

function option(name, fallback) {
  const at = process.argv.indexOf("--" + name);
  return at >= 0 ? process.argv[at + 1] : fallback;
}

const runs = Number(option("runs", 5));
const dragSeconds = Number(option("drag-seconds", 4));
const idleSeconds = Number(option("idle-seconds", 3));
const drags = option("drag", "65:ZEL2_VSI@18,65:ZEL2_VSI@60,74:ZEL2_Altimeter@18").split(",").map((given) => {
  const [, token, gauge, rate] = /^(\d+):([^@]+)@([\d.]+)$/.exec(given);
  return { token, gauge, rate: Number(rate), label: `${gauge} (token ${token}) at ${rate} updates/s` };
});
const sliderOf = (token) => `#inputs .input[data-token="${token}"] input[type=range]`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(p / 100 * sorted.length) - 1))];
};
const fixed = (value) => value.toFixed(1);

// Watches the VSI on the page: every slider input, and at every display
// frame whether the picture shown changed and from which value it was drawn.
// The page shows a picture in an <img> (the value kept when its source is
// set) or paints it into a <canvas> (its count of pictures painted, with
// the state they were drawn from).
function installProbe([name, selector, token]) {
  const index = window.live.state.live.places.findIndex((place) => place.name === name);
  const shown = window.live.images[index];
  const input = document.querySelector(selector);
  const probe = { inputs: [], paints: [], recording: false };
  window.dragProbes = window.dragProbes || {};
  window.dragProbes[name] = probe;
  const valueOfSource = new Map();
  if (shown.tagName === "IMG") {
    new MutationObserver(() => valueOfSource.set(shown.src, window.live.state.variables[token]))
      .observe(shown, { attributes: true, attributeFilter: ["src"] });
  }
  input.addEventListener("input", (event) => {
    if (probe.recording) probe.inputs.push([event.timeStamp, Number(input.value)]);
  });
  let last = null;
  const frame = (now) => {
    let key = null;
    let value;
    if (shown.tagName === "IMG") {
      if (shown.complete) { key = shown.src; value = valueOfSource.get(key); }
    } else {
      key = window.live.painted[index];
      value = (window.live.paintedFrom || window.live.state).variables[token];
    }
    if (key !== null && key !== last) {
      last = key;
      if (probe.recording) probe.paints.push([now, value]);
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function dragRound(page, drag) {
  const slider = page.locator(sliderOf(drag.token));
  await slider.scrollIntoViewIfNeeded();
  const box = await slider.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width * 0.2, y);
  await page.mouse.down();
  await page.evaluate((name) => {
    const probe = window.dragProbes[name];
    probe.inputs = [];
    probe.paints = [];
    probe.recording = true;
  }, drag.gauge);
  const start = Date.now();
  let step = 0;
  while (Date.now() - start < dragSeconds * 1000) {
    // To and fro across the middle of the slider, as a hand drags, faster
    // than a display shows: every display frame could show a new value.
    const phase = (step++ % 120) / 60;
    const across = phase < 1 ? phase : 2 - phase;
    await page.mouse.move(box.x + box.width * (0.2 + 0.6 * across), y);
    await page.waitForTimeout(4);
  }
  const { inputs, paints } = await page.evaluate((name) => {
    const probe = window.dragProbes[name];
    probe.recording = false;
    return { inputs: probe.inputs, paints: probe.paints };
  }, drag.gauge);
  await page.mouse.up();
  const seconds = inputs.length > 1 ? (inputs[inputs.length - 1][0] - inputs[0][0]) / 1000 : dragSeconds;
  // Each picture shown answers the latest input of its value before it
  // (a value comes back only after a sweep), and with it every input before.
  const answered = paints.map(([at, value]) => {
    let latest = -1;
    for (let i = 0; i < inputs.length && inputs[i][0] <= at; ++i) if (inputs[i][1] === value) latest = i;
    return { at, latest };
  });
  const delays = [];
  let next = 0;
  for (const { at, latest } of answered) {
    for (; next <= latest; ++next) delays.push(at - inputs[next][0]);
  }
  return {
    pictures: paints.filter(([at]) => at >= inputs[0][0]).length / seconds,
    inputs: inputs.length / seconds,
    delays,
    unanswered: inputs.length - next,
  };
}

// CPU seconds used by a process group (the workbench and, under Wine, its
// wine processes), from /proc.
function cpuSeconds(group) {
  const ticks = 100;  // USER_HZ on Linux
  let total = 0;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(fields[2]) !== group) continue;
      total += (Number(fields[11]) + Number(fields[12])) / ticks;
    } catch { /* ended meanwhile */ }
  }
  return total;
}

async function idleRound(workbench, page) {
  await pageApi(page, "pause");
  await page.waitForTimeout(300);
  const before = cpuSeconds(workbench.child.pid);
  const start = Date.now();
  await page.waitForTimeout(idleSeconds * 1000);
  return 100 * (cpuSeconds(workbench.child.pid) - before) / ((Date.now() - start) / 1000);
}

const setting = benchSetting();
mkdirSync(setting.work, { recursive: true });
const programs = process.argv.flatMap((argument, at) => process.argv[at - 1] === "--program" ? [argument] : [])
  .map((given) => ({ label: given.slice(0, given.indexOf("=")), program: given.slice(given.indexOf("=") + 1) }));
if (programs.length === 0) programs.push({ label: "this", program: setting.program });
const browser = await launchBrowser();
const benches = [];
const results = new Map();
const note = (label, figure, value) => {
  const key = label + "\u0000" + figure;
  if (!results.has(key)) results.set(key, []);
  results.get(key).push(value);
};
try {
  for (const { label, program } of programs) {
    const launcher = program.endsWith(".exe") ? [setting.launcher[0] || "wine"] : [];
    const workbench = await startWorkbench({ ...setting, program, launcher });
    const page = await openLivePage(browser, workbench.url, { viewport: { width: 1600, height: 1000 }, problems: [] });
    for (const drag of drags) {
      await page.locator(sliderOf(drag.token)).waitFor();
      await page.evaluate(installProbe, [drag.gauge, sliderOf(drag.token), drag.token]);
    }
    await pageApi(page, "pause");
    benches.push({ label, workbench, page });
    console.log(`${label}: ${[...launcher, program].join(" ")}`);
  }
  // Round by round, each program in turn, so that the machine's load falls on all alike.
  for (let run = 0; run < runs; ++run) {
    for (const { label, workbench, page } of benches) {
      for (const drag of drags) {
        await pageApi(page, "play", { rate: drag.rate });
        const round = await dragRound(page, drag);
        const key = label + "\u0000" + drag.label;
        note(key, "pictures", round.pictures);
        note(key, "inputs", round.inputs);
        note(key, "median", median(round.delays));
        note(key, "p90", percentile(round.delays, 90));
        note(key, "unanswered", round.unanswered);
      }
      note(label, "idle", await idleRound(workbench, page));
    }
  }
  const figure = (label, name) => {
    const values = results.get(label + "\u0000" + name);
    return `${fixed(median(values))} (${fixed(Math.min(...values))}-${fixed(Math.max(...values))})`;
  };
  console.log(`dragging a slider while playing, ${runs} rounds of ${dragSeconds} s each; ` +
    "median of the rounds (lowest-highest):");
  for (const drag of drags) {
    console.log(`${drag.label}:`);
    for (const { label } of benches) {
      const key = label + "\u0000" + drag.label;
      console.log(`  ${label}: pictures painted ${figure(key, "pictures")} a second ` +
        `(slider inputs ${figure(key, "inputs")} a second); input to picture painted: median ` +
        `${figure(key, "median")} ms, 90th percentile ${figure(key, "p90")} ms; inputs never painted ` +
        `${figure(key, "unanswered")}`);
    }
  }
  for (const { label } of benches) {
    console.log(`${label}: paused and idle with the page open: CPU ${figure(label, "idle")} % of a core`);
  }
} finally {
  await browser.close();
  for (const { workbench } of benches) await stopWorkbench(workbench);
}
