// The live workbench's figures, printed (not a test: nothing here passes or
// fails on time). With the panel playing at 18 frames a second:
// - change to picture through the protocol: a script sets the vertical
//   speed and long-polls frames until the VSI's new picture arrives;
// - change to picture on the page: the page's own slider is moved and the
//   time runs until the VSI's <img> takes a new picture, or its <canvas> is
//   painted from the new value;
// - frames a second on the page (an <img> page) or VSI pictures painted a
//   second (a <canvas> page) while the VSI slider is dragged (what a person
//   sees is measured by live_drag_figures.mjs);
// - requests on many connections opened at once, and a request on a new
//   connection while others sit idle between their requests (as a
//   browser's do).
// Several programs (--program LABEL=PATH) are measured side by side, round
// by round, each with its own workbench (paused while another is measured).
// Each figure over several runs: the median of the runs' medians and their
// spread, and every change slower than a second, counted.
//
// usage: GAUGE_BENCH=PROGRAM GAUGE_BENCH_GAUGES=DIR [GAUGE_BENCH_LAUNCHER=run-under-wine]
//        node tests/browser/live_figures.mjs [--program LABEL=PATH]... [--runs N] [--changes N] [--drag-seconds S]
//        [--only protocol,page,drag,connections]
import { mkdirSync } from "node:fs";
import http from "node:http";

import { benchSetting, launchBrowser, openLivePage, pageApi, postJson, startWorkbench, stopWorkbench } from "./live_support.mjs";

function option(name, fallback) {
  const at = process.argv.indexOf("--" + name);
  return at >= 0 ? process.argv[at + 1] : fallback;
}

const runs = Number(option("runs", 5));
const changes = Number(option("changes", 40));
const dragSeconds = Number(option("drag-seconds", 3));
const only = option("only", "protocol,page,drag,connections").split(",");
const burst = 30;
const idleConnections = 20;
const vsi = "ZEL2_VSI";

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(p / 100 * sorted.length) - 1)];
};
const fixed = (value) => value.toFixed(1);

// A value that no change before it had, so that every change moves the needle.
const valueOf = (run, change) => (change % 2 ? 1 : -1) * (300 + 53 * change + 7 * run);

function bundleState(bytes) {
  const length = new DataView(bytes.buffer, bytes.byteOffset).getUint32(0, true);
  return JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + length)));
}

async function protocolRun(url, run) {
  const post = async (operation, body) => (await postJson(url + "api/" + operation, body)).json();
  const first = await post("play", { rate: 18 });
  const gauge = first.live.places.findIndex((place) => place.name === vsi);
  const times = [];
  for (let change = 0; change < changes; ++change) {
    const start = performance.now();
    const answer = await post("set", { variables: { 65: valueOf(run, change) } });
    const setAt = answer.live.serial;
    let after = setAt;
    for (;;) {
      const response = await fetch(url + "api/frame?after=" + after);
      const state = bundleState(new Uint8Array(await response.arrayBuffer()));
      after = state.live.serial;
      if (state.pictures.some((picture) => picture.gauge === gauge && picture.version > setAt)) break;
    }
    times.push(performance.now() - start);
  }
  return times;
}

async function pageRun(page, run) {
  return page.evaluate(async ([name, values]) => {
    const index = window.live.state.live.places.findIndex((place) => place.name === name);
    const image = window.live.images[index];
    const slider = document.querySelector('#inputs .input[data-token="65"] input[type=range]');
    const times = [];
    for (const wanted of values) {
      // The slider keeps to its steps: the value sent is the one it takes.
      slider.value = wanted;
      const value = Number(slider.value);
      // Frames of the change before may still be on their way: the clock
      // starts after them, and stops at the first picture of a frame that
      // holds the new value.
      await new Promise((resolve) => setTimeout(resolve, 80));
      // An <img> takes a new source; a <canvas> is painted (its count grows).
      const seen = new Promise((resolve) => {
        if (image.tagName === "IMG") {
          const observer = new MutationObserver(() => {
            if (window.live.state.variables["65"] !== value) return;
            observer.disconnect();
            resolve(performance.now());
          });
          observer.observe(image, { attributes: true, attributeFilter: ["src"] });
          return;
        }
        const painted = window.live.painted[index] || 0;
        const look = () => {
          const from = window.live.paintedFrom || window.live.state;
          if ((window.live.painted[index] || 0) > painted && from.variables["65"] === value) {
            resolve(performance.now());
          } else {
            requestAnimationFrame(look);
          }
        };
        requestAnimationFrame(look);
      });
      const start = performance.now();
      slider.value = value;  // the page puts shown values back into the slider
      slider.dispatchEvent(new Event("input"));
      times.push((await seen) - start);
    }
    return times;
  }, [vsi, Array.from({ length: changes }, (_, change) => valueOf(run, change))]);
}

