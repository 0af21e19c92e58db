// The live workbench's layout editor and window picker, beside live.js (whose
// call and rebuildPanel it uses). In "edit layout" mode each gauge
// and placeholder gets a handle: drag it to move the gauge, drag its corner to
// resize it (Shift keeps its proportions), arrow keys nudge the chosen one by
// a pixel (Shift: ten). The gauges keep running meanwhile. Every change goes
// to the workbench at once, which writes it into the panel file's text;
// Save writes the file. Names reach the page through textContent only.
"use strict";

const editor = {
  on: false,
  layout: null,      // the workbench's layout state (POST /api/layout)
  chosen: null,      // {window, key} of the chosen item
  handles: [],
  placeholderShape: "",
  wanted: new Map(),  // "window/key" -> the place asked for, while moves are on their way
};
window.layoutEditor = editor;

const byId = (id) => document.getElementById(id);

function made(tag, attributes, text) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

// ---- the bar ---------------------------------------------------------------

function buildBar() {
  const bar = made("section", { id: "layout-editor", class: "bar" });
  const pickerLabel = made("label", { id: "window-picker-label" }, "window ");
  const picker = made("select", { id: "window-picker" });
  pickerLabel.appendChild(picker);
  const toggle = made("button", { id: "layout-edit", type: "button", "aria-pressed": "false" }, "Edit layout");
  const fields = made("span", { id: "layout-fields", class: "group", hidden: "" });
  fields.appendChild(made("span", { id: "layout-chosen", class: "layout-chosen" }, "no gauge chosen"));
  for (const [id, label] of [["x", "x"], ["y", "y"], ["w", "w"], ["h", "h"]]) {
    const field = made("label", {}, label + " ");
    field.appendChild(made("input", { id: "layout-" + id, type: "number", step: "1" }));
    fields.appendChild(field);
  }
  const moveTo = made("label", {}, "in ");
  moveTo.appendChild(made("select", { id: "layout-window", "aria-label": "window of the gauge" }));
  fields.appendChild(moveTo);
  fields.appendChild(made("button", { id: "layout-remove", type: "button" }, "Remove"));
  const tools = made("span", { id: "layout-tools", class: "group", hidden: "" });
  const snap = made("label", {}, "snap ");
  const grid = made("select", { id: "layout-snap" });
  for (const step of [1, 5, 10, 20]) grid.appendChild(made("option", { value: String(step) }, step === 1 ? "off" : step + " px"));
  snap.appendChild(grid);
  tools.appendChild(snap);
  const add = made("label", {}, "add ");
  add.appendChild(made("select", { id: "layout-add-module", "aria-label": "module to add" }));
  tools.appendChild(add);
  tools.appendChild(made("button", { id: "layout-add", type: "button" }, "Add"));
  tools.appendChild(made("button", { id: "layout-save", type: "button" }, "Save"));
  tools.appendChild(made("button", { id: "layout-save-as", type: "button", title: "download the panel.cfg with the changes" }, "Save as\u2026"));
  bar.append(pickerLabel, toggle, fields, tools, made("span", { id: "layout-status", class: "status" }));
  byId("controls").after(bar);

  picker.addEventListener("change", () => {
    live.windowShown = Number(picker.value);
    showWindowPicked();
  });
  toggle.addEventListener("click", () => setEditing(!editor.on));
  for (const id of ["x", "y", "w", "h"]) {
    byId("layout-" + id).addEventListener("change", () => {
      const item = chosenItem();
      if (!item) return;
      const place = ["x", "y", "w", "h"].map((k) => Math.round(Number(byId("layout-" + k).value)));
      if (place.some((n) => !Number.isFinite(n))) return;
      sendMove(item, place);
    });
  }
  byId("layout-window").addEventListener("change", () => {
    const item = chosenItem();
    if (!item) return;
    const to = editor.layout.windows[Number(byId("layout-window").value)];
    sendMove(item, item.place, to.section);
  });
  byId("layout-remove").addEventListener("click", () => {
    const item = chosenItem();
    if (!item) return;
    editor.chosen = null;
    layoutCall("layout_remove", { window: sectionOf(item), key: item.key });
  });
  byId("layout-add").addEventListener("click", () => {
    const module = byId("layout-add-module").value;
    if (!module) return;
    const item = chosenItem();
    const w = item ? item.window : Math.max(0, live.windowShown);
    layoutCall("layout_add", { window: editor.layout.windows[w].section, module, x: 10, y: 10 }).then((answer) => {
      // The new line is the window's last gauge: chosen, to be placed.
      const added = answer.layout.items.filter((i) => i.kind === "gauge" && i.window === w).pop();
      if (added) choose({ window: w, key: added.key });
    });
  });
  byId("layout-save").addEventListener("click", () => {
    layoutCall("layout_save").then((answer) => {
      const saved = answer.saved;
      byId("layout-status").textContent = saved.written
        ? "saved " + saved.file + " (the previous file is " + saved.backup + ")"
        : "nothing changed: " + saved.file + " not written";
    });
  });
  byId("layout-save-as").addEventListener("click", saveAs);
  document.addEventListener("keydown", nudge);
}

