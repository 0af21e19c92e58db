// The live workbench page: the panel as the bench draws it, frame by frame,
// and every control of the protocol (bench/README.md). Everything the
// modules say (names, texts, tooltips) reaches the page through textContent.
"use strict";

const live = {
  state: null,
  serial: 0,
  frames: 0,           // frames received
  images: [],          // one <canvas> per gauge, painted by picture_stream.js
  built: false,
  lastError: "",
  shape: "",           // the windows and places the panel was built for
  windowShown: -1,     // the one window shown, -1: every window
  windowOffsets: [],   // each window's top in the panel
  onState: [],         // called with every state, after the page showed it (layout_editor.js)
};
window.live = live;

const $ = (id) => document.getElementById(id);

function showError(message) {
  live.lastError = message;
  $("error").textContent = message;
}

async function call(operation, body) {
  const response = await fetch("/api/" + operation, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body || {}),
  });
  const answer = await response.json();
  if (!response.ok) {
    showError(answer.error || ("refused: " + response.status));
    throw new Error(answer.error);
  }
  showError("");
  return answer;
}

// One request in flight per kind; while it runs, only the latest wish is kept.
function latestOnly(send) {
  let running = false;
  let pending = null;
  return function (value) {
    pending = value;
    if (running) return;
    running = true;
    (async () => {
      while (pending !== null) {
        const next = pending;
        pending = null;
        try { await send(next); } catch (error) { /* shown already */ }
      }
      running = false;
    })();
  };
}

// The shortest text that reads back as the same double (29.92, not 29.920000000000002).
function numberText(value) {
  if (typeof value === "string") return value;  // "nan", "inf", "-inf"
  return String(value);
}

// "vertical_speed (65)": a token by the catalogue's name, the number beside it.
function tokenText(token) {
  const input = live.inputs && live.inputs.find((i) => i.token === token);
  return input && input.name ? input.name + " (" + token + ")" : "token " + token;
}

const serviceIds = { install: 2, initialise: 4, update: 6, draw: 10, kill: 12 };
const serviceText = (name) => (serviceIds[name] !== undefined ? name + " (" + serviceIds[name] + ")" : name);

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

// ---- the panel -------------------------------------------------------------

const cursorStyles = { hand: "pointer", "up arrow": "n-resize", "down arrow": "s-resize", none: "default" };

function gaugePixel(event, index) {
  const image = live.images[index];
  const gauge = live.state.gauges[index];
  const box = image.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) / box.width * gauge.size[0]);
  const y = Math.floor((event.clientY - box.top) / box.height * gauge.size[1]);
  return {
    gauge: gauge.name,
    x: Math.min(Math.max(x, 0), gauge.size[0] - 1),
    y: Math.min(Math.max(y, 0), gauge.size[1] - 1),
  };
}

// The mouse area under the pointer, outlined as the report draws it.
function showAreaOutline(index, area) {
  const outline = $("area-outline");
  const gauge = live.state.gauges[index];
  if (!area || area.whole_gauge || (area.box[2] === 0 && area.box[3] === 0)) { outline.hidden = true; return; }
  const image = live.images[index];
  const [x, y, w, h] = area.box;
  const scaleX = image.offsetWidth / gauge.size[0];
  const scaleY = image.offsetHeight / gauge.size[1];
  outline.style.left = (image.offsetLeft + x * scaleX) + "px";
  outline.style.top = (image.offsetTop + y * scaleY) + "px";
  outline.style.width = (w * scaleX) + "px";
  outline.style.height = (h * scaleY) + "px";
  outline.hidden = false;
}

function hideHover() {
  live.hovering = null;
  $("hover").hidden = true;
  $("area-outline").hidden = true;
}

