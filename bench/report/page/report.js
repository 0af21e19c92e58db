// The report page: plays the panel and each gauge as a flipbook over the
// samples of report.json. index.html carries the rest of report.json as its
// report-data; the samples come from report_samples.js beside it, so that
// the page of an hour's run opens as fast as a minute's.
const report = JSON.parse(document.getElementById("report-data").textContent);
if (!report.samples) report.samples = window.reportSamples || [];

const cursorCss = { "-1": "default", "1": "n-resize", "2": "s-resize", "5": "pointer" };
const cursorMark = { "-1": "", "1": "\u2191 ", "2": "\u2193 ", "5": "\u261D " };
const el = (tag, attrs = {}, text) => {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
  if (text !== undefined) node.textContent = text;
  return node;
};
// A number in the shortest form that reads back as the same double.
const fmt = v => String(v);

// "altitude (ft)": what an element reads, by the catalogue's names.
const sourceText = sources => (sources || []).map(s => (s.name ? s.name + " (" + s.unit + ")" : "token " + s.token) +
  (!s.source || s.source === "value" || s.source === "text" ? "" : " as " + s.source)).join(", ");

function areaBox(gauge, area, scaleX, scaleY) {
  const [x, y, w, h] = area.whole_gauge ? [0, 0, gauge.size[0], gauge.size[1]] : area.box;
  const box = el("div", { class: "area" + (area.whole_gauge ? " whole" : "") });
  box.style.left = (x * scaleX) + "px"; box.style.top = (y * scaleY) + "px";
  box.style.width = (w * scaleX) + "px"; box.style.height = (h * scaleY) + "px";
  box.style.cursor = cursorCss[String(area.cursor)] || "default";
  box.title = (gauge.tooltip ? gauge.tooltip + "\n" : "(no tooltip)\n") + "area " + area.number + ", cursor: " + area.cursor_name;
  // A small area (the RMI's knobs) is labelled by its number and arrow only,
  // so that the labels of areas side by side do not run into each other; the
  // title says the rest.
  const wide = w * scaleX >= 72;
  box.appendChild(el("span", {}, area.number + (wide ? " " : "") + (cursorMark[String(area.cursor)] || "") +
    (wide ? area.cursor_name : "")));
  return box;
}

// A gauge's pictures are rows of its sheet PNGs: a whole picture, or the part
// that differs from a whole "key" picture, to be laid over the key (the part
// is transparent wherever the key shows through). A picture is two layers.
const sheetImages = new Map();
function sheetImage(url) {
  let image = sheetImages.get(url);
  if (!image) {
    image = new Image();
    image.addEventListener("load", updateLoading);
    image.addEventListener("error", updateLoading);
    image.src = url;
    sheetImages.set(url, image);
  }
  return image;
}
function sheetsOf(g, index) {
  const entry = g.pictures[index];
  const urls = [g.sheets[entry[0]]];
  if (entry[6] >= 0) urls.push(g.sheets[g.pictures[entry[6]][0]]);
  return urls;
}
function pictureBox(g) {
  const box = el("div", { class: "picture" });
  box.style.width = g.size[0] + "px"; box.style.height = g.size[1] + "px";
  box.setAttribute("role", "img"); box.setAttribute("aria-label", g.name);
  box.append(el("div"), el("div"));
  return box;
}
function placeLayer(layer, g, index) {
  if (index < 0) { layer.style.display = "none"; return; }
  const [sheet, top, x, y, w, h] = g.pictures[index];
  const url = g.sheets[sheet];
  sheetImage(url);
  layer.style.display = "block";
  layer.style.backgroundImage = "url(\"" + encodeURI(url) + "\")";
  layer.style.backgroundPosition = "0 " + (-top) + "px";
  layer.style.left = x + "px"; layer.style.top = y + "px";
  layer.style.width = w + "px"; layer.style.height = h + "px";
}
function showPicture(box, g, index) {
  const key = g.pictures[index][6];
  placeLayer(box.children[0], g, key >= 0 ? key : index);
  placeLayer(box.children[1], g, key >= 0 ? index : -1);
}

