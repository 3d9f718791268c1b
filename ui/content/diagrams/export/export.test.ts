import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanFileName, exportBaseName, sourceHash } from "./naming";
import { dataUrlBase64, savePng } from "./save";
import { exportDiagramPng } from "./png";
import { snapshotSvg } from "./snapshot";

describe("export file names", () => {
  // FNV-1a 32-bit reference values (0x811c9dc5, 0xe40c292c, 0xbf9cf968) in base 36.
  it.each([
    ["", "ztntfp"],
    ["a", "1r9wi7g"],
    ["foobar", "1h5yxyg"],
  ])("FNV-1a of %j", (text, hash) => {
    expect(sourceHash(text)).toBe(hash);
  });

  it.each<[Parameters<typeof exportBaseName>[0], string, string]>([
    ["erd", "erDiagram\nA", "erd-f4m9qa"],
    ["chart", "x", "chart-1y7mkjr"],
    ["sequence", "a", "sequence-1r9wi7g"],
    ["graph", "foobar", "graph-1h5yxyg"],
  ])("names a %s drawn from %j %j", (kind, source, name) => {
    expect(exportBaseName(kind, source)).toBe(name);
  });

  it.each([
    ["Sales Q3/2024 (final).png", "SalesQ32024final.png"],
    [" . .png", "png"],
    ["..", "diagram.png"],
    ["Схема.png", "png"],
    ["flow.v2.png", "flow.v2.png"],
  ])("cleans %j to %j like the host", (name, out) => {
    expect(cleanFileName(name)).toBe(out);
  });
});

const DATA_URL = "data:image/png;base64,iVBORw0KGgo=";

describe("saving a PNG", () => {
  afterEach(() => {
    delete window.__KESTROW_HOST__;
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("takes the payload after the first comma", () => {
    expect(dataUrlBase64("data:image/png;base64,AB,C=")).toBe("AB,C=");
  });

  it("calls the host with the name and the Base64 payload", async () => {
    const invoke = vi.fn().mockResolvedValue("/home/u/Downloads/erd-x.png");
    window.__KESTROW_HOST__ = { invoke };
    expect(await savePng(DATA_URL, "erd-x")).toBe("saved");
    expect(invoke).toHaveBeenCalledWith("save_diagram_png", { name: "erd-x.png", dataBase64: "iVBORw0KGgo=" });
  });

  it("reports a refusal of the host as failed", async () => {
    window.__KESTROW_HOST__ = { invoke: vi.fn().mockRejectedValue(new Error("write failed: disk full")) };
    expect(await savePng(DATA_URL, "erd-x")).toBe("failed");
  });

  it("downloads in a browser and releases the address after 4000 ms", async () => {
    vi.useFakeTimers();
    const create = vi.fn().mockReturnValue("blob:png");
    const revoke = vi.fn();
    Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke });
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    expect(await savePng(DATA_URL, "chart-abc")).toBe("saved");
    expect(clicked[0]?.download).toBe("chart-abc.png");
    expect(clicked[0]?.getAttribute("href")).toBe("blob:png");
    vi.advanceTimersByTime(3999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith("blob:png");
  });
});

describe("exporting an element", () => {
  beforeEach(() => {
    document.body.innerHTML = "";
  });
  afterEach(() => {
    delete window.__KESTROW_HOST__;
  });

  it("fails without calling the host when the element is not laid out", async () => {
    const invoke = vi.fn();
    window.__KESTROW_HOST__ = { invoke };
    const el = document.createElement("div");
    document.body.append(el);
    expect(await exportDiagramPng(el, "erd-x")).toBe("failed");
    expect(invoke).not.toHaveBeenCalled();
  });

  it("writes model text as escaped XML text at the natural size", async () => {
    const el = document.createElement("div");
    const label = document.createElement("span");
    label.textContent = '<img src=x onerror="alert(1)"> & co';
    const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
    svg.setAttribute("viewBox", "0 0 10 10");
    const t = document.createElementNS("http://www.w3.org/2000/svg", "text");
    t.textContent = "<b>";
    svg.append(t);
    el.append(label, svg);
    document.body.append(el);
    Object.defineProperty(el, "offsetWidth", { value: 200 });
    Object.defineProperty(el, "offsetHeight", { value: 100.2 });
    // On screen at half size: the export is still 200 × 101.
    el.getBoundingClientRect = () => DOMRect.fromRect({ x: 10, y: 10, width: 100, height: 50.1 });
    document.createRange = () =>
      ({ setStart() {}, setEnd() {}, getBoundingClientRect: () => DOMRect.fromRect({ x: 20, y: 20, width: 4, height: 8 }) }) as unknown as Range;
    const snap = await snapshotSvg(el);
    expect([snap.width, snap.height]).toEqual([200, 101]);
    expect(snap.svg).toContain("&lt;img src=x onerror=&quot;alert(1)&quot;&gt; &amp; co</text>");
    expect(snap.svg).toContain("&lt;b&gt;");
    expect(snap.svg).not.toContain("<img");
    expect(new DOMParser().parseFromString(snap.svg, "image/svg+xml").querySelector("parsererror")).toBeNull();
  });
});
