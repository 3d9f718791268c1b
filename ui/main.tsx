import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { CacheProvider } from "./core/CacheProvider";
import { AppShell } from "./shell/AppShell";
import { boot } from "./shell/boot";
import "./shell/theme.css";

boot();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <CacheProvider>
      <BrowserRouter>
        <AppShell />
      </BrowserRouter>
    </CacheProvider>
  </StrictMode>,
);