// Each window holds its gauges' pictures, scaled to their places in panel
// order, as the still of the last frame (WindowNN.png) shows them composed.
const panelPictures = [];
const fitWindows = [];
report.windows.forEach((win, w) => {
  const holder = el("div", { class: "window" });
  holder.style.width = win.width + "px"; holder.style.height = win.height + "px";
  report.gauges.forEach((g, gi) => {
    if (g.window !== w) return;
    const [px, py, pw, ph] = g.place;
    const box = pictureBox(g);
    box.classList.add("scaled");
    box.style.left = px + "px"; box.style.top = py + "px";
    box.style.transform = "scale(" + (pw / g.size[0]) + ", " + (ph / g.size[1]) + ")";
    holder.appendChild(box);
    panelPictures[gi] = box;
  });
  report.gauges.forEach(g => {
    if (g.window !== w) return;
    const [px, py, pw, ph] = g.place;
    g.mouse_areas.forEach(area => {
      const box = areaBox(g, area, pw / g.size[0], ph / g.size[1]);
      box.style.left = (parseFloat(box.style.left) + px) + "px";
      box.style.top = (parseFloat(box.style.top) + py) + "px";
      holder.appendChild(box);
    });
  });
  const title = el("div", { class: "meta" });
  title.append(win.section + ", " + win.width + " x " + win.height + " (still of the last frame: ");
  title.appendChild(el("a", { href: win.still }, win.still));
  title.append(")");
  // Scaled to the page's width, as the live page scales its panel: the
  // window's box takes the scaled size.
  const fit = el("div", { class: "window-fit" });
  fit.appendChild(holder);
  document.getElementById("windows").append(title, fit);
  fitWindows.push({ fit, holder, win });
});

function fitWindow({ fit, holder, win }) {
  const available = document.getElementById("windows").clientWidth || win.width;
  const scale = Math.min(1, available / win.width);
  holder.style.transformOrigin = "0 0";
  holder.style.transform = scale < 1 ? "scale(" + scale + ")" : "";
  fit.style.width = (win.width * scale) + "px";
  fit.style.height = (win.height * scale) + "px";
  fit.dataset.scale = String(scale);
}
fitWindows.forEach(fitWindow);
window.addEventListener("resize", () => fitWindows.forEach(fitWindow));

const gaugePictures = [], gaugeTables = [];
report.gauges.forEach(g => {
  const card = el("div", { class: "gauge" });
  card.appendChild(el("h3", {}, g.name));
  card.appendChild(el("div", { class: "meta" }, g.size[0] + " x " + g.size[1] + ", tooltip: " + (g.tooltip ? "\u201C" + g.tooltip + "\u201D" : "none") + ", " + g.mouse_areas.length + " mouse area(s)"));
  const stage = el("div", { class: "stage" });
  const box = pictureBox(g);
  stage.appendChild(box);
  g.mouse_areas.forEach(area => stage.appendChild(areaBox(g, area, 1, 1)));
  card.appendChild(stage);
  if (g.variable_list && g.variable_list.length)
    card.appendChild(el("div", { class: "meta" }, "reads through its variable list: " + sourceText(g.variable_list)));
  const table = el("table", { class: "values" });
  card.appendChild(table);
  document.getElementById("gauges").appendChild(card);
  gaugePictures.push(box); gaugeTables.push(table);
});

// The sign stays while a picture the cursor shows has not arrived.
function updateLoading() {
  if (current < 0) return;
  const sample = report.samples[current];
  const waiting = sample.gauges.some((index, gi) =>
    sheetsOf(report.gauges[gi], index).some(url => !sheetImage(url).complete));
  document.getElementById("loading").classList.toggle("shown", waiting);
}

const slider = document.getElementById("slider");
slider.max = report.samples.length - 1;
let current = -1;

function sampleAtFrame(frame) {
  let best = 0;
  report.samples.forEach((s, i) => { if (s.frame <= frame) best = i; });
  return best;
}

function showValues(sample) {
  report.gauges.forEach((g, gi) => {
    const rows = sample.values[gi].map((e, i) => {
      let text = e.v.map(fmt).join(", ");
      if (e.t !== undefined) text = "\u201C" + e.t + "\u201D";
      const row = el("tr");
      row.append(el("td", {}, String(i)), el("td", {}, g.elements[i].kind), el("td", {}, text + (e.h ? " (hidden)" : "")),
                 el("td", { class: "reads" }, sourceText(g.elements[i].sources)));
      return row;
    });
    gaugeTables[gi].replaceChildren(...rows);
  });
  const inputRows = (report.inputs || []).map(input => {
    const value = sample.variables[String(input.token)];
    const row = el("tr", { title: input.meaning || "" });
    row.append(el("td", {}, input.name || "token " + input.token), el("td", {}, String(input.token)),
               el("td", {}, value === undefined ? "" : fmt(value)), el("td", {}, input.unit || ""));
    return row;
  });
  document.getElementById("inputs").replaceChildren(...inputRows);
}

