import { describe, expect, it } from "vitest";
import { gatherContext, gatherContextStream, planTask, readNdjson, type SourceEvent } from "./intakeApi";
import { signedInService } from "../testing/signedInService";

let answer: () => Response;
const asked = signedInService(() => answer());

function streamOf(pieces: string[]): ReadableStream<Uint8Array> {
  const bytes = new TextEncoder();
  return new ReadableStream({
    start(c) {
      for (const p of pieces) c.enqueue(bytes.encode(p));
      c.close();
    },
  });
}

const json = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status, headers: { "Content-Type": "application/json" } });

describe("readNdjson", () => {
  it.each([
    [["{\"a\":1}\n{\"b\"", ":2}\n"], [{ a: 1 }, { b: 2 }]],
    [["  {\"a\":1}  \r\n\n", "not json\n{\"last\":true}"], [{ a: 1 }, { last: true }]],
    [["{\"é\":", "\"ü\"}"], [{ é: "ü" }]],
    [[""], []],
  ])("%j", async (pieces, values) => {
    const out: unknown[] = [];
    for await (const v of readNdjson(streamOf(pieces))) out.push(v);
    expect(out).toEqual(values);
  });
});

describe("gather and plan calls", () => {
  it("sends the scope only when set", async () => {
    answer = () => json({ ok: true, items: [] });
    await gatherContext("t", { epic: "", project: "core" });
    expect(await asked[0].json()).toEqual({ task: "t", project: "core" });
    expect(new URL(asked[0].url).pathname).toBe("/v1/gather");
  });

  it.each([
    [() => json({ detail: "sources are down" }, 503), "sources are down"],
    [() => json({}, 500), "gather failed (500)"],
    [() => json({ ok: false, error: "index offline" }), "index offline"],
    [() => json({ ok: false }), "gather returned no bundle"],
  ])("a failed gather says why (%#)", async (make, message) => {
    answer = make;
    await expect(gatherContext("t", {})).rejects.toThrow(message);
  });

  it("streams sources and returns the bundle's items", async () => {
    const item = { ref: "r", kind: "doc", title: "d", locator: "d", content: "", tokens: 1, score: { raw: 1, normalized: 1 }, produced_by: "docs" };
    answer = () =>
      new Response(streamOf(['{"event":"source","source":"code","status":"ok","n_found":2}\n', "\n", `{"event":"bundle","ok":true,"items":[${JSON.stringify(item)}]}`]));
    const seen: SourceEvent[] = [];
    expect(await gatherContextStream("t", {}, (e) => seen.push(e))).toEqual([item]);
    expect(seen).toEqual([{ source: "code", status: "ok", n_found: 2 }]);
  });

  it.each([
    [() => new Response(streamOf(['{"event":"source","source":"code","status":"ok","n_found":2}\n'])), "gather stream ended without a bundle"],
    [() => new Response(streamOf(['{"event":"bundle","ok":false,"error":"no index"}'])), "no index"],
    [() => new Response(streamOf(['{"event":"bundle"}'])), "gather returned no bundle"],
    [() => new Response("", { status: 502 }), "gather stream failed (502)"],
  ])("a failed stream says why (%#)", async (make, message) => {
    answer = make;
    await expect(gatherContextStream("t", {}, () => {})).rejects.toThrow(message);
  });

  it("plans with defaults and reports a plan that is not ok", async () => {
    answer = () => json({ ok: true, steps: [{ idx: 1, action: "a", action_type: "A1", model_id: "m" }] });
    expect((await planTask({ task: "t" })).steps).toHaveLength(1);
    expect(await asked[0].json()).toEqual({ task: "t", domain: "general", class_of_service: "balanced" });
    answer = () => json({ ok: false });
    await expect(planTask({ task: "t" })).rejects.toThrow("planner returned no plan");
    answer = () => json({ detail: "too long" }, 422);
    await expect(planTask({ task: "t" })).rejects.toThrow("too long");
  });
});