const sendHover = latestOnly(async (wish) => {
  const answer = await call("hover", wish.at);
  // An answer that comes after the mouse has left shows nothing.
  if (live.hovering !== wish.index) return;
  const hit = answer.hover;
  const image = live.images[wish.index];
  showAreaOutline(wish.index, hit.area);
  image.style.cursor = cursorStyles[hit.cursor_name] || "default";
  const tip = $("hover");
  if (hit.tooltip && hit.area) {
    tip.textContent = hit.tooltip;
    tip.hidden = false;
    const area = $("panel-area").getBoundingClientRect();
    tip.style.left = (wish.clientX - area.left + 14) + "px";
    tip.style.top = (wish.clientY - area.top + 14) + "px";
  } else {
    tip.hidden = true;
  }
  $("hover-line").textContent = hit.gauge + " (" + hit.x + ", " + hit.y + "): " +
    (hit.area ? "area " + hit.area.number + ", cursor " + hit.cursor_name +
      (hit.tooltip ? ", tooltip \u201c" + hit.tooltip + "\u201d" : "") : "no mouse area");
});

function buildPanel(state) {
  const panel = $("panel");
  // The layout editor's handles stay: a drag goes on while the panel is built again.
  for (const child of [...panel.children]) if (!child.classList.contains("layout-handle")) child.remove();
  live.images = [];
  live.painted = [];
  const windows = state.live.windows;
  let top = 0;
  const offsets = [];
  let width = 0;
  windows.forEach((window_, index) => {
    offsets.push(top);
    if (live.windowShown >= 0 && live.windowShown !== index) return;
    top += window_.height + 8;
    width = Math.max(width, window_.width);
  });
  live.windowOffsets = offsets;
  panel.style.width = width + "px";
  panel.style.height = (top - 8) + "px";
  state.live.places.forEach((place, index) => {
    const image = document.createElement("canvas");
    image.setAttribute("role", "img");
    image.setAttribute("aria-label", place.name);
    image.dataset.gauge = place.name;
    image.width = state.gauges[index].size[0];
    image.height = state.gauges[index].size[1];
    image.style.left = place.place[0] + "px";
    image.style.top = (offsets[place.window] + place.place[1]) + "px";
    image.style.width = place.place[2] + "px";
    image.style.height = place.place[3] + "px";
    image.hidden = live.windowShown >= 0 && live.windowShown !== place.window;
    image.addEventListener("mousemove", (event) => {
      live.hovering = index;
      sendHover({ index, at: gaugePixel(event, index), clientX: event.clientX, clientY: event.clientY });
    });
    image.addEventListener("mouseleave", hideHover);
    image.addEventListener("click", async (event) => {
      const at = gaugePixel(event, index);
      try {
        const answer = await call("click", at);
        const click = answer.click;
        const sent = click.key_events.map((e) => keyEventText(e.event)).join(", ");
        $("click-line").textContent = "click on " + click.gauge + " (" + click.x + ", " + click.y + "): " +
          (click.area ? "area " + click.area.number + ", " + (sent ? "sent " + sent : "no key event sent")
            : "no mouse area");
      } catch (error) { /* shown */ }
    });
    panel.appendChild(image);
    live.images.push(image);
  });
  const outline = element("div", undefined, "area-outline");
  outline.id = "area-outline";
  outline.hidden = true;
  panel.appendChild(outline);
  fitPanel();
}

// "gear_toggle (65570)": a key event by the catalogue's name, the number beside it.
function keyEventText(event, name) {
  const names = live.state && live.state.live.key_event_names;
  const known = name || (names && names[String(event)]);
  return known ? known + " (" + event + ")" : "key event " + event;
}

