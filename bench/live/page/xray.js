// The x-ray of the live page (dial_tables.js draws the tables): the trace of every call the modules make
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

function xrayElement(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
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

function placeOverlays() {
  const images = (window.live && window.live.images) || [];
  if (!xray.tables || images.length !== xray.tables.gauges.length) return;
  if (xray.imagesDrawn !== images || xray.overlays.some((o) => !o.isConnected)) {
    for (const old of xray.overlays) old.remove();
    xray.overlays = images.map((image, g) => {
      const tables = xray.tables.gauges[g];
      const layer = dialTables.layer(tables);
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
