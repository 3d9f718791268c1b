// Runs inside the interface's page before its own scripts (an init script of the raw-shell
// benchmark): counts what the attach sockets receive, and once armed, times a command typed into
// the shell from its Enter to the frame that shows its end marker, with the page thread's long
// tasks and frames meanwhile. Also reads a session's attach channel with a bare socket (the floor).
(() => {
  const sockets = new Map(); // session slug → { bytes, messages, last }, over its reconnects too
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(url, protocols) {
      super(url, protocols);
      const at = new URL(url, location.href);
      if (!at.pathname.endsWith("/terminal/attach")) return;
      const slug = at.searchParams.get("session");
      const seen = sockets.get(slug) ?? { bytes: 0, messages: 0, last: 0 };
      sockets.set(slug, seen);
      this.addEventListener("message", (e) => {
        seen.bytes += typeof e.data === "string" ? e.data.length : e.data.byteLength;
        seen.messages += 1;
        seen.last = performance.now();
      });
    }
  };

  const longTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) longTasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: "longtask", buffered: false });

  const shown = (marker) => {
    const rows = document.querySelector(".term-raw:not([hidden]) .xterm-rows");
    return !!rows && rows.textContent.includes(marker);
  };

  let timed = null;

  /** Arms the timing of the next Enter; `timed` resolves with the figures once `marker` shows. */
  function armCommand(slug, marker) {
    timed = new Promise((resolve) => {
      let started = 0;
      let before = null;
      const frames = [];
      const onKey = (e) => {
        if (e.key !== "Enter" || started) return;
        started = performance.now();
        const seen = sockets.get(slug);
        before = { ...seen };
        longTasks.length = 0;
        requestAnimationFrame(watch);
      };
      const watch = (t) => {
        frames.push(t);
        if (!shown(marker)) return requestAnimationFrame(watch);
        const ended = performance.now();
        document.removeEventListener("keydown", onKey, true);
        const seen = sockets.get(slug);
        const during = longTasks.filter((l) => l.start >= started);
        const gaps = frames.slice(1).map((f, i) => f - frames[i]);
        resolve({
          ms: ended - started,
          lastByteMs: seen.last - started,
          bytes: seen.bytes - before.bytes,
          messages: seen.messages - before.messages,
          longTasks: during.filter((l) => l.duration > 50).length,
          longest: Math.max(0, ...during.map((l) => l.duration)),
          frames: frames.length,
          longestFrame: Math.max(0, ...gaps),
        });
      };
      document.addEventListener("keydown", onKey, true);
    });
  }

  /**
   * Opens a bare attach socket to `slug`, runs `prepare` (waiting for `ready` in the output), then
   * times `command` `runs` times, each from sending it to the arrival of `marker`; nothing is
   * parsed or drawn.
   */
  function timeBareSocket({ base, slug, workspace, token, prepare, ready, command, marker, runs }) {
    return new Promise((resolve, reject) => {
      const url = `${base.replace(/^http/, "ws")}/v1/terminal/attach?session=${encodeURIComponent(slug)}&workspace=${encodeURIComponent(workspace)}`;
      const socket = new Native(url, ["halcyr.term.v1", `bearer.${token}`]);
      socket.binaryType = "arraybuffer";
      const encoder = new TextEncoder();
      // The end of what arrived so far, as Latin-1, to spot a marker split across messages.
      let tail = "";
      let waitingFor = ready;
      let started = 0;
      let bytes = 0;
      let messages = 0;
      const results = [];
      socket.onopen = () => {
        socket.send(JSON.stringify({ t: "resize", rows: 40, cols: 140 }));
        socket.send(encoder.encode(`${prepare}\r`));
      };
      socket.onerror = () => reject(new Error("the bare attach socket failed"));
      socket.onmessage = (e) => {
        if (typeof e.data === "string") {
          // Only this socket may read the shell, or the floor would share its output.
          const frame = JSON.parse(e.data);
          if (frame.t === "info" && frame.attached !== 1) reject(new Error(`${frame.attached} readers on the floor's shell`));
          return;
        }
        const chunk = new Uint8Array(e.data);
        bytes += chunk.byteLength;
        messages += 1;
        tail = (tail + String.fromCharCode(...chunk.subarray(Math.max(0, chunk.byteLength - 256)))).slice(-512);
        if (!tail.includes(waitingFor)) return;
        tail = "";
        if (waitingFor === marker) results.push({ ms: performance.now() - started, bytes, messages });
        if (results.length === runs) {
          socket.close();
          return resolve(results);
        }
        waitingFor = marker;
        bytes = 0;
        messages = 0;
        started = performance.now();
        socket.send(encoder.encode(`${command}\r`));
      };
    });
  }

  window.shellBench = { armCommand, timed: () => timed, timeBareSocket };
})();
