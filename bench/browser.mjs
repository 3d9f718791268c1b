// Starting the benchmarks' Chromium. A browser started without a window still preloads pages
// of its own interface (its address bar's pop-up) in a renderer of its own, which keeps a core
// busy for about a second and a half after launch: on a machine with two cores, measuring
// then shows that work as dropped frames and slow first runs. So the browser is given a few
// seconds to settle before any page opens.
const SETTLE_MS = 3000;

/** Launches Chromium with the benchmarks' switches plus `args`, and lets its own start-up finish. */
export async function launchChromium(chromium, executablePath, args = []) {
  const browser = await chromium.launch({ executablePath, args: ["--no-sandbox", ...args] });
  await new Promise((done) => setTimeout(done, SETTLE_MS));
  return browser;
}