async function dragRound(page) {
  const slider = page.locator('#inputs .input[data-token="65"] input[type=range]');
  const box = await slider.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width * 0.2, y);
  await page.mouse.down();
  // Pictures of the VSI: <img> pages counted the frames they took in (each
  // with its pictures), canvas pages count the VSI's pictures painted.
  const shown = () => page.evaluate((name) => {
    const index = window.live.state.live.places.findIndex((place) => place.name === name);
    return window.live.painted ? window.live.painted[index] || 0 : window.live.frames;
  }, vsi);
  const framesBefore = await shown();
  const start = Date.now();
  let step = 0;
  while (Date.now() - start < dragSeconds * 1000) {
    // To and fro across the middle of the slider, as a hand drags.
    const phase = (step++ % 60) / 30;
    const across = phase < 1 ? phase : 2 - phase;
    await page.mouse.move(box.x + box.width * (0.2 + 0.6 * across), y);
    await page.waitForTimeout(15);
  }
  const frames = (await shown()) - framesBefore;
  const seconds = (Date.now() - start) / 1000;
  await page.mouse.up();
  return frames / seconds;
}

function get(url, agent) {
  return new Promise((resolve, reject) => {
    http.get(url, { agent }, (response) => {
      response.resume();
      response.on("end", resolve);
    }).on("error", reject);
  });
}

// Every request on a connection of its own, all opened at once.
async function burstRound(url) {
  const times = await Promise.all(Array.from({ length: burst }, async () => {
    const agent = new http.Agent({ keepAlive: false });
    const start = performance.now();
    await get(url + "api/state", agent);
    return performance.now() - start;
  }));
  return times;
}

// Connections opened one after another, each kept open after its answer
// (as a browser keeps its own for the next request): the time of each.
async function behindIdleRound(url) {
  const agents = [];
  const times = [];
  for (let i = 0; i < idleConnections; ++i) {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    agents.push(agent);
    const start = performance.now();
    await get(url + "api/state", agent);
    times.push(performance.now() - start);
  }
  for (const agent of agents) agent.destroy();
  return times;
}

function describe(label, perRun) {
  const medians = perRun.map(median);
  const all = perRun.flat();
  console.log(`  ${label}: median ${fixed(median(medians))} ms (runs' medians ${fixed(Math.min(...medians))}` +
    `-${fixed(Math.max(...medians))}), 90th percentile ${fixed(percentile(all, 90))} ms, slowest ` +
    `${fixed(Math.max(...all))} ms, ${all.filter((t) => t > 1000).length} of ${all.length} over 1 s ` +
    `(${perRun.length} runs of ${perRun[0].length})`);
}

const setting = benchSetting();
mkdirSync(setting.work, { recursive: true });
const programs = process.argv.flatMap((argument, at) => process.argv[at - 1] === "--program" ? [argument] : [])
  .map((given) => ({ label: given.slice(0, given.indexOf("=")), program: given.slice(given.indexOf("=") + 1) }));
if (programs.length === 0) programs.push({ label: "this", program: setting.program });
const usesPage = only.some((what) => what === "page" || what === "drag");
const browser = usesPage ? await launchBrowser() : null;
const benches = [];
const results = new Map();
const note = (label, figure, value) => {
  const key = figure + "\u0000" + label;
  if (!results.has(key)) results.set(key, []);
  results.get(key).push(value);
};
const pause = (url) => postJson(url + "api/pause", {});
try {
  for (const { label, program } of programs) {
    const workbench = await startWorkbench({ ...setting, program });
    let page = null;
    if (browser) {
      page = await openLivePage(browser, workbench.url, { viewport: { width: 1600, height: 1000 }, problems: [] });
      await page.locator('#inputs .input[data-token="65"]').waitFor();
    }
    await pause(workbench.url);
    benches.push({ label, program, workbench, page });
    console.log(`${label}: ${[...setting.launcher, program].join(" ")}`);
  }
  // Round by round, each program in turn, so that the machine's load falls on all alike.
  for (let run = 0; run < runs; ++run) {
    for (const { label, workbench, page } of benches) {
      if (only.includes("protocol")) note(label, "change to picture, protocol", await protocolRun(workbench.url, run));
      if (page) {
        await pageApi(page, "play", { rate: 18 });
        if (only.includes("page")) note(label, "change to picture, page", await pageRun(page, run));
        if (only.includes("drag")) note(label, "drag", await dragRound(page));
      }
      if (only.includes("connections")) {
        note(label, `${burst} connections opened at once`, await burstRound(workbench.url));
        note(label, `${idleConnections} connections opened one by one and kept open`, await behindIdleRound(workbench.url));
      }
      await pause(workbench.url);
    }
  }
  for (const [key, values] of results) {
    const [figure, label] = key.split("\u0000");
    if (figure === "drag") {
      console.log(`  ${label}: frames (pages with <img>) or VSI pictures painted (with <canvas>) a second while the VSI slider is dragged: median ${fixed(median(values))} ` +
        `(${fixed(Math.min(...values))}-${fixed(Math.max(...values))}; ${values.length} rounds of ${dragSeconds} s)`);
    } else {
      describe(`${label}: ${figure}`, values);
    }
  }
} finally {
  if (browser) await browser.close();
  for (const { workbench } of benches) await stopWorkbench(workbench);
}