// The panel scaled to the room it has: the width of its column, and a height
// that leaves the gauges' values and the log starting above the fold. Its
// box takes the scaled size: no empty band under it.
function fitPanel() {
  const panel = $("panel");
  const box = $("panel-box");
  const area = $("panel-area");
  const style = getComputedStyle(area);
  const available = area.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  const width = parseFloat(panel.style.width) || 1;
  const height = parseFloat(panel.style.height) || 1;
  // Room under it for the hover lines and the first rows of values and log.
  const top = box.getBoundingClientRect().top + window.scrollY;
  const room = Math.max(0.35 * window.innerHeight, window.innerHeight - top - 180);
  // While the layout editor is open the panel takes its column's width: room to place gauges.
  const editing = document.body.classList.contains("editing");
  const scale = Math.min(1.5, available / width, editing ? Infinity : room / height);
  panel.style.transform = "scale(" + scale + ")";
  box.style.width = (width * scale) + "px";
  box.style.height = (height * scale) + "px";
  // The variables beside it scroll within the panel's height, so that the
  // values and the log start right under the panel, above the fold.
  $("side").style.maxHeight = Math.max(240, area.getBoundingClientRect().height) + "px";
  live.scale = scale;
}
window.addEventListener("resize", fitPanel);
new MutationObserver(() => { if (live.images.length) fitPanel(); })
  .observe(document.body, { attributes: true, attributeFilter: ["class"] });

// ---- inputs ----------------------------------------------------------------

// `at`: when the change was made, for the change-to-picture time shown.
const sendValues = latestOnly(async ({ values, at }) => {
  const answer = await call("set", { variables: values });
  if (live.noteChange) live.noteChange(at, answer.live.serial);
});

function rangeOf(input) {
  if (input.range) return input.range;
  const value = typeof input.value === "number" ? Math.abs(input.value) : 0;
  const reach = Math.max(100, Math.pow(10, Math.ceil(Math.log10(value + 1))));
  return [-reach, reach];
}

function buildInputs(state) {
  const box = $("inputs");
  box.replaceChildren();
  for (const input of state.live.inputs) {
    const row = element("div", undefined, "input");
    row.dataset.token = input.token;
    const label = element("label",
      (input.name ? input.name + " (" + input.token + ")" : "token " + input.token) +
      (input.unit ? ", " + input.unit : "") + " \u2014 " + input.read_by.join(", "));
    const [low, high] = rangeOf(input);
    const slider = document.createElement("input");
    slider.type = "range";
    slider.min = low;
    slider.max = high;
    slider.step = (high - low) / 1000;
    slider.setAttribute("aria-label", "token " + input.token);
    const number = document.createElement("input");
    number.type = "text";
    number.setAttribute("aria-label", "value of token " + input.token);
    const range = element("span", "from " + numberText(low) + " to " + numberText(high) + (input.unit ? " " + input.unit : ""), "range");
    const value = typeof input.value === "number" ? input.value : 0;
    slider.value = value;
    number.value = numberText(input.value);
    slider.addEventListener("input", () => {
      number.value = slider.value;
      sendValues({ values: { [input.token]: Number(slider.value) }, at: performance.now() });
    });
    number.addEventListener("change", () => {
      const text = number.value.trim();
      const given = (text === "nan" || text === "inf" || text === "-inf") ? text : Number(text);
      if (typeof given === "number" && !Number.isFinite(given)) { showError("not a number: " + text); return; }
      if (typeof given === "number") slider.value = given;
      sendValues({ values: { [input.token]: given }, at: performance.now() });
    });
    row.append(label, slider, number, range);
    box.appendChild(row);
  }
}

function updateInputs(state) {
  const rows = $("inputs").children;
  if (rows.length !== state.live.inputs.length) { buildInputs(state); return; }
  state.live.inputs.forEach((input, i) => {
    const number = rows[i].querySelector("input[type=text]");
    if (document.activeElement !== number && document.activeElement !== rows[i].querySelector("input[type=range]")) {
      number.value = numberText(input.value);
      if (typeof input.value === "number") rows[i].querySelector("input[type=range]").value = input.value;
    }
  });
}

