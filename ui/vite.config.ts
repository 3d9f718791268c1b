/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The service base address is a build setting; the devservice listens there by default.
const service = process.env.KESTROW_SERVICE_URL ?? "http://127.0.0.1:8443";

export default defineConfig({
  plugins: [react()],
  define: {
    __KESTROW_SERVICE_URL__: JSON.stringify(service),
    __KESTROW_PROVIDER_SIGNIN__: JSON.stringify(process.env.KESTROW_PROVIDER_SIGNIN === "1"),
    __KESTROW_VERSION__: JSON.stringify("0.2.18"),
  },
  server: {
    host: "127.0.0.1",
    port: 5273,
    strictPort: true,
    // Sign-in lives on the page's own origin: hand it to the devservice, naming the service in
    // Host (it answers only to its own names) while the page's Origin stays an allowed one.
    proxy: { "/auth": { target: service, changeOrigin: true } },
  },
  build: { outDir: "dist", emptyOutDir: true, sourcemap: false, chunkSizeWarningLimit: 4096 },
  test: {
    environment: "jsdom",
    globals: false,
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules", "dist", "e2e"],
    setupFiles: ["./test/setup.ts"],
    // A guard against a hang, not a measure of speed (speed lives in bench/).
    testTimeout: 20_000,
  },
});
