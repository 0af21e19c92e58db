// The live workbench as a page of another origin sees it in a real
// browser: every request such a page can send without the workbench's leave
// (a no-cors fetch, a form with enctype=text/plain, a picture) changes
// nothing and reveals nothing, and a request reaching the workbench under
// another name (a name that resolves to 127.0.0.1) is refused.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, test } from "node:test";

import { benchSetting, postJson, startLive, stopLive } from "./live_support.mjs";

const setting = benchSetting();
let workbench, browser;
let elsewhere;  // the other origin: a tiny server of its own on another port
let elsewhereUrl;

// What the page of the other origin does, against the workbench at `target`.
function attackPage(target) {
  return `<!DOCTYPE html><html><body><iframe name="sink"></iframe><script>
const target = ${JSON.stringify(target)};
const outcome = {};
window.outcome = outcome;
function submitForm(path, name, value) {
  return new Promise((resolve) => {
    const form = document.createElement("form");
    form.method = "POST";
    form.enctype = "text/plain";
    form.action = target + path;
    form.target = "sink";
    const field = document.createElement("input");
    field.name = name;
    field.value = value;
    form.appendChild(field);
    document.body.appendChild(form);
    const sink = document.querySelector("iframe");
    sink.addEventListener("load", () => resolve(), { once: true });
    form.submit();
  });
}
async function simple(path, body) {
  try {
    await fetch(target + path, { method: "POST", mode: "no-cors", headers: { "Content-Type": "text/plain" }, body });
    return "sent";
  } catch (error) {
    return "failed: " + error;
  }
}
async function run() {
  outcome.set = await simple("api/set", JSON.stringify({ variables: { 65: 4321 } }));
  outcome.play = await simple("api/play", JSON.stringify({ rate: 0.001 }));
  outcome.cycle = await simple("api/cycle", "{}");
  // A form's name=value body that parses as JSON when the name holds its start.
  await submitForm("api/scenario", '{"scenario": {"rate": 5, "duration": 1}, "label": "x", "y": "', '"}');
  await submitForm("api/set", '{"variables": {"65": 999, "x": "', '"}}');
  outcome.picture = await new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve({ loaded: true, width: image.naturalWidth, height: image.naturalHeight });
    image.onerror = () => resolve({ loaded: false });
    image.src = target + "api/picture/ZEL2_VSI";
  });
  try {
    const answer = await fetch(target + "api/state");
    outcome.read = "read " + (await answer.text()).length + " bytes";
  } catch (error) {
    outcome.read = "failed";
  }
  outcome.quit = await simple("api/quit", "{}");
  await submitForm("api/quit", '{"x": "', '"}');
  outcome.done = true;
}
run();
</script></body></html>`;
}

const stateOf = async () => (await fetch(workbench.url + "api/state")).json();
const post = (operation, body) => postJson(workbench.url + "api/" + operation, body);

before(async () => {
  // A name of the attacker's that resolves to the workbench's address.
  ({ workbench, browser } = await startLive(setting,
    { browserArgs: [`--host-resolver-rules=MAP rebound.example.test 127.0.0.1`] }));
  const port = new URL(workbench.url).port;
  elsewhere = createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(attackPage(workbench.url));
  });
  await new Promise((resolve) => elsewhere.listen(0, "127.0.0.1", resolve));
  elsewhereUrl = `http://127.0.0.1:${elsewhere.address().port}/`;
  assert.notEqual(String(elsewhere.address().port), port);
});

after(async () => {
  if (elsewhere) elsewhere.close();
  await stopLive({ workbench, browser });
});

test("a page of another origin changes nothing, reads nothing and cannot quit the workbench", async () => {
  await post("pause");
  const before = await stateOf();
  const page = await browser.newPage();
  await page.goto(elsewhereUrl);
  await page.waitForFunction(() => window.outcome && window.outcome.done, null, { timeout: 60000 });
  const outcome = await page.evaluate(() => window.outcome);
  await page.close();
  assert.equal(outcome.set, "sent", "the simple requests did reach the workbench");
  assert.deepEqual(outcome.picture, { loaded: false }, "the picture tells nothing of the gauge");
  assert.equal(outcome.read, "failed");
  assert.equal(workbench.child.exitCode, null, "the workbench still runs");
  assert.deepEqual(await stateOf(), before, "nothing changed, not even the serial");
});

test("a request for another name that resolves to the workbench is refused", async () => {
  const port = new URL(workbench.url).port;
  const page = await browser.newPage();
  for (const path of ["api/state", "live/index.html", "api/picture/ZEL2_VSI"]) {
    const response = await page.goto(`http://rebound.example.test:${port}/${path}`);
    assert.equal(response.status(), 403, path);
    assert.match(JSON.parse(await response.text()).error, /^Host "rebound\.example\.test:\d+": this workbench answers only/);
  }
  await page.close();
});

test("the workbench's own page still drives it", async () => {
  const page = await browser.newPage();
  await page.goto(workbench.url);
  await page.waitForFunction(() => window.live && window.live.state);
  const before = await stateOf();
  await page.click("#step");
  await page.waitForFunction((frames) => window.live.state.frames > frames, before.frames);
  assert.equal((await stateOf()).frames, before.frames + 1);
  await page.close();
});
