import { describe, expect, it } from "vitest";
import type { FlowDoc } from "./graph/flowDoc";
import { LOCAL_FLOWS_KEY, MIGRATED_KEY, migrateLocalFlows } from "./migrateLocalFlows";

function memoryStorage(entries: Record<string, string> = {}): Storage {
  const map = new Map(Object.entries(entries));
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (k) => map.get(k) ?? null,
    key: (i) => [...map.keys()][i] ?? null,
    removeItem: (k) => void map.delete(k),
    setItem: (k, v) => void map.set(k, String(v)),
  };
}

const local = JSON.stringify({ Alpha: { nodes: [{ id: "task", type: "task", x: 0, y: 0 }], edges: [["task", "x", "extra"]] }, Beta: {}, Gamma: { nodes: [] } });

describe("migrateLocalFlows", () => {
  it("uploads each flow once, in order, and marks the upload done", async () => {
    const storage = memoryStorage({ [LOCAL_FLOWS_KEY]: local });
    const uploaded: FlowDoc[] = [];
    await migrateLocalFlows(async (doc) => uploaded.push(doc), storage);
    expect(uploaded.map((d) => d.title)).toEqual(["Alpha", "Beta", "Gamma"]);
    expect(uploaded[1]).toEqual({ title: "Beta", nodes: [], edges: [] });
    expect(storage.getItem(MIGRATED_KEY)).toBe("1");
    await migrateLocalFlows(async (doc) => uploaded.push(doc), storage);
    expect(uploaded).toHaveLength(3);
  });

  it("after a failure part way, the next try uploads only what is left", async () => {
    const storage = memoryStorage({ [LOCAL_FLOWS_KEY]: local });
    const uploaded: string[] = [];
    await migrateLocalFlows(async (doc) => {
      if (doc.title === "Beta") throw new Error("offline");
      uploaded.push(doc.title);
    }, storage);
    expect(storage.getItem(MIGRATED_KEY)).toBeNull();
    await migrateLocalFlows(async (doc) => uploaded.push(doc.title), storage);
    expect(uploaded).toEqual(["Alpha", "Beta", "Gamma"]);
    expect(storage.getItem(MIGRATED_KEY)).toBe("1");
  });

  it("runs once when opened twice at the same time", async () => {
    const storage = memoryStorage({ [LOCAL_FLOWS_KEY]: local });
    const uploaded: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const upload = async (doc: FlowDoc) => {
      await gate;
      uploaded.push(doc.title);
    };
    const first = migrateLocalFlows(upload, storage);
    const second = migrateLocalFlows(upload, storage);
    release();
    await Promise.all([first, second]);
    expect(uploaded).toEqual(["Alpha", "Beta", "Gamma"]);
  });

  it.each([
    ["nothing kept", {}],
    ["an unreadable value", { [LOCAL_FLOWS_KEY]: "{broken" }],
    ["a list instead of an object", { [LOCAL_FLOWS_KEY]: "[1,2]" }],
  ])("with %s marks the upload done without uploading", async (_why, entries) => {
    const storage = memoryStorage(entries);
    const uploaded: string[] = [];
    await migrateLocalFlows(async (doc) => uploaded.push(doc.title), storage);
    expect(uploaded).toEqual([]);
    expect(storage.getItem(MIGRATED_KEY)).toBe("1");
  });
});
