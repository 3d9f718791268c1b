// The stand-in service for the raw-shell benchmark: the interface built for a private port, and the
// devservice serving it there with its test controls on, everything in memory. Used by shell.mjs.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import { join } from "node:path";

const progress = (what) => process.stderr.write(`[bench] ${what}\n`);

/**
 * Builds the interface of the clone at `root` for http://127.0.0.1:`port`, starts the devservice
 * there and waits until it answers. Returns the service's address and a `stop` that ends both.
 */
export async function startService(root, port) {
  const binary = process.env.HALCYR_DEVSERVICE ?? join(root, "build/devservice/halcyr-devservice");
  if (!existsSync(binary)) throw new Error(`no devservice at ${binary}: run \`make build\` first (or set HALCYR_DEVSERVICE)`);
  const base = `http://127.0.0.1:${port}`;
  const ui = join(root, "ui");
  const dist = mkdtempSync(join(os.tmpdir(), "shell-bench-ui-"));
  // The service address is fixed when the interface is built (see ui/vite.config.ts).
  const previous = process.env.KESTROW_SERVICE_URL;
  process.env.KESTROW_SERVICE_URL = base;
  try {
    progress(`building the interface for ${base}`);
    const vite = await import(createRequire(join(ui, "package.json")).resolve("vite"));
    await vite.build({ root: ui, logLevel: "error", build: { outDir: dist, emptyOutDir: true } });
  } finally {
    if (previous === undefined) delete process.env.KESTROW_SERVICE_URL;
    else process.env.KESTROW_SERVICE_URL = previous;
  }

  const child = spawn(binary, ["--memory", "--seed", "demo", "--test-controls", "--ui", dist, "--listen", `127.0.0.1:${port}`], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  let errors = "";
  child.stderr.on("data", (d) => (errors = (errors + d).slice(-4000)));
  const exited = new Promise((resolve) => child.once("exit", resolve));
  const stop = async () => {
    if (child.exitCode === null) {
      child.kill("SIGTERM");
      await exited;
    }
    rmSync(dist, { recursive: true, force: true });
  };
  try {
    for (let waited = 0; ; waited += 100) {
      if (child.exitCode !== null) throw new Error(`the devservice ended (${child.exitCode}): ${errors}`);
      // Any answer (401 without a token) proves the service is up.
      const up = await fetch(`${base}/v1/health`).then(
        () => true,
        () => false,
      );
      if (up) break;
      if (waited > 30_000) throw new Error(`the devservice did not answer at ${base}: ${errors}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  } catch (error) {
    await stop();
    throw error;
  }
  return { base, stop };
}

/** Signs `email` in through the sign-in API with the code from the service's outbox. */
export async function signInByApi(base, email) {
  const call = async (path, init) => {
    const res = await fetch(`${base}${path}`, init);
    if (!res.ok) throw new Error(`${init?.method ?? "GET"} ${path}: ${res.status} ${await res.text()}`);
    return res;
  };
  const json = { method: "POST", headers: { "content-type": "application/json" } };
  await call("/auth/request-code", { ...json, body: JSON.stringify({ email }) });
  const { mails } = await (await call(`/_dev/outbox?to=${encodeURIComponent(email)}`)).json();
  const code = mails[mails.length - 1].code;
  const body = await (await call("/auth/verify-code", { ...json, body: JSON.stringify({ email, code }) })).json();
  return { token: body.access_token, sub: body.sub };
}

/** Starts a work session by API alone; returns the workspace it was started in. */
export async function createSession(base, token, workspace, slug) {
  const res = await fetch(`${base}/v1/work-sessions`, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${token}`, "x-halcyr-workspace": workspace },
    body: JSON.stringify({ slug }),
  });
  if (res.status !== 201) throw new Error(`starting session ${slug}: ${res.status} ${await res.text()}`);
  return res.headers.get("x-halcyr-workspace");
}