function showWindowPicked() {
  if (!live.state) return;
  rebuildPanel(live.state);
  showPlaceholders(live.state, true);
  editor.noBackgrounds = null;
  showBackgrounds(live.state);
  showWindowFrames(live.state);
  if (editor.on) buildHandles();
}

async function saveAs() {
  try {
    const answer = await call("layout_text");
    // One character a byte: the file's own encoding, unchanged.
    const bytes = Uint8Array.from(answer.bytes, (c) => c.charCodeAt(0));
    const link = made("a", { download: "panel.cfg" });
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.click();
    byId("layout-status").textContent = "the panel.cfg with the changes is downloaded";
  } catch (error) { /* shown */ }
}

function fillPicker(state) {
  const picker = byId("window-picker");
  const windows = state.live.windows;
  const wanted = JSON.stringify(windows.map((w) => [w.section, w.title]));
  if (picker.dataset.windows === wanted) return;
  picker.dataset.windows = wanted;
  picker.replaceChildren(made("option", { value: "-1" }, "every window"));
  windows.forEach((w, i) => picker.appendChild(made("option", { value: String(i) }, windowName(w))));
  picker.value = String(live.windowShown);
  byId("window-picker-label").hidden = windows.length < 2;
}

function windowName(w) {
  return w.section + (w.title ? " \u2014 " + w.title : "") + (w.texture ? " (virtual cockpit " + w.texture + ")" : "");
}

// ---- placeholders ----------------------------------------------------------

// Gauges whose module the bench could not load, as labelled boxes at their places.
function showPlaceholders(state, again) {
  const placeholders = state.placeholders || [];
  const shape = JSON.stringify([placeholders, live.windowShown, live.windowOffsets]);
  if (!again && shape === editor.placeholderShape && byId("panel").querySelector(".placeholder-box") !== null === (placeholders.length > 0)) return;
  editor.placeholderShape = shape;
  for (const box of byId("panel").querySelectorAll(".placeholder-box")) box.remove();
  for (const p of placeholders) {
    const w = state.live.windows.findIndex((win) => win.section === p.window);
    if (w < 0 || (live.windowShown >= 0 && live.windowShown !== w)) continue;
    const box = made("div", { class: "placeholder-box", title: p.source });
    box.dataset.window = p.window;
    box.dataset.key = p.key;
    const [x, y, width, height] = p.place;
    Object.assign(box.style, { left: x + "px", top: (live.windowOffsets[w] + y) + "px", width: width + "px", height: height + "px" });
    box.append(made("div", { class: "placeholder-name" }, p.module + "!" + p.gauge), made("div", { class: "placeholder-reason" }, p.reason));
    byId("panel").appendChild(box);
  }
}

// ---- backgrounds -----------------------------------------------------------

