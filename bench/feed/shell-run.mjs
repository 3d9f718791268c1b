// Raw-shell throughput: a 50 MB `cat` through the attach channel into the terminal emulator, with
// the page thread's long tasks and frames, beside the same `cat` read by a bare socket (shell.mjs).
// Run from the repository root after `make build`:  node bench/feed/shell-run.mjs
// (SHELL_BENCH_PORT: the port of its own devservice, 18590 unless set; HALCYR_DEVSERVICE: another
// devservice binary; CHROMIUM: another browser; SHELL_BENCH_TIMEOUT: milliseconds a command may
// take, 600,000 unless set; SHELL_BENCH_TRACE: a file for a timeline of the first cat). Writes the
// raw-shell subsection of "Engine feed" in docs/benchmarks.md; fails only when the shell never
// finishes.
import os from "node:os";
import { publish } from "../docs.mjs";
import { FILE_BYTES, RUNS, measureShell } from "./shell.mjs";

const port = Number(process.env.SHELL_BENCH_PORT ?? 18590);
const load = os.loadavg().map((l) => l.toFixed(1)).join(" / ");
const { terminal, floor, version } = await measureShell(port);

const median = (runs) => [...runs].sort((a, b) => a.ms - b.ms)[Math.floor(runs.length / 2)];
const shown = median(terminal);
const bare = median(floor);
const mb = FILE_BYTES / 1048576;
const rate = (ms) => `${(mb / (ms / 1000)).toFixed(1)} MB/s`;
const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;
const each = (pick) => terminal.map(pick).join(" / ");
const heading = "### Raw shell into the terminal";
const section = [
  heading,
  "",
  `\`node bench/feed/shell-run.mjs\`, ${new Date().toISOString().slice(0, 10)}: Chromium ${version} (headless, production build of the interface), the devservice on the same machine (${os.cpus()[0]?.model ?? "CPU"} with ${os.cpus().length} cores), load average ${load} at the start (the machine is shared). A work session started from the terminal's picker; in its raw shell (bash under a pseudo-terminal in the session's worktree, 1200×900 window) a file of ${mb} MB of printable 76-character lines is made, then \`cat\` of it is typed into the terminal and timed from the Enter to the displayed frame that shows the marker echoed after it, ${RUNS} times; the median run is shown. Long tasks come from the Long Tasks API, frames from \`requestAnimationFrame\`, both over each run. The floor is a second session, never opened in the interface, whose attach channel a bare WebSocket in the same page reads to the same marker: the shell, the pseudo-terminal and the service's socket with nothing parsed or drawn.`,
  "",
  "| What | Time | Throughput | Against the floor |",
  "|---|---:|---:|---:|",
  `| bare socket in the page (floor) | ${seconds(bare.ms)} | ${rate(bare.ms)} | 1.0× |`,
  `| into the terminal emulator, on screen | ${seconds(shown.ms)} | ${rate(shown.ms)} | ${(shown.ms / bare.ms).toFixed(1)}× |`,
  "",
  `The terminal received ${(shown.bytes / 1048576).toFixed(1)} MB (the pseudo-terminal turns each line end into two bytes) in ${shown.messages.toLocaleString("en-GB")} messages; its last byte arrived ${Math.round(shown.ms - shown.lastByteMs)} ms before the marker showed${shown.ms - shown.lastByteMs < 500 ? ", so the emulator kept pace with the channel (the page takes the socket's messages no faster than it handles them)" : ""}.`,
  "",
  "| Page thread during the cat (each run) | Figure |",
  "|---|---:|",
  `| long tasks (over 50 ms) | ${each((r) => r.longTasks)} |`,
  `| longest task | ${each((r) => `${Math.round(r.longest)} ms`)} |`,
  `| frames per second | ${each((r) => (r.frames / (r.ms / 1000)).toFixed(0))} |`,
  `| longest gap between frames | ${each((r) => `${Math.round(r.longestFrame)} ms`)} |`,
  "",
  "A timeline of one run (`SHELL_BENCH_TRACE=trace.json`) shows the page thread mostly busy from the Enter to the marker, and the socket's messages handed to the page only as fast as that thread takes them, so the emulator's write queue stays short and nothing is dropped. The time goes to the emulator's parser (in write slices of at most 12 ms), its DOM renderer redrawing the scrolled rows once per frame (row building, style, layout, paint: about a quarter of the thread), and taking in the messages of at most 4 KB (the pseudo-terminal's read size) one by one. The interface's own code per message is the attach channel handing the bytes to the emulator; nothing is rendered by React per message. The long tasks are frames in which a redraw of the whole screen meets a garbage collection.",
  "",
  "",
].join("\n");
publish(heading, section, "## Engine feed");