function updateNamed(state) {
  const box = $("named");
  const names = state.named_variables.map((v) => v.name).join("\n");
  if (box.dataset.names !== names) {
    box.dataset.names = names;
    box.replaceChildren();
    for (const variable of state.named_variables) {
      const row = element("div", undefined, "input");
      const label = element("label", variable.name + " (type " + variable.type + ")");
      const number = document.createElement("input");
      number.type = "number";
      number.min = 0;
      number.setAttribute("aria-label", "named variable " + variable.name);
      const write = element("button", "Write");
      write.type = "button";
      write.addEventListener("click", () => {
        call("set", { named: { [variable.name]: Number(number.value) } }).catch(() => {});
      });
      row.append(label, number, write);
      row.dataset.name = variable.name;
      box.appendChild(row);
    }
  }
  state.named_variables.forEach((variable, i) => {
    const number = box.children[i].querySelector("input");
    if (document.activeElement !== number) number.value = variable.value;
  });
}

// ---- values and logs -------------------------------------------------------

// "altitude 12800 ft": what an element reads, by the catalogue's names, with units.
function sourcesText(sources) {
  return (sources || []).map((s) => (s.name ? s.name : "token " + s.token) + " " + numberText(s.value) +
    (s.unit ? " " + s.unit : "") + (!s.source || s.source === "value" || s.source === "text" ? "" : " as " + s.source))
    .join(", ");
}

function elementText(e) {
  const shown = e.text !== undefined ? "\u201c" + e.text + "\u201d" :
    e.values.map((v, i) => (e.values.length > 1 && e.value_names && e.value_names[i] ? e.value_names[i] + " " : "") +
      numberText(v)).join(", ");
  const reads = sourcesText(e.sources);
  return e.index + " " + e.kind + (e.bitmap && e.bitmap !== "-1" ? " " + e.bitmap : "") + ": " +
    (shown || "\u2014") + (e.hidden ? " (hidden)" : "") + (reads ? " \u2190 " + reads : "");
}

function updateGauges(state) {
  const box = $("gauges");
  const places = state.live.places || [];
  state.gauges.forEach((gauge, g) => {
    let block = box.children[g];
    // Built afresh when the gauges or their element counts change (a panel
    // opened at frame -1 has no element values yet).
    if (!block || block.dataset.gauge !== gauge.name ||
        block.querySelector("table").children.length !== gauge.elements.length) {
      const fresh = element("div", undefined, "gauge");
      fresh.dataset.gauge = gauge.name;
      fresh.appendChild(element("div", gauge.name, "name"));
      const table = document.createElement("table");
      gauge.elements.forEach(() => table.appendChild(document.createElement("tr")));
      fresh.appendChild(table);
      if (block) box.replaceChild(fresh, block); else box.appendChild(fresh);
      block = fresh;
    }
    const killed = Boolean(places[g] && places[g].killed);
    block.classList.toggle("killed", killed);
    block.querySelector(".name").textContent = gauge.name + (killed ? " \u2014 killed: not driven until re-created" : "");
    const rows = block.querySelector("table").children;
    gauge.elements.forEach((e, i) => {
      const text = elementText(e);
      if (rows[i].textContent !== text) {
        rows[i].replaceChildren(element("td", text));
        rows[i].dataset.values = JSON.stringify(e.values);
      }
    });
  });
  while (box.children.length > state.gauges.length) box.lastChild.remove();
  // The killed gauge's picture greyed and labelled.
  live.images.forEach((image, g) => {
    const killed = Boolean(places[g] && places[g].killed);
    image.classList.toggle("killed", killed);
    image.title = killed ? state.gauges[g].name + ": killed, not driven until re-created" : "";
    let label = image.nextElementSibling && image.nextElementSibling.classList.contains("killed-label")
      ? image.nextElementSibling : null;
    if (killed && !label) {
      label = element("div", "killed", "killed-label");
      label.style.left = image.style.left;
      label.style.top = image.style.top;
      image.after(label);
    } else if (!killed && label) {
      label.remove();
    }
  });
}

function fillLog(id, entries) {
  const list = $(id);
  const texts = entries.slice(-200);
  const joined = texts.join("\n");
  if (list.dataset.joined === joined) return;
  list.dataset.joined = joined;
  list.replaceChildren(...texts.map((text) => element("li", text)));
  list.scrollTop = list.scrollHeight;
}

