// What the browser tests and the live figures share: a gauge-bench serve on
// a free port, and Chromium (the one on PATH, or $CHROMIUM) driven by
// playwright-core from web/.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { accessSync, constants, mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "..", "web", "package.json"));
const { chromium } = require("playwright-core");

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(folder, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch { /* not here */ }
    }
  }
  throw new Error("no chromium on PATH: install Debian's chromium (scripts/install-dependencies.sh) or set CHROMIUM");
}

// `extra`: more Chromium switches (a test of its own may map host names).
export async function launchBrowser(extra = []) {
  const args = [...extra, "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run"];
  // Chromium will not start as root without it; nobody else needs it.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

// The program and where it works (made if missing), from the environment
// the test runner sets.
export function benchSetting() {
  const program = process.env.GAUGE_BENCH;
  if (!program) throw new Error("GAUGE_BENCH names the gauge-bench program to test");
  const work = process.env.GAUGE_BENCH_WORK || process.cwd();
  mkdirSync(work, { recursive: true });
  return {
    program,
    launcher: process.env.GAUGE_BENCH_LAUNCHER ? [process.env.GAUGE_BENCH_LAUNCHER] : [],
    gauges: process.env.GAUGE_BENCH_GAUGES,
    work,
  };
}

export function bench(setting, ...args) {
  const [command, ...rest] = [...setting.launcher, setting.program, ...args];
  const done = spawnSync(command, rest, { cwd: setting.work, encoding: "utf8", timeout: 600000 });
  if (done.status !== 0) throw new Error(`${command} ${rest.join(" ")} exited ${done.status}: ${done.stderr}`);
  return done.stdout;
}

export function startWorkbench(setting, ...extra) {
  const args = [...setting.launcher, setting.program, "serve", "--port", "0"];
  if (setting.gauges) args.push("--gauges", setting.gauges);
  args.push(...extra);
  // A process group of its own: signals meant for the browser never reach it.
  const child = spawn(args[0], args.slice(1), { cwd: setting.work, stdio: ["ignore", "pipe", "pipe"], detached: true });
  let errors = "";
  child.stderr.on("data", (chunk) => { errors += chunk; });
  return new Promise((resolve, reject) => {
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(seen);
      if (match) resolve({ child, url: match[0], errors: () => errors, output: () => seen });
    });
    child.on("exit", (code) => reject(new Error(`gauge-bench serve ended (${code}) before serving: ${errors}`)));
  });
}

// A request of the workbench's own, from outside any page: `body` as JSON.
export function postJson(url, body) {
  return fetch(url, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body || {}) });
}

export async function stopWorkbench(workbench) {
  const ended = new Promise((resolve) => workbench.child.on("exit", (code) => resolve(code)));
  await postJson(workbench.url + "api/quit", {});
  return ended;
}

// A workbench (serve with `serveArgs` after its own) and Chromium (with
// `browserArgs`), started for one test file.
export async function startLive(setting, { serveArgs = [], browserArgs = [] } = {}) {
  const workbench = await startWorkbench(setting, ...serveArgs);
  try {
    return { workbench, browser: await launchBrowser(browserArgs) };
  } catch (error) {
    await stopWorkbench(workbench).catch(() => {});
    throw error;
  }
}

// Closes what startLive started (either may be missing when a start
// failed): the workbench must quit cleanly when asked.
export async function stopLive({ workbench, browser } = {}) {
  if (browser) await browser.close();
  if (workbench) assert.equal(await stopWorkbench(workbench), 0, workbench.errors());
}

// The workbench's page in a new tab at `viewport`, once it has taken in more
// than `frames` frames. Uncaught errors (and, with `consoleErrors`, console
// errors) are pushed onto `problems`.
export async function openLivePage(browser, url, { viewport, problems, frames = 3, consoleErrors = true }) {
  const page = await browser.newPage({ viewport });
  if (consoleErrors) page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.goto(url);
  await page.waitForFunction((least) => window.live && window.live.frames > least, frames);
  return page;
}

// startLive, then the page opened by openLivePage (`options` hold both's).
export async function startLivePage(setting, options) {
  const started = await startLive(setting, options);
  try {
    return { ...started, page: await openLivePage(started.browser, started.workbench.url, options) };
  } catch (error) {
    await stopLive(started).catch(() => {});
    throw error;
  }
}

// An operation of the live protocol sent by the page itself (its origin,
// its cookies): `body` as JSON, the answer's JSON back.
export function pageApi(page, operation, body) {
  return page.evaluate(async ([name, data]) => {
    const response = await fetch("/api/" + name, {
      method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(data || {}),
    });
    return response.json();
  }, [operation, body]);
}

// Where pixel (x, y) of a gauge's picture lies on the page.
export async function gaugePagePoint(page, name, x, y) {
  const size = await page.evaluate((n) => window.live.state.gauges.find((g) => g.name === n).size, name);
  const box = await page.locator(`#panel canvas[data-gauge="${name}"]`).boundingBox();
  return { x: box.x + (x + 0.5) * box.width / size[0], y: box.y + (y + 0.5) * box.height / size[1] };
}
