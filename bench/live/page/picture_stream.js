// The live page's frames: one long-lived response from /api/stream, whose
// first frame holds the whole state and every picture and each later one
// only what changed (bench/README.md). Pictures arrive as raw pixels, the
// gauge's own or only the box of them that changed, and are painted into
// the gauge's canvas as they come: no image to decode. The header shows what
// a person sees: pictures painted a second of the gauge that changes most,
// counted at the display's frames, and the time from the last change sent to
// the first picture painted after it.
"use strict";

(() => {
  const live = window.live;
  const largestFrame = 256 << 20;
  live.painted = [];           // pictures painted, by gauge
  live.paintedSerial = 0;      // the serial of the last frame that painted a picture
  live.changeToPicture = null; // ms, the last change sent to its picture painted

  // ---- changes of the state ----------------------------------------------

  function put(object, key, value) {
    // Defined, not assigned: a key such as "__proto__" stays a plain key.
    Object.defineProperty(object, key, { value, writable: true, enumerable: true, configurable: true });
  }

  // A new value: what changed is copied along its path, the rest shared, so
  // that the state the page shows (live.state) stays as it was until shown.
  function applyChange(value, change) {
    if (change === null) return value;
    if (Object.hasOwn(change, "=")) return change["="];
    if (Object.hasOwn(change, "{") || Object.hasOwn(change, "-")) {
      const result = { ...value };
      for (const key of change["-"] || []) delete result[key];
      const keys = change["{"] || {};
      for (const key of Object.keys(keys)) {
        put(result, key, applyChange(Object.hasOwn(result, key) ? result[key] : undefined, keys[key]));
      }
      return result;
    }
    const result = value.slice(change["<"] || 0);
    const items = change["["] || {};
    for (const index of Object.keys(items)) result[Number(index)] = applyChange(result[Number(index)], items[index]);
    if (change["+"]) result.push(...change["+"]);
    if (change["#"] !== undefined) result.length = change["#"];
    return result;
  }
  live.applyChange = applyChange;

  // ---- pictures -----------------------------------------------------------

  function paint(picture, pixels) {
    const canvas = live.images[picture.gauge];
    if (!canvas) return;
    const [width, height] = picture.size;
    const [x, y, w, h] = picture.box;
    if (!(w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= width && y + h <= height) ||
        picture.offset + w * h * 4 > pixels.length) {
      throw new Error("a picture of " + live.latest.gauges[picture.gauge].name + " outside its gauge");
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const bytes = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset + picture.offset, w * h * 4);
    canvas.getContext("2d").putImageData(new ImageData(bytes, w, h), x, y);
    live.painted[picture.gauge] = (live.painted[picture.gauge] || 0) + 1;
  }

  // The text of the page (values, logs, controls) follows at most this
  // often; the pictures are painted as they come.
  const textPeriod = 100;
  let textShownAt = -Infinity;
  let textTimer = null;
  function showText() {
    clearTimeout(textTimer);
    textTimer = null;
    textShownAt = performance.now();
    live.show(live.latest);
  }
  function showTextSoon() {
    if (textTimer !== null) return;
    const wait = textShownAt + textPeriod - performance.now();
    if (wait <= 0) showText();
    else textTimer = setTimeout(showText, wait);
  }

  function receive(frame) {
    const view = new DataView(frame.buffer, frame.byteOffset, frame.byteLength);
    const length = view.getUint32(0, true);
    if (4 + length > frame.length) throw new Error("a frame shorter than its own state");
    const message = JSON.parse(new TextDecoder().decode(frame.subarray(4, 4 + length)));
    const state = message.full ? message.state : applyChange(live.latest, message.changes);
    live.latest = state;
    // A new panel, or gauges added, moved or taken out: the canvases first.
    const reshaped = !live.built || live.shapeOf(state) !== live.shape;
    if (reshaped) showText();
    const pixels = frame.subarray(4 + length);
    for (const picture of message.pictures) paint(picture, pixels);
    if (message.pictures.length > 0) {
      live.paintedSerial = message.serial;
      live.paintedFrom = state;
    }
    if (!reshaped) showTextSoon();
    showReload(state);
    watchDisplay();
  }

  // The last module reloaded, refused or removed, as the workbench says it.
  function showReload(state) {
    const reloads = state.live.reloads || [];
    const last = reloads[reloads.length - 1];
    const line = document.getElementById("reload");
    const text = last ? last.message : "";
    if (line.textContent !== text) {
      line.textContent = text;
      line.className = "status" + (last && last.outcome !== "reloaded" ? " error" : "");
    }
  }

  // ---- what a person sees -------------------------------------------------

  const shownAt = [];     // by gauge: display frames of the last two seconds that showed a new picture
  const seen = [];
  const changes = [];     // changes sent, waiting for a picture: {at, serial}
  let watching = false;
  let lastPaint = 0;

  // A change sent at `at` (performance.now()) whose answer had `serial`:
  // its picture is the first painted from a frame after it.
  live.noteChange = (at, serial) => {
    changes.push({ at, serial });
    if (changes.length > 100) changes.shift();
    watchDisplay();
  };

  function everyDisplayFrame(now) {
    let any = false;
    live.images.forEach((canvas, g) => {
      if ((live.painted[g] || 0) !== (seen[g] || 0)) {
        seen[g] = live.painted[g];
        (shownAt[g] = shownAt[g] || []).push(now);
        any = true;
      }
      const times = shownAt[g] || [];
      while (times.length > 0 && now - times[0] > 2000) times.shift();
    });
    if (any) lastPaint = now;
    while (changes.length > 0 && live.paintedSerial > changes[0].serial) {
      live.changeToPicture = now - changes.shift().at;
    }
    let busiest = -1;
    let most = 0;
    shownAt.forEach((times, g) => { if (times && times.length > most) { most = times.length; busiest = g; } });
    const rate = busiest >= 0 && most > 1 ? (most - 1) / Math.max(0.001, (now - shownAt[busiest][0]) / 1000) : 0;
    live.picturesPerSecond = rate;
    const text = (busiest >= 0 && most > 1 ? live.latest.gauges[busiest].name + " " + rate.toFixed(1) + " pictures/s painted"
      : "no picture changing") +
      (live.changeToPicture !== null ? ", change to picture " + live.changeToPicture.toFixed(0) + " ms" : "");
    const shown = document.getElementById("rate");
    if (shown.textContent !== text) shown.textContent = text;
    // Quiet after two seconds without a picture: a still page costs nothing.
    if (now - lastPaint < 2100 || changes.length > 0 && now - changes[changes.length - 1].at < 5000) {
      requestAnimationFrame(everyDisplayFrame);
    } else {
      watching = false;
    }
  }

  function watchDisplay() {
    if (watching) return;
    watching = true;
    lastPaint = performance.now();
    requestAnimationFrame(everyDisplayFrame);
  }

  // ---- the stream ---------------------------------------------------------

  async function streamFrames() {
    for (;;) {
      try {
        const response = await fetch("/api/stream", { cache: "no-store" });
        if (!response.ok) {
          let message = "the workbench answered " + response.status;
          try { message = (await response.json()).error || message; } catch { /* not JSON */ }
          throw new Error(message);
        }
        const reader = response.body.getReader();
        let pending = new Uint8Array(0);
        for (;;) {
          const { value, done } = await reader.read();
          if (done) throw new Error("the workbench ended the stream");
          if (pending.length === 0) {
            pending = value;
          } else {
            const joined = new Uint8Array(pending.length + value.length);
            joined.set(pending);
            joined.set(value, pending.length);
            pending = joined;
          }
          while (pending.length >= 4) {
            const length = new DataView(pending.buffer, pending.byteOffset, 4).getUint32(0, true);
            if (length > largestFrame) throw new Error("a frame of " + length + " bytes");
            if (pending.length < 4 + length) break;
            const frame = pending.subarray(4, 4 + length);
            pending = pending.subarray(4 + length);
            if (length > 0) receive(frame);
          }
        }
      } catch (error) {
        document.getElementById("status").textContent = "not connected (" + error.message + ")";
        await new Promise((resolve) => setTimeout(resolve, 1000));
      }
    }
  }

  // One draw of every gauge, no update: what a change while paused looks like.
  document.getElementById("draw").addEventListener("click", () => {
    call("service", { service: "draw" }).catch(() => { /* shown */ });
  });

  streamFrames();
})();