const eventRows = [];
function show(index) {
  index = Math.max(0, Math.min(report.samples.length - 1, index));
  if (index === current) return;
  current = index;
  const sample = report.samples[index];
  slider.value = index;
  sample.gauges.forEach((picture, gi) => {
    const g = report.gauges[gi];
    showPicture(gaugePictures[gi], g, picture);
    if (panelPictures[gi]) showPicture(panelPictures[gi], g, picture);
  });
  history.replaceState(null, "", "#t=" + sample.time.toFixed(3));
  if (typeof plots !== "undefined") plots.forEach(placeNowLine);
  document.getElementById("clock").textContent = "t = " + sample.time.toFixed(2) + " s, frame " + sample.frame + " of " + (report.frames - 1);
  showValues(sample);
  eventRows.forEach(([row, frame]) => row.classList.toggle("past", frame > sample.frame));
  const now = document.getElementById("now");
  if (now) now.style.left = (100 * sample.frame / Math.max(1, report.frames - 1)) + "%";
  // Fetch the sheets of the next few seconds early, so that playing does not wait.
  for (let ahead = 1; ahead <= 8 && index + ahead < report.samples.length; ahead++) {
    report.samples[index + ahead].gauges.forEach((picture, gi) => sheetsOf(report.gauges[gi], picture).forEach(sheetImage));
  }
  updateLoading();
}

// Time line
const bar = document.getElementById("timeline-bar");
const span = Math.max(1, report.frames - 1);
report.timeline.forEach(entry => {
  const cls = "kind-" + entry.kind.replace(/ /g, "-");
  if (entry.last_frame !== undefined && entry.last_frame > entry.frame) {
    const run = el("div", { class: "run " + cls, title: entry.text });
    run.style.left = (100 * entry.frame / span) + "%";
    run.style.width = (100 * (entry.last_frame - entry.frame) / span) + "%";
    bar.appendChild(run);
  }
  const mark = el("div", { class: "mark " + cls, title: entry.time + " s: " + entry.text });
  mark.style.left = (100 * entry.frame / span) + "%";
  bar.appendChild(mark);
  const row = el("tr");
  row.appendChild(el("td", {}, entry.time.toFixed(2) + " s"));
  const tagCell = el("td");
  tagCell.appendChild(el("span", { class: "tag " + cls }, entry.kind));
  row.appendChild(tagCell);
  row.appendChild(el("td", {}, entry.text));
  row.addEventListener("click", () => { stop(); show(sampleAtFrame(entry.frame)); });
  document.getElementById("events").appendChild(row);
  eventRows.push([row, entry.frame]);
});
const now = el("div", { class: "now", id: "now" });
bar.appendChild(now);
bar.addEventListener("click", ev => {
  const rect = bar.getBoundingClientRect();
  stop(); show(sampleAtFrame(Math.round(span * (ev.clientX - rect.left) / rect.width)));
});

// Playing: each sample stays for the time it stands for.
let timer = null;
const playButton = document.getElementById("play");
function stop() { if (timer) { clearInterval(timer); timer = null; playButton.textContent = "Play"; } }
function play() {
  stop();
  const speed = parseFloat(document.getElementById("speed").value);
  if (current >= report.samples.length - 1) show(0);
  timer = setInterval(() => {
    if (current >= report.samples.length - 1) { stop(); return; }
    show(current + 1);
  }, 1000 * report.every / report.rate / speed);
  playButton.textContent = "Pause";
}
playButton.addEventListener("click", () => timer ? stop() : play());
document.getElementById("speed").addEventListener("change", () => { if (timer) play(); });
document.getElementById("back").addEventListener("click", () => { stop(); show(current - 1); });
document.getElementById("forward").addEventListener("click", () => { stop(); show(current + 1); });
slider.addEventListener("input", () => { stop(); show(parseInt(slider.value, 10)); });
document.getElementById("show-areas").addEventListener("change", ev =>
  document.getElementById("main").classList.toggle("hide-areas", !ev.target.checked));

document.getElementById("summary").textContent =
  "Panel: " + report.panel + ". Scenario: " + report.scenario + ", " + report.duration + " s at " + report.rate +
  " frames a second: " + report.frames + " update-and-draw cycles of " + report.gauges.length + " gauges, pictures kept every " +
  report.every + " frame(s) (" + report.samples.length + " shown).";
const s = report.sound;
document.getElementById("sound").textContent =
  "GaugeSound stand-in: mapped " + s.attached + " time(s), unmapped " + s.detached + " time(s); " +
  s.play_calls + " play, " + s.stop_calls + " stop and " + s.terminate_calls + " terminate call(s).";
