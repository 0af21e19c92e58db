// A gauge's declared tables drawn on its dial, in gauge pixels: each
// needle's calibration points (a mark at the point, its value beyond it, a
// line from the pivot) and the pivot; each moving image's window with its
// ranges; each sprite's centre and mask window; each string's box; each
// mouse area with its cursor. `tables` is what the module declares, as
// `inspect --json` gives it ({gauge, size, elements, mouse}). Shared by the
// live page and the report; module texts become text nodes only.
"use strict";

const dialTables = (() => {
const svgNamespace = "http://www.w3.org/2000/svg";

function svg(tag, attributes, text) {
  const node = document.createElementNS(svgNamespace, tag);
  for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, String(value));
  if (text !== undefined) node.textContent = text;
  return node;
}

function numberShown(value) {
  if (Number.isInteger(value)) return String(value);
  return String(Math.round(value * 1e6) / 1e6);
}

const overlayColours = { needle: "#ffd400", window: "#00e0ff", sprite: "#ff6ad5", string: "#7dff7a", mouse: "#ff8a3d" };

function pointText(value) {
  return typeof value === "number" ? numberShown(value) : String(value);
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
      "area " + area.number + ": " + area.cursor_name, fontSize * 0.8, true);
  }
}

// An <svg> as large as the gauge's picture, in its pixels.
function layer(tables) {
  const node = svg("svg", { class: "tables-overlay", viewBox: "0 0 " + tables.size[0] + " " + tables.size[1],
    preserveAspectRatio: "none", "data-gauge": tables.gauge });
  drawTables(node, tables);
  return node;
}

return { layer };
})();
