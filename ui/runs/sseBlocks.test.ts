import { describe, expect, it } from "vitest";
import { RunEventDecoder, acceptBlock } from "./events";
import { SseBlockSplitter, parseSseBlock } from "./sseBlocks";
import { RECORDED_EVENTS, RECORDED_STREAM } from "./testing/recordedStream";

function decodeInChunks(bytes: Uint8Array, cuts: number[]) {
  const d = new RunEventDecoder();
  const out = [];
  let from = 0;
  for (const cut of [...cuts, bytes.length]) {
    out.push(...d.push(bytes.slice(from, cut)));
    from = cut;
  }
  out.push(...d.end());
  return out;
}

describe("reading a recorded stream", () => {
  const bytes = new TextEncoder().encode(RECORDED_STREAM);

  it("accepts the same events whole, byte by byte, and split at every single byte", () => {
    expect(decodeInChunks(bytes, [])).toEqual(RECORDED_EVENTS);
    expect(decodeInChunks(bytes, Array.from({ length: bytes.length - 1 }, (_, i) => i + 1))).toEqual(RECORDED_EVENTS);
    for (let cut = 1; cut < bytes.length; cut++) {
      expect(decodeInChunks(bytes, [cut]), `split at byte ${cut}`).toEqual(RECORDED_EVENTS);
    }
  });

  it("never leaves a CR in a value when a CR LF pair is split across chunks", () => {
    const s = new SseBlockSplitter();
    expect(s.push("id: 1\r")).toEqual([]);
    expect(s.push("\ndata: {}\r")).toEqual([]);
    expect(s.push("\n\r")).toEqual([]);
    expect(s.push("\n")).toEqual(["id: 1\ndata: {}"]);
    expect(s.end()).toEqual([]);
  });

  it("keeps a lone CR that is not followed by LF and flushes a last block without a blank line", () => {
    const s = new SseBlockSplitter();
    expect(s.push("data: a\r")).toEqual([]);
    expect(s.push("b")).toEqual([]);
    expect(s.end()).toEqual(["data: a\rb"]);
  });
});

describe("parsing and accepting a block", () => {
  it.each([
    ["fields, one leading space removed", "event: x\ndata:  two\nid: 3", { event: "x", data: " two", id: "3" }],
    ["data lines joined with nothing between", 'data: {"a":\ndata: 1}', { data: '{"a":1}' }],
    ["comments and unknown fields ignored", ": hi\nretry: 10\nfoo: bar\nevent: e", { event: "e" }],
    ["a field without colon has an empty value", "data\nid", { data: "", id: "" }],
    ["a colon in the value is kept", "data: a:b", { data: "a:b" }],
  ])("%s", (_name, block, fields) => {
    expect(parseSseBlock(block)).toEqual(fields);
  });

  it.each([
    ["unknown type", { event: "step.exploded", data: "{}", id: "1" }, null],
    ["no type", { data: "{}", id: "1" }, null],
    ["no data", { event: "run.failed", id: "1" }, null],
    ["data that is not JSON", { event: "run.failed", data: "{", id: "1" }, null],
    ["no id", { event: "run.failed", data: "{}" }, null],
    ["an empty id is missing, not 0", { event: "run.failed", data: "{}", id: "" }, null],
    ["a blank id is missing", { event: "run.failed", data: "{}", id: "  " }, null],
    ["id not a number", { event: "run.failed", data: "{}", id: "7a" }, null],
    ["id 0 is an id", { event: "run.failed", data: "{}", id: "0" }, { type: "run.failed", id: 0, data: {} }],
    ["a whole event", { event: "conv.user", data: '{"turn":1}', id: "42" }, { type: "conv.user", id: 42, data: { turn: 1 } }],
  ])("%s", (_name, block, expected) => {
    expect(acceptBlock(block)).toEqual(expected);
  });
});
