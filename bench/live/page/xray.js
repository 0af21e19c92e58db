// The x-ray of the live page: the trace of every call the modules make
// (GET /api/trace, read page by page after the last number seen) in a panel
// of its own with filters by gauge, kind and frame; and a switch that draws
// each gauge's declared tables on its dial (GET /api/tables): needles'
// calibration points with their values and the pivot, moving images'
// windows and ranges, sprites' centres, string boxes, mouse areas with
// their cursors. Everything a module says reaches the page as text nodes
// and attribute values, never as markup.
"use strict";

const xray = {
  entries: [],          // the trace entries read so far, oldest first
  last: 0,              // the highest sequence number read
  kept: 20000,          // the most entries the page keeps
  gauges: new Set(),
  kinds: new Set(),
  tables: null,         // GET /api/tables, once
  overlays: [],         // one <svg> per gauge image
  imagesDrawn: null,    // the live.images the overlays were made for
  shownJoined: "",
};
window.xray = xray;

const svgNamespace = "http://www.w3.org/2000/svg";

function xrayElement(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

function svg(tag, attributes, text) {
  const node = document.createElementNS(svgNamespace, tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, String(value));
  if (text !== undefined) node.textContent = text;
  return node;
}

// ---- the trace panel -------------------------------------------------------

function traceValue(value) {
  if (typeof value === "string") return value;
  if (Number.isInteger(value)) return String(value);
  return String(Math.round(value * 1e6) / 1e6);
}

function named(number, name) {
  return name ? name + " (" + number + ")" : String(number);
}

function traceText(e) {
  let what;
  switch (e.kind) {
    case "lookup":
      what = (e.by === "host" ? "host refreshes " + e.source + ": " : "lookup_var ") +
        named(e.token, e.token_name) + " = " + traceValue(e.value);
      break;
    case "key event":
      what = "trigger_key_event " + named(e.event, e.event_name) + ", value " + e.sent;
      break;
    case "registration":
      what = "register_var_by_name \u201c" + e.name + "\u201d type " + e.type;
      break;
    case "unregistration":
      what = "unregister_var_by_name \u201c" + e.name + "\u201d";
      break;
    case "LoadLibraryA":
    case "GetModuleHandleA":
      what = e.kind + "(\u201c" + e.name + "\u201d) = " + (e.answer || "null");
      break;
    case "GetProcAddress":
      what = "GetProcAddress(" + (e.library ? e.library + " " : "") + (e.handle || "null") + ", \u201c" + e.name +
        "\u201d) = " + (e.answer || "null");
      break;
    case "FreeLibrary":
      what = "FreeLibrary(" + (e.library ? e.library + " " : "") + (e.handle || "null") + ")" +
        (e.released ? "" : " failed");
      break;
    case "sound":
      what = "sound library " + e.name + "()";
      break;
    default:
      what = e.kind;
  }
  return "#" + e.seq + " frame " + e.frame + " " + (e.gauge || "(no gauge)") + ", " + e.running + ": " + what;
}

function buildTracePanel() {
  const section = xrayElement("section", undefined, "xray-trace");
  section.id = "trace-panel";
  section.appendChild(xrayElement("h2", "Call trace"));
  const bar = xrayElement("div", undefined, "bar");
  const gauge = document.createElement("select");
  gauge.id = "trace-gauge";
  gauge.add(new Option("every gauge", ""));
  const kind = document.createElement("select");
  kind.id = "trace-kind";
  kind.add(new Option("every kind", ""));
  const by = document.createElement("select");
  by.id = "trace-by";
  for (const [label, value] of [["module and host", ""], ["the module's calls", "module"], ["the host's refreshes", "host"]]) {
    by.add(new Option(label, value));
  }
  const from = document.createElement("input");
  from.type = "number";
  from.id = "trace-from";
  from.min = 0;
  from.placeholder = "first";
  const to = document.createElement("input");
  to.type = "number";
  to.id = "trace-to";
  to.min = 0;
  to.placeholder = "last";
  const label = (text, input) => { const l = xrayElement("label", text + " "); l.appendChild(input); return l; };
  const count = xrayElement("span", "", "status");
  count.id = "trace-count";
  bar.append(label("gauge", gauge), label("kind", kind), label("by", by), label("frames from", from),
    label("to", to), count);
  section.appendChild(bar);
  const list = xrayElement("ol", undefined, "log xray-log");
  list.id = "trace-list";
  section.appendChild(list);
  for (const input of [gauge, kind, by, from, to]) input.addEventListener("input", showTrace);
  (document.getElementById("lower") || document.body).after(section);
}

function addOption(select, set, value) {
  if (set.has(value)) return;
  set.add(value);
  select.add(new Option(value, value));
}

function showTrace() {
  const gauge = document.getElementById("trace-gauge").value;
  const kind = document.getElementById("trace-kind").value;
  const by = document.getElementById("trace-by").value;
  const fromText = document.getElementById("trace-from").value;
  const toText = document.getElementById("trace-to").value;
  const from = fromText === "" ? -Infinity : Number(fromText);
  const to = toText === "" ? Infinity : Number(toText);
  const chosen = xray.entries.filter((e) => (!gauge || e.gauge === gauge) && (!kind || e.kind === kind) &&
    (!by || e.by === by) && e.frame >= from && e.frame <= to);
  const shown = chosen.slice(-300);
  const joined = shown.length + ":" + (shown.length ? shown[shown.length - 1].seq : 0) + ":" + (shown.length ? shown[0].seq : 0);
  document.getElementById("trace-count").textContent = chosen.length + " of the " + xray.entries.length +
    " calls read" + (chosen.length > shown.length ? " (the last " + shown.length + " shown)" : "");
  if (joined === xray.shownJoined) return;
  xray.shownJoined = joined;
  const list = document.getElementById("trace-list");
  const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 4;
  list.replaceChildren(...shown.map((e) => {
    const item = xrayElement("li", traceText(e), e.by === "host" ? "by-host" : "");
    item.dataset.seq = e.seq;
    item.dataset.kind = e.kind;
    return item;
  }));
  if (atEnd) list.scrollTop = list.scrollHeight;
}

async function readTrace() {
  for (;;) {
    try {
      const response = await fetch("/api/trace?after=" + xray.last);
      if (response.ok) {
        const answer = await response.json();
        if (answer.last < xray.last) {
          // A new workbench behind the same address: start again.
          xray.entries = [];
          xray.last = 0;
          continue;
        }
        for (const e of answer.entries) {
          xray.entries.push(e);
          xray.last = e.seq;
          if (e.gauge) addOption(document.getElementById("trace-gauge"), xray.gauges, e.gauge);
          addOption(document.getElementById("trace-kind"), xray.kinds, e.kind);
        }
        if (xray.entries.length > xray.kept) xray.entries.splice(0, xray.entries.length - xray.kept);
        showTrace();
        if (answer.more) continue;
      }
    } catch (error) { /* the workbench is gone for now: try again later */ }
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}

// ---- tables on the dial ----------------------------------------------------

const overlayColours = { needle: "#ffd400", window: "#00e0ff", sprite: "#ff6ad5", string: "#7dff7a", mouse: "#ff8a3d" };

function pointText(value) {
  return typeof value === "number" ? traceValue(value) : String(value);
}

function drawNeedle(layer, element, size) {
  const [px, py] = element.position;
  const colour = overlayColours.needle;
  const fontSize = Math.max(6, size / 28);
  const group = svg("g", { class: "needle-table", "data-element": element.index });
  for (const point of element.calibration || []) {
    const [x, y] = point.pixel;
    group.appendChild(svg("line", { x1: px + 0.5, y1: py + 0.5, x2: x + 0.5, y2: y + 0.5, stroke: colour,
      "stroke-width": 0.6, "stroke-dasharray": "2 2", opacity: 0.7 }));
    group.appendChild(svg("circle", { class: "calibration-mark", cx: x + 0.5, cy: y + 0.5, r: Math.max(1.5, size / 90),
      fill: colour, stroke: "#000", "stroke-width": 0.5, "data-value": pointText(point.value), "data-x": x, "data-y": y }));
    // The value beyond the mark, along the needle's direction at that point.
    const dx = x - px, dy = y - py;
    const length = Math.hypot(dx, dy) || 1;
    const label = svg("text", { x: x + 0.5 + dx / length * fontSize * 1.2, y: y + 0.5 + dy / length * fontSize * 1.2,
      "font-size": fontSize, fill: colour, stroke: "#000", "stroke-width": fontSize / 8, "paint-order": "stroke",
      "text-anchor": "middle", "dominant-baseline": "middle", class: "calibration-value" }, pointText(point.value));
    group.appendChild(label);
  }
  group.appendChild(svg("circle", { class: "needle-pivot", cx: px + 0.5, cy: py + 0.5, r: Math.max(2, size / 60),
    fill: "none", stroke: colour, "stroke-width": 1, "data-x": px, "data-y": py }));
  group.appendChild(svg("title", {}, "needle, element " + element.index + ": pivot at (" + px + ", " + py + ")"));
  layer.appendChild(group);
}

function bitmapSize(element, role) {
  const found = (element.bitmaps || []).find((b) => b.role === role);
  return found && found.size ? found.size : null;
}

function drawBox(layer, className, colour, x, y, width, height, caption, fontSize, dashed) {
  const group = svg("g", { class: className });
  group.appendChild(svg("rect", { x, y, width: Math.max(0, width), height: Math.max(0, height), fill: "none",
    stroke: colour, "stroke-width": 1, "stroke-dasharray": dashed ? "3 2" : "none" }));
  if (caption) {
    group.appendChild(svg("text", { x: x + 1, y: y - 1, "font-size": fontSize, fill: colour, stroke: "#000",
      "stroke-width": fontSize / 8, "paint-order": "stroke" }, caption));
  }
  layer.appendChild(group);
}

function rangeText(range) {
  return range ? pointText(range[0]) + "\u2013" + pointText(range[1]) : "";
}

function drawTables(layer, tables) {
  const [width, height] = tables.size;
  const size = Math.min(width, height);
  const fontSize = Math.max(6, size / 30);
  for (const element of tables.elements) {
    const [x, y] = element.position;
    switch (element.kind) {
      case "needle":
        drawNeedle(layer, element, size);
        break;
      case "moving image": {
        const window_ = bitmapSize(element, "window") || [0, 0];
        drawBox(layer, "moving-window", overlayColours.window, x, y, window_[0], window_[1],
          "x " + rangeText(element.range_x) + ", y " + rangeText(element.range_y), fontSize, false);
        break;
      }
      case "sprite": {
        const mask = bitmapSize(element, "mask");
        if (mask) drawBox(layer, "sprite-window", overlayColours.sprite, x, y, mask[0], mask[1], "", fontSize, true);
        const [cx, cy] = element.pivot;
        const arm = Math.max(3, size / 40);
        const centre = svg("g", { class: "sprite-centre", "data-x": cx, "data-y": cy });
        centre.appendChild(svg("line", { x1: cx - arm, y1: cy + 0.5, x2: cx + 1 + arm, y2: cy + 0.5,
          stroke: overlayColours.sprite, "stroke-width": 1 }));
        centre.appendChild(svg("line", { x1: cx + 0.5, y1: cy - arm, x2: cx + 0.5, y2: cy + 1 + arm,
          stroke: overlayColours.sprite, "stroke-width": 1 }));
        centre.appendChild(svg("title", {}, "sprite, element " + element.index + ": centre at (" + cx + ", " + cy + ")"));
        layer.appendChild(centre);
        break;
      }
      case "string":
        drawBox(layer, "string-box", overlayColours.string, x, y, element.box[0], element.box[1], "", fontSize, false);
        break;
      default:
        break;
    }
  }
  for (const area of tables.mouse.areas) {
    const [x, y, w, h] = area.whole_gauge ? [0.5, 0.5, width - 1, height - 1] : area.box;
    drawBox(layer, "mouse-area", overlayColours.mouse, x, y, w, h,
      "area " + area.number + ": " + area.cursor_name, fontSize, true);
  }
}

function placeOverlays() {
  const images = (window.live && window.live.images) || [];
  if (!xray.tables || images.length !== xray.tables.gauges.length) return;
  if (xray.imagesDrawn !== images || xray.overlays.some((o) => !o.isConnected)) {
    for (const old of xray.overlays) old.remove();
    xray.overlays = images.map((image, g) => {
      const tables = xray.tables.gauges[g];
      const layer = svg("svg", { class: "tables-overlay", viewBox: "0 0 " + tables.size[0] + " " + tables.size[1],
        preserveAspectRatio: "none", "data-gauge": tables.gauge });
      drawTables(layer, tables);
      image.after(layer);
      return layer;
    });
    xray.imagesDrawn = images;
  }
  const on = document.getElementById("tables-switch").checked;
  images.forEach((image, g) => {
    const layer = xray.overlays[g];
    for (const property of ["left", "top", "width", "height"]) layer.style[property] = image.style[property];
    layer.style.display = on ? "block" : "none";
  });
}

async function loadTables() {
  const response = await fetch("/api/tables");
  if (!response.ok) throw new Error("the workbench answered " + response.status);
  xray.tables = await response.json();
  xray.imagesDrawn = null;
  placeOverlays();
}

function buildTablesSwitch() {
  const group = xrayElement("span", undefined, "group");
  const label = xrayElement("label", "tables on the dial ");
  const box = document.createElement("input");
  box.type = "checkbox";
  box.id = "tables-switch";
  label.prepend(box);
  group.appendChild(label);
  (document.getElementById("controls") || document.body).appendChild(group);
  box.addEventListener("change", async () => {
    if (box.checked && !xray.tables) {
      try { await loadTables(); } catch (error) { box.checked = false; return; }
    }
    placeOverlays();
  });
}

buildTablesSwitch();
buildTracePanel();
setInterval(placeOverlays, 250);
readTrace();