function updateLogs(state) {
  fillLog("key-events", state.key_events.map((e) =>
    "frame " + e.first_frame + (e.last_frame !== e.first_frame ? "\u2013" + e.last_frame : "") + ": " +
    keyEventText(e.event, e.name) + " (value " + e.value + ") from " + e.gauge + " at " + e.cause +
    (e.count > 1 ? ", " + e.count + " times" : "") + (e.responses ? ": " + e.responses.join(", ") : "")));
  fillLog("named-changes", state.named_changes.map((c) =>
    "frame " + c.frame + ": " + c.name + " " + (c.before === null ? "registered" : c.before) + " \u2192 " +
    (c.after === null ? "withdrawn" : c.after) + " (" + c.by + ")"));
  fillLog("lookups", state.live.calls.filter((c) => c.lookups.length > 0).map((c) =>
    "frame " + c.frame + " " + c.gauge + " " + serviceText(c.service_name) + ": " + c.lookups.map(tokenText).join(", ")));
  fillLog("sound-calls", state.live.sound_calls.map((c) => {
    const s = c.sound;
    const parts = [];
    if (s.attached) parts.push("attached " + s.attached);
    if (s.detached) parts.push("detached " + s.detached);
    if (s.play_calls) parts.push("play " + s.play_calls);
    if (s.stop_calls) parts.push("stop " + s.stop_calls);
    if (s.terminate_calls) parts.push("terminate " + s.terminate_calls);
    return "frame " + c.frame + " " + c.gauge + " " + serviceText(c.service_name) + ": " + parts.join(", ");
  }));
  const library = state.live.sound_library;
  const counts = state.sound;
  $("sound-line").textContent = "library " + (library.present ? "present" : "absent") +
    (library.mapped ? ", mapped" : ", not mapped") + "; attached " + counts.attached + ", detached " +
    counts.detached + ", play " + counts.play_calls + ", stop " + counts.stop_calls + ", terminate " +
    counts.terminate_calls;
}

function updateControls(state) {
  $("play").textContent = state.live.playing ? "Pause" : "Play";
  const select = $("service-gauge");
  if (select.options.length !== state.gauges.length + 1) {
    while (select.options.length > 1) select.remove(1);
    for (const gauge of state.gauges) select.add(new Option(gauge.name, gauge.name));
  }
  // Kill and re-create is for one gauge.
  $("recreate").disabled = select.value === "";
  $("recreate").title = select.value === "" ? "choose one gauge in \u201cto\u201d to kill and re-create it"
    : "kill " + select.value + " and make a new one from its loaded module";
  const scenario = state.live.scenario;
  const scrub = $("scrub");
  scrub.disabled = !scenario;
  $("unload").disabled = !scenario;
  if (scenario) {
    scrub.max = scenario.frames - 1;
    if (document.activeElement !== scrub) scrub.value = state.live.frame;
    $("scrub-label").textContent = "frame " + state.live.frame + " of " + (scenario.frames - 1) + " (" +
      scenario.label + (scenario.by_hand ? ", changed by hand" : "") + ")";
  } else {
    $("scrub-label").textContent = "no scenario loaded";
  }
  updateRecording(state);
  $("status").textContent = "frame " + state.live.frame + ", " + state.frames + " cycles, " +
    (state.live.playing ? "playing at " + state.live.rate + " updates/s" : "paused");
}

// The windows and the gauges' places a panel is built for: built again when
// they change (the layout editor), each canvas keeping what it showed.
live.shapeOf = (state) => JSON.stringify([state.live.windows, state.live.places.map((p) => [p.name, p.window, p.place])]);

function rebuildPanel(state) {
  const old = live.images;
  buildPanel(state);
  old.forEach((canvas, i) => {
    const now = live.images[i];
    if (now && now.width === canvas.width && now.height === canvas.height) now.getContext("2d").drawImage(canvas, 0, 0);
  });
  live.shape = live.shapeOf(state);
}

