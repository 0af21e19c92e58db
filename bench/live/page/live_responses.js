// The host's responses on the live page: the switch that turns them on and
// off, with the rules in its tooltip. The key-event log shows each answer
// beside its event (live.js).
"use strict";

(function () {
  const box = document.getElementById("responses");
  const label = document.getElementById("responses-label");
  box.addEventListener("change", () => {
    fetch("/api/responses", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ enabled: box.checked }),
    }).then(async (response) => {
      if (!response.ok) {
        const answer = await response.json();
        document.getElementById("error").textContent = answer.error || ("refused: " + response.status);
      }
    });
  });
  window.live.onState.push((state) => {
    const responses = state.live.responses;
    if (!responses) return;
    if (document.activeElement !== box) box.checked = responses.enabled;
    const title = "how the host answers the key events (" + responses.label + "):\n" + responses.rules.join("\n");
    if (label.title !== title) label.title = title;
  });
})();