// Each window's background (file= bitmap or background colour), under its gauges.
function showBackgrounds(state) {
  const panel = byId("panel");
  if (panel.querySelector(".window-background") !== null || editor.noBackgrounds === live.shape) return;
  let any = false;
  state.live.windows.forEach((w, i) => {
    if (!w.background || (live.windowShown >= 0 && live.windowShown !== i)) return;
    any = true;
    const image = made("img", { class: "window-background", alt: "" });
    image.src = "/api/background/" + i;
    Object.assign(image.style, { left: "0px", top: live.windowOffsets[i] + "px", width: w.width + "px", height: w.height + "px" });
    panel.prepend(image);
  });
  if (!any) editor.noBackgrounds = live.shape;
}

// Each window's outline and name, when the panel has more than one.
function showWindowFrames(state) {
  const panel = byId("panel");
  const windows = state.live.windows;
  if (windows.length < 2 || panel.querySelector(".window-frame") !== null) return;
  windows.forEach((w, i) => {
    if (live.windowShown >= 0 && live.windowShown !== i) return;
    const frame = made("div", { class: "window-frame" });
    Object.assign(frame.style, { left: "0px", top: live.windowOffsets[i] + "px", width: w.width + "px", height: w.height + "px" });
    frame.appendChild(made("span", { class: "window-name" }, windowName(w)));
    panel.appendChild(frame);
  });
}

// ---- editing ---------------------------------------------------------------

async function setEditing(on) {
  editor.on = on;
  document.body.classList.toggle("editing", on);
  byId("layout-edit").setAttribute("aria-pressed", String(on));
  byId("layout-edit").textContent = on ? "Done editing" : "Edit layout";
  byId("layout-fields").hidden = !on;
  byId("layout-tools").hidden = !on;
  if (on) {
    try { await layoutCall("layout"); } catch (error) { showError(String(error.message || error)); }
  } else {
    for (const handle of editor.handles) handle.remove();
    editor.handles = [];
  }
}

async function layoutCall(operation, body) {
  const answer = await call(operation, body);
  if (answer.layout) takeLayout(answer.layout);
  return answer;
}

function takeLayout(layout) {
  // An answer to an earlier move must not undo a later one still on its way.
  for (const item of layout.items) {
    const wanted = editor.wanted.get(item.window + "/" + item.key);
    if (wanted) item.place = wanted.slice();
  }
  editor.layout = layout;
  const modules = byId("layout-add-module");
  const names = JSON.stringify(layout.modules);
  if (modules.dataset.names !== names) {
    modules.dataset.names = names;
    modules.replaceChildren(...layout.modules.map((name) => made("option", { value: name }, name)));
  }
  const windows = byId("layout-window");
  windows.replaceChildren(...layout.windows.map((w, i) => made("option", { value: String(i) }, windowName(w))));
  byId("layout-save").disabled = layout.file === null;
  byId("layout-save").title = layout.save_refused || "write " + layout.file + " (the previous file kept as .bak)";
  byId("layout-status").textContent = (layout.file === null ? layout.save_refused : layout.file) +
    (layout.edited ? " \u2014 changed, not saved" : "");
  if (editor.on) buildHandles();
  showChosen();
}

const sectionOf = (item) => editor.layout.windows[item.window].section;

function chosenItem() {
  if (!editor.chosen || !editor.layout) return null;
  return editor.layout.items.find((i) => i.window === editor.chosen.window && i.key === editor.chosen.key) || null;
}

function choose(which) {
  editor.chosen = which;
  for (const handle of editor.handles) {
    handle.classList.toggle("chosen", which !== null && handle.dataset.key === which.key && Number(handle.dataset.window) === which.window);
  }
  showChosen();
}

function showChosen() {
  const item = chosenItem();
  byId("layout-chosen").textContent = item ? item.name + " (" + sectionOf(item) + "/" + item.key + ")" : "no gauge chosen";
  ["x", "y", "w", "h"].forEach((k, i) => {
    const field = byId("layout-" + k);
    field.disabled = !item;
    if (document.activeElement !== field) field.value = item ? item.place[i] : "";
  });
  byId("layout-window").disabled = !item;
  byId("layout-remove").disabled = !item;
  if (item) byId("layout-window").value = String(item.window);
}