// Plots, made with uPlot when they come into view (a long run has many).
const times = report.samples.map(s => s.time);
const eventTimes = report.timeline.filter(e => e.kind === "key event").map(e => e.time);
const plots = [];
const numberOf = v => typeof v === "number" ? v : null;
function keyEventLines(u) {
  const ctx = u.ctx;
  ctx.save();
  ctx.strokeStyle = "rgba(255, 138, 74, 0.8)";
  ctx.lineWidth = 1;
  eventTimes.forEach(t => {
    const x = Math.round(u.valToPos(t, "x", true)) + 0.5;
    ctx.beginPath(); ctx.moveTo(x, u.bbox.top); ctx.lineTo(x, u.bbox.top + u.bbox.height); ctx.stroke();
  });
  ctx.restore();
}
function placeNowLine(plot) {
  if (!plot.chart || current < 0) return;
  const u = plot.chart;
  if (!plot.offset) {
    const over = u.over.getBoundingClientRect(), box = plot.holder.getBoundingClientRect();
    if (!over.height) return;  // not laid out yet: the next frame places it
    plot.offset = { left: over.left - box.left, top: over.top - box.top, height: over.height };
  }
  plot.line.style.left = (plot.offset.left + u.valToPos(report.samples[current].time, "x")) + "px";
  plot.line.style.top = plot.offset.top + "px";
  plot.line.style.height = plot.offset.height + "px";
}
function makePlot(plot) {
  if (plot.chart || typeof uPlot === "undefined") return;
  const u = new uPlot({
    width: 370, height: 120,
    legend: { live: true },
    cursor: { sync: { key: "report" } },
    scales: { x: { time: false } },
    axes: [{ stroke: "#8d969f", grid: { stroke: "#2a2f34" }, values: (u, ticks) => ticks.map(t => t + " s") },
           { stroke: "#8d969f", grid: { stroke: "#2a2f34" }, size: 56 }],
    series: [{ label: "time", value: (u, v) => v == null ? "" : v.toFixed(2) + " s" },
             { label: plot.label, stroke: "#4ad1ff", width: 1.5, spanGaps: false,
               value: (u, v) => v == null ? "\u2013" : fmt(v) }],
    hooks: { draw: [keyEventLines] },
  }, [times, plot.values()], plot.holder);
  u.over.addEventListener("click", ev => {
    stop(); show(sampleAtTime(u.posToVal(ev.offsetX, "x")));
  });
  plot.chart = u;
  plot.line = el("div", { class: "now-line" });
  plot.holder.appendChild(plot.line);
  requestAnimationFrame(() => placeNowLine(plot));
}
const plotWatcher = typeof IntersectionObserver === "undefined" ? null : new IntersectionObserver(entries =>
  entries.forEach(entry => { if (entry.isIntersecting) makePlot(entry.target.plot); }), { rootMargin: "300px" });
function addPlot(parent, title, label, values) {
  const holder = el("div", { class: "plot" });
  holder.appendChild(el("h4", { title: title }, title));
  parent.appendChild(holder);
  const plot = { holder, label, values, chart: null, line: null };
  holder.plot = plot;
  plots.push(plot);
  if (plotWatcher) plotWatcher.observe(holder); else makePlot(plot);
}
const sourceNames = sources => (sources || []).map(s => s.name || ("token " + s.token)).join(", ");
(report.inputs || []).forEach(input => {
  const title = (input.name ? input.name + " (token " + input.token + ")" : "token " + input.token) +
                (input.unit ? ", " + input.unit : "");
  addPlot(document.getElementById("input-plots"), title, input.name || String(input.token),
          () => report.samples.map(s => numberOf(s.variables[String(input.token)])));
});
report.gauges.forEach((g, gi) => {
  const group = el("details", { class: "plot-group" });
  group.appendChild(el("summary", {}, g.name + ": element values"));
  const holder = el("div", { class: "plots" });
  group.appendChild(holder);
  let count = 0;
  g.elements.forEach((element, ei) => {
    const width = Math.max(0, ...report.samples.map(s => (s.values[gi][ei] || { v: [] }).v.length));
    for (let k = 0; k < width; k++) {
      const reads = sourceNames(element.sources);
      const title = "element " + ei + " " + element.kind + (width > 1 ? ", value " + (k + 1) : "") + (reads ? " (reads " + reads + ")" : "");
      addPlot(holder, title, "element " + ei, () => report.samples.map(s => numberOf(((s.values[gi][ei] || { v: [] }).v)[k])));
      count++;
    }
  });
  if (count) document.getElementById("element-plots").appendChild(group);
  group.open = gi < 2;
});

// The position kept in the address (#t=SECONDS), so a reload or a link comes back to it.
function sampleAtTime(seconds) {
  let best = 0;
  report.samples.forEach((s, i) => { if (s.time <= seconds + 1e-9) best = i; });
  return best;
}
const place = /^#t=([0-9.]+)$/.exec(location.hash);
show(place ? sampleAtTime(parseFloat(place[1])) : 0);
