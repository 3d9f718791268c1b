import { describe, expect, it } from "vitest";
import { balancedObjectEnd, isPayloadObject, recognisePayload, stripFirstPayload } from "./tracker-payload";

describe("isPayloadObject", () => {
  it.each([
    ["a plan with steps", { plan: { steps: [] } }, true],
    ["a plan with a plan_id", { plan: { plan_id: "p1" } }, true],
    ["a plan with neither", { plan: { title: "x" } }, false],
    ["a non-blank goal", { goal: "ship it" }, true],
    ["a blank goal", { goal: "  " }, false],
    ["a result with text", { result: { text: "done" } }, true],
    ["a result without text", { result: { ok: true } }, false],
    ["an artifacts list", { artifacts: [] }, true],
    ["a scenarios list", { scenarios: [] }, true],
    ["a decisions list", { decisions: [] }, true],
    ["a constraints list", { constraints: [] }, true],
    ["a summary alone", { summary: "s" }, false],
    ["a foreign key", { goal: "g", name: "x" }, false],
    ["the empty object", {}, false],
    ["an array", [{ goal: "g" }], false],
    ["artifacts that are not a list", { artifacts: "a" }, false],
  ])("%s → %s", (_, value, expected) => {
    expect(isPayloadObject(value)).toBe(expected);
  });
});

describe("balancedObjectEnd", () => {
  it.each([
    ['{"a": {"b": 1}} tail', 15],
    ['{"a": "}"}', 10],
    ['{"a": "\\"}"}', 12],
    ['{"a": {', -1],
  ])("%j → %d", (text, end) => {
    expect(balancedObjectEnd(text)).toBe(end);
  });
});

describe("recognisePayload", () => {
  it.each([
    ["a payload object", '{"goal": "ship"}', { goal: "ship" }],
    ["a payload in a json fence", '```json\n{"artifacts": []}\n```  ', { artifacts: [] }],
    ["ordinary JSON", '{"name": "x"}', null],
    ["ordinary JSON in a fence", '```json\n{"name": "x"}\n```', null],
    ["prose", "hello", null],
    ["a session fence, whatever it holds", "```halcyr:session\nnot json\n```", {}],
    ["a session fence holding a payload", '  ```halcyr:session\n{"goal": "g"}\n```', { goal: "g" }],
    ["a goal still being written", '{"goal": "shi', {}],
    ["a plan still being written", '{"plan": {"title": "t", "steps": [', {}],
    ["a plan not yet showing its keys", '{"plan": {"title": "t"', null],
    ["a result being written", '{ "result" : { "text": "par', {}],
    ["lists being written", '{"decisions": [{"a', {}],
    ["malformed but closed", '{"goal": "x",}', {}],
    ["malformed with text after it", '{"goal": "x",} and more', null],
    ["an unknown opening", '{"name": "x', null],
  ])("%s", (_, text, expected) => {
    expect(recognisePayload(text)).toEqual(expected);
  });
});

describe("stripFirstPayload", () => {
  it.each([
    ["a whole payload leaves nothing", '{"goal": "ship", "plan": {"steps": []}}', ""],
    [
      "prose around a payload keeps both parts, one blank line apart",
      'Here is the plan.  \n{"plan": {"steps": [1, 2]}}\n\n  And then more.',
      "Here is the plan.\n\nAnd then more.",
    ],
    ["a payload still open takes the rest", 'Intro\n{"goal": "shi', "Intro"],
    ["ordinary JSON stays", 'See\n{"name": "x"}\nend', 'See\n{"name": "x"}\nend'],
    [
      "only the first payload goes",
      '{"goal": "a"}\nmid\n{"goal": "b"}',
      'mid\n{"goal": "b"}',
    ],
    [
      "a later payload after ordinary JSON",
      '{"name": 1}\ntext\n{"artifacts": []}',
      '{"name": 1}\ntext',
    ],
    ["fenced payloads are left to the fence", '```\n{"goal": "a"}\n```', '```\n{"goal": "a"}\n```'],
    ["an indented object is not bare", '  {"goal": "a"}', '  {"goal": "a"}'],
  ])("%s", (_, text, expected) => {
    expect(stripFirstPayload(text)).toBe(expected);
  });
});