function panelScale() {
  const panel = byId("panel");
  return panel.getBoundingClientRect().width / (parseFloat(panel.style.width) || 1);
}

function snapped(value) {
  const step = Number(byId("layout-snap").value) || 1;
  return step === 1 ? Math.round(value) : Math.round(value / step) * step;
}

// Shows a place at once, before the workbench answers.
function showPlace(handle, item, place) {
  const top = live.windowOffsets[item.window] || 0;
  const box = { left: place[0] + "px", top: (top + place[1]) + "px", width: place[2] + "px", height: place[3] + "px" };
  Object.assign(handle.style, box);
  const image = item.kind === "gauge" ? live.images.find((img) => img.dataset.gauge === item.name) : null;
  if (image) Object.assign(image.style, box);
  if (item.kind === "placeholder") {
    const shown = byId("panel").querySelector(`.placeholder-box[data-key="${CSS.escape(item.key)}"][data-window="${CSS.escape(sectionOf(item))}"]`);
    if (shown) Object.assign(shown.style, box);
  }
}

// The handles follow the layout: each kept while its gauge is (so that a
// drag or a test holding it is not cut short), put back on top when the
// panel was built again, made for new lines and dropped for removed ones.
function buildHandles() {
  if (!editor.layout) return;
  const kept = new Map(editor.handles.map((h) => [h.dataset.window + "/" + h.dataset.key, h]));
  editor.handles = [];
  for (const item of editor.layout.items) {
    // A gauge of no panel line (one module served alone) has nothing to edit.
    if (!item.key || (live.windowShown >= 0 && live.windowShown !== item.window)) continue;
    const id = item.window + "/" + item.key;
    let handle = kept.get(id);
    kept.delete(id);
    if (!handle) {
      handle = made("div", { class: "layout-handle", tabindex: "-1" });
      handle.dataset.window = String(item.window);
      handle.dataset.key = item.key;
      handle.appendChild(made("div", { class: "layout-corner", title: "drag to resize; Shift keeps the proportions" }));
      handle.addEventListener("pointerdown", (event) => {
        const now = editor.layout.items.find((i) => i.window === Number(handle.dataset.window) && i.key === handle.dataset.key);
        if (now) startDrag(event, handle, now, event.target.classList.contains("layout-corner"));
      });
    }
    handle.dataset.name = item.name;
    handle.title = item.name + " (" + sectionOf(item) + "/" + item.key + ")";
    if (!handle.isConnected) byId("panel").appendChild(handle);
    if (!handle.classList.contains("dragging")) showPlace(handle, item, item.place);
    editor.handles.push(handle);
  }
  for (const gone of kept.values()) gone.remove();
  choose(editor.chosen);
}

function startDrag(event, handle, item, resizing) {
  event.preventDefault();
  choose({ window: item.window, key: item.key });
  handle.setPointerCapture(event.pointerId);
  handle.classList.add("dragging");
  const scale = panelScale();
  const start = { x: event.clientX, y: event.clientY, place: item.place.slice() };
  let place = item.place.slice();
  const move = (e) => {
    const dx = (e.clientX - start.x) / scale;
    const dy = (e.clientY - start.y) / scale;
    if (resizing) {
      const width = Math.max(1, snapped(start.place[2] + dx));
      const height = e.shiftKey ? Math.max(1, Math.round(width * start.place[3] / start.place[2]))
        : Math.max(1, snapped(start.place[3] + dy));
      place = [start.place[0], start.place[1], width, height];
    } else {
      place = [snapped(start.place[0] + dx), snapped(start.place[1] + dy), start.place[2], start.place[3]];
    }
    showPlace(handle, item, place);
  };
  const end = () => {
    handle.classList.remove("dragging");
    handle.removeEventListener("pointermove", move);
    handle.removeEventListener("pointerup", end);
    handle.removeEventListener("pointercancel", end);
    if (place.some((n, i) => n !== start.place[i])) sendMove(item, place);
  };
  handle.addEventListener("pointermove", move);
  handle.addEventListener("pointerup", end);
  handle.addEventListener("pointercancel", end);
}

