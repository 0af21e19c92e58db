// The report's x-ray, added to the page by `run --trace`: a switch that draws
// each gauge's declared tables on its dial (in the panel's windows and at
// its own size), and on the time line the modules' calls: marks for the
// calls that change something (key events, registrations, the sound
// library's loads, calls and releases) and the list of every call of the
// frame shown. The page holds the calls of the sampled frames; trace.jsonl
// beside it holds every call. Module texts become text nodes only.
"use strict";

(() => {
  const data = JSON.parse(document.getElementById("report-data").textContent);
  const trace = data.trace;
  const tables = data.tables || [];
  const make = (tag, attrs = {}, text) => {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
    if (text !== undefined) node.textContent = text;
    return node;
  };
  const style = make("style");
  style.textContent = "svg.tables-overlay { position: absolute; pointer-events: none; overflow: visible; }" +
    " svg.tables-overlay text { font-family: sans-serif; }" +
    " .xray-calls { max-height: 24em; overflow-y: auto; font: 0.8em ui-monospace, monospace; list-style: none; padding-left: 0.5em; }" +
    " .xray-calls li.by-host { color: #8a8a8a; } .kind-call { background: #ffd400; }";
  document.head.appendChild(style);

  // ---- tables on the dials --------------------------------------------------
  const overlays = [];
  const byName = new Map(tables.map((t) => [t.gauge, t]));
  document.querySelectorAll("#windows .window").forEach((holder) => {
    holder.querySelectorAll(".picture.scaled").forEach((box) => {
      const declared = byName.get(box.getAttribute("aria-label"));
      const gauge = data.gauges.find((g) => g.name === box.getAttribute("aria-label"));
      if (!declared || !gauge) return;
      const layer = dialTables.layer(declared);
      const [x, y, w, h] = gauge.place;
      Object.assign(layer.style, { left: x + "px", top: y + "px", width: w + "px", height: h + "px" });
      holder.appendChild(layer);
      overlays.push(layer);
    });
  });
  document.querySelectorAll("#gauges .stage").forEach((stage) => {
    const box = stage.querySelector(".picture");
    const declared = box && byName.get(box.getAttribute("aria-label"));
    if (!declared) return;
    const layer = dialTables.layer(declared);
    Object.assign(layer.style, { left: "0px", top: "0px", width: declared.size[0] + "px", height: declared.size[1] + "px" });
    stage.appendChild(layer);
    overlays.push(layer);
  });
  const tablesSwitch = make("input", { type: "checkbox", id: "tables-switch" });
  const tablesLabel = make("label", {}, " tables on the dial");
  tablesLabel.prepend(tablesSwitch);
  const controls = document.querySelector("header .controls");
  controls.appendChild(tablesLabel);
  const showTables = () => overlays.forEach((o) => { o.style.display = tablesSwitch.checked ? "block" : "none"; });
  tablesSwitch.addEventListener("change", showTables);
  showTables();

  // ---- the calls on the time line ---------------------------------------------
  if (!trace) return;
  const named = (number, name) => (name ? name + " (" + number + ")" : String(number));
  const value = (v) => (typeof v === "number" && !Number.isInteger(v) ? String(Math.round(v * 1e6) / 1e6) : String(v));
  const callText = (e) => {
    let what;
    switch (e.kind) {
      case "lookup": what = (e.by === "host" ? "host refreshes " + e.source + ": " : "lookup_var ") +
        named(e.token, e.token_name) + " = " + value(e.value); break;
      case "key event": what = "trigger_key_event " + named(e.event, e.event_name) + ", value " + e.sent; break;
      case "registration": what = "register_var_by_name \u201c" + e.name + "\u201d type " + e.type; break;
      case "unregistration": what = "unregister_var_by_name \u201c" + e.name + "\u201d"; break;
      case "LoadLibraryA": case "GetModuleHandleA": what = e.kind + "(\u201c" + e.name + "\u201d) = " + (e.answer || "null"); break;
      case "GetProcAddress": what = "GetProcAddress(" + (e.library ? e.library + " " : "") + (e.handle || "null") +
        ", \u201c" + e.name + "\u201d) = " + (e.answer || "null"); break;
      case "FreeLibrary": what = "FreeLibrary(" + (e.library ? e.library + " " : "") + (e.handle || "null") + ")" +
        (e.released ? "" : " failed"); break;
      case "sound": what = "sound library " + e.name + "()"; break;
      default: what = e.kind;
    }
    return "#" + e.seq + " frame " + e.frame + " " + (e.gauge || "(no gauge)") + ", " + e.running + ": " + what;
  };
  const notable = (e) => e.kind === "key event" || e.kind === "registration" || e.kind === "unregistration" ||
    e.kind === "sound" || e.kind === "FreeLibrary" || (e.kind === "LoadLibraryA" && e.answer);

  const section = make("div", { id: "trace-section" });
  const callsSwitch = make("input", { type: "checkbox", id: "calls-switch" });
  const callsLabel = make("label", {}, " the modules' calls");
  callsLabel.prepend(callsSwitch);
  const summary = make("p", { class: "meta" }, trace.entries + " calls in " + trace.file + " (" +
    Object.entries(trace.kinds).map(([k, n]) => n + " " + k).join(", ") + "); the page holds those of the sampled frames" +
    (trace.not_shown ? ", all but " + trace.not_shown + " of them" : "") + ".");
  const list = make("ol", { class: "xray-calls", id: "trace-list" });
  section.append(callsLabel, summary, list);
  section.hidden = false;
  document.getElementById("events").after(section);

  const bar = document.getElementById("timeline-bar");
  const span = Math.max(1, data.frames - 1);
  const marks = [];
  const seenFrames = new Set();
  for (const e of trace.shown) {
    if (!notable(e) || seenFrames.has(e.frame + " " + e.kind) || marks.length >= 2000) continue;
    seenFrames.add(e.frame + " " + e.kind);
    const mark = make("div", { class: "mark kind-call", title: callText(e) });
    mark.style.left = (100 * e.frame / span) + "%";
    mark.style.display = "none";
    bar.insertBefore(mark, document.getElementById("now"));
    marks.push(mark);
  }

  let shownFrame = null;
  const showCalls = () => {
    marks.forEach((m) => { m.style.display = callsSwitch.checked ? "block" : "none"; });
    list.hidden = !callsSwitch.checked;
    const match = /frame (\d+)/.exec(document.getElementById("clock").textContent);
    const frame = match ? Number(match[1]) : 0;
    if (!callsSwitch.checked || frame === shownFrame) return;
    shownFrame = frame;
    const calls = trace.shown.filter((e) => e.frame === frame);
    list.replaceChildren(...(calls.length ? calls.map((e) => {
      const item = make("li", { class: e.by === "host" ? "by-host" : "" }, callText(e));
      item.dataset.seq = e.seq;
      return item;
    }) : [make("li", {}, "no calls of frame " + frame + " on the page")]));
  };
  callsSwitch.addEventListener("change", () => { shownFrame = null; showCalls(); });
  new MutationObserver(showCalls).observe(document.getElementById("clock"), { childList: true, characterData: true, subtree: true });
  showCalls();
})();