// What a recording saved now would hold, and why it would not replay
// faithfully; Save only when a cycle was flown.
function updateRecording(state) {
  const recorded = state.live.recorded || { frames: 0, values: 0, named_writes: 0, clicks: 0 };
  const reasons = state.live.not_recordable || [];
  const plural = (n, word) => n + " " + word + (n === 1 ? "" : "s");
  const save = $("save-record");
  save.disabled = recorded.frames < 1;
  let text;
  if (recorded.frames < 1) {
    text = "recording: nothing yet \u2014 press Play or Step to fly a cycle";
  } else {
    text = "recording " + plural(recorded.frames, "frame") + ": " + plural(recorded.values, "value") + " set, " +
      plural(recorded.clicks, "click") + ", " + plural(recorded.named_writes, "named write");
  }
  $("record-line").textContent = text;
  $("record-line").classList.toggle("recording", recorded.frames >= 1 && reasons.length === 0);
  $("record-reasons").textContent = reasons.length ?
    "not a faithful recording: " + reasons.join("; ") + " (Restart and record starts a clean one)" : "";
}

// A frame's state, whose pictures picture_stream.js paints.
function show(state) {
  live.inputs = state.live.inputs;
  if (!live.built) {
    buildPanel(state);
    buildInputs(state);
    live.built = true;
    live.shape = live.shapeOf(state);
  } else if (live.shapeOf(state) !== live.shape) {
    rebuildPanel(state);
  }
  updateInputs(state);
  updateNamed(state);
  updateGauges(state);
  updateLogs(state);
  updateControls(state);
  live.state = state;
  live.serial = state.live.serial;
  live.frames += 1;
  for (const listener of live.onState) listener(state);
}

// ---- controls --------------------------------------------------------------

function wire() {
  $("play").addEventListener("click", () => call(live.state && live.state.live.playing ? "pause" : "play").catch(() => {}));
  $("step").addEventListener("click", () => {
    const count = Number($("step-count").value) || 1;
    call("pause").then(() => call("cycle", { count })).catch(() => {});
  });
  $("service-id").addEventListener("change", () => { $("service-other").hidden = $("service-id").value !== "other"; });
  $("service-send").addEventListener("click", () => {
    const chosen = $("service-id").value;
    const service = chosen === "other" ? Number($("service-other").value) : chosen;
    const gauge = $("service-gauge").value;
    call("service", gauge ? { gauge, service } : { service }).catch(() => {});
  });
  $("service-gauge").addEventListener("change", () => { if (live.state) updateControls(live.state); });
  $("recreate").addEventListener("click", () => {
    const gauge = $("service-gauge").value;
    if (!gauge) { showError("choose the gauge to kill and re-create"); return; }
    call("recreate", { gauge }).catch(() => {});
  });
  $("sound").addEventListener("change", () => call("sound", { presence: $("sound").value }).catch(() => {}));
  // A fresh panel at its first frame, drawn: one cycle flown, paused, recording from here.
  $("restart").addEventListener("click", () => call("restart").then(() => call("cycle", { count: 1 })).catch(() => {}));
  $("unload").addEventListener("click", () => call("unload").catch(() => {}));
  $("save-record").addEventListener("click", async () => {
    const response = await fetch("/api/record");
    const answer = await response.json();
    if (!response.ok) { showError(answer.error); return; }
    // The reasons it would not replay faithfully are on the page; the download says so too.
    if (answer.not_recordable && answer.not_recordable.length) {
      showError("saved, but not a faithful recording: " + answer.not_recordable.join("; "));
    }
    const blob = new Blob([JSON.stringify(answer.scenario, null, 1)], { type: "application/json" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "recorded-scenario.json";
    link.click();
  });
  $("scenario-file").addEventListener("change", async () => {
    const file = $("scenario-file").files[0];
    if (!file) return;
    call("scenario", { scenario: await file.text(), label: file.name }).catch(() => {});
  });
  const seek = latestOnly((frame) => call("seek", { frame }));
  $("scrub").addEventListener("input", () => seek(Number($("scrub").value)));
}

live.show = show;
wire();