function sendMove(item, place, toWindow) {
  const body = { window: sectionOf(item), key: item.key, x: place[0], y: place[1], width: place[2], height: place[3] };
  if (toWindow && toWindow !== body.window) body.to_window = toWindow;
  item.place = place.slice();
  if (!body.to_window) editor.wanted.set(item.window + "/" + item.key, place.slice());
  return moves(body);
}

// One move in flight; a newer one waits and replaces any older wish.
const moves = (() => {
  let running = null;
  let pending = null;
  return (body) => {
    pending = body;
    if (running) return running;
    running = (async () => {
      while (pending) {
        const next = pending;
        pending = null;
        try {
          await layoutCall("layout_move", next);
          if (next.to_window) {
            const w = editor.layout.windows.findIndex((win) => win.section === next.to_window);
            const moved = editor.layout.items.filter((i) => i.window === w).find((i) => i.name === chosenName(next));
            if (moved) choose({ window: w, key: moved.key });
          }
        } catch (error) { /* shown */ }
      }
      running = null;
      // Every move answered: the workbench's places are the ones to show.
      editor.wanted.clear();
      if (editor.layout) layoutCall("layout").catch(() => {});
    })();
    return running;
  };
})();

function chosenName(body) {
  const item = editor.layout.items.find((i) => i.key === body.key);
  return item ? item.name : "";
}

function nudge(event) {
  if (!editor.on || !event.key.startsWith("Arrow")) return;
  const target = event.target;
  if (target && (target.tagName === "INPUT" || target.tagName === "SELECT" || target.tagName === "TEXTAREA")) return;
  const item = chosenItem();
  if (!item) return;
  event.preventDefault();
  const step = event.shiftKey ? 10 : 1;
  const [dx, dy] = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[event.key];
  const place = [item.place[0] + dx, item.place[1] + dy, item.place[2], item.place[3]];
  const handle = editor.handles.find((h) => h.dataset.key === item.key && Number(h.dataset.window) === item.window);
  if (handle) showPlace(handle, item, place);
  sendMove(item, place);
}

// ---- every state -----------------------------------------------------------

const style = document.createElement("style");
style.textContent = `
#layout-editor [hidden] { display: none !important; }
.window-background { position: absolute; pointer-events: none; }
.window-frame { position: absolute; box-sizing: border-box; border: 1px solid #555; pointer-events: none; z-index: 2; }
.window-name { position: absolute; right: 0; top: 0; padding: 0 6px; font: 12px/1.5 system-ui, sans-serif;
  color: #ccc; background: rgba(0, 0, 0, 0.55); }
#layout-editor .layout-chosen { min-width: 14em; color: #ccc; }
#layout-editor input[type=number] { width: 5em; }
.placeholder-box { position: absolute; box-sizing: border-box; border: 2px solid #e0a040; overflow: hidden;
  background: repeating-linear-gradient(45deg, #301818 0 10px, #402418 10px 12px); color: #fff;
  font: 12px/1.3 system-ui, sans-serif; padding: 3px 5px; pointer-events: none; }
.placeholder-reason { color: #f0c080; }
.layout-handle { position: absolute; box-sizing: border-box; border: 1px dashed #7cf; cursor: move; z-index: 3;
  background: rgba(120, 200, 255, 0.06); touch-action: none; }
.layout-handle.chosen { border: 2px solid #7cf; background: rgba(120, 200, 255, 0.15); }
.layout-corner { position: absolute; right: -6px; bottom: -6px; width: 12px; height: 12px; background: #7cf;
  cursor: nwse-resize; border-radius: 2px; }
body.editing #panel canvas { pointer-events: none; }
`;
document.head.appendChild(style);
buildBar();
live.onState.push((state) => {
  fillPicker(state);
  showBackgrounds(state);
  showWindowFrames(state);
  showPlaceholders(state, false);
  // The panel was built again (a gauge added, removed or moved): the handles go back on top.
  if (editor.on && editor.handles.some((h) => !h.isConnected)) buildHandles();
});
