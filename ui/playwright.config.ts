import { defineConfig } from "@playwright/test";

// End-to-end tests run in Debian's Chromium against the devservice, which serves the built
// interface at its own origin (the local deployment origin) with its test controls on.
const port = Number(process.env.KESTROW_E2E_PORT ?? 8443);

export default defineConfig({
  testDir: "e2e",
  timeout: 60_000,
  expect: { timeout: 10_000 },
  fullyParallel: false,
  workers: 1,
  retries: 0,
  reporter: [["list"]],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    trace: "off",
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    },
  },
  webServer: {
    command: `../build/devservice/halcyr-devservice --memory --seed demo --test-controls --ui dist --listen 127.0.0.1:${port}`,
    url: `http://127.0.0.1:${port}/v1/health`,
    // 401 without a token still proves the service is up.
    ignoreHTTPSErrors: true,
    reuseExistingServer: false,
    timeout: 30_000,
    stdout: "ignore",
    stderr: "pipe",
  },
});
