import { describe, expect, it } from "vitest";
import { applyControl, applyRaw, applyStoredBatch, createFeedStore, feedKey, type StoredFrame } from "./feedStore";
import { buildModelVendors, depthOf, depthSupported, depthTitle, matchModel, modelChoices, shownModel, type ListedModel } from "./models";
import { commandLine, readCommand, slashMenu } from "./slash";
import { closeTab, createTabsStore, openTab, type SessionTab } from "./tabsStore";
import { composeTurn, unseenFiles, uploadFailureText, type Attachment } from "./attachments";

const listed = (provider_id: string | null, model_id: string, connection = "connected"): ListedModel => ({ provider_id, model_id, label: model_id.toUpperCase(), connection });

describe("model vendors", () => {
  it("builds the fixed vendors, Codex from the OpenAI models and one vendor per other connected provider", () => {
    const vendors = buildModelVendors([
      listed("openai", "gpt-5.5"),
      listed("google", "gemini", "connected"),
      listed("deepseek", "v4", "self-hosted"),
      listed(null, "llama"),
      listed("mistral", "large", "disconnected"),
      listed("anthropic", "opus"),
    ]);
    expect(vendors.map((v) => [v.id, v.label])).toEqual([
      ["anthropic", "Anthropic"],
      ["codex", "OpenAI · Codex"],
      ["google", "Google"],
      ["deepseek", "DeepSeek"],
      ["local", "Local"],
    ]);
    expect(vendors[1]!.options).toEqual([{ value: "openai/gpt-5.5", label: "GPT-5.5", runnable: true }]);
    expect(vendors[2]!.options).toEqual([{ value: "gemini", label: "GEMINI", runnable: false, note: "runs in Flow, not the shell" }]);
    expect(vendors[3]!.options[0]!.value).toBe("deepseek/v4");
    expect(vendors[4]!.options[0]!.value).toBe("local/llama");
  });

  it("offers Codex (GPT-5.5) when no OpenAI model is listed", () => {
    expect(buildModelVendors([])[1]!.options).toEqual([{ value: "openai/gpt-5.5", label: "Codex (GPT-5.5)", runnable: true }]);
  });

  it("lists /model choices without repeats and matches them in any case", () => {
    const choices = modelChoices(buildModelVendors([listed("openai", "gpt-5.5"), listed("openai", "o9"), listed("deepseek", "v4"), listed("google", "g")]));
    expect(choices).toEqual(["fable", "opus", "sonnet", "haiku", "openai/gpt-5.5", "openai/o9", "deepseek/v4"]);
    expect(matchModel(choices, "OpenAI/O9")).toBe("openai/o9");
    expect(matchModel(choices, "g")).toBeNull();
  });

  it.each([
    [{ model: "sonnet" }, "haiku", "sonnet"],
    [{}, "haiku", "haiku"],
    [undefined, "", "opus"],
  ])("shown model of %o with tab model %s is %s", (row, tab, model) => {
    expect(shownModel(row, tab)).toBe(model);
  });

  it.each([
    ["", true],
    ["opus", true],
    ["openai/gpt-5.5", true],
    ["google/x", true],
    ["deepseek/v4", false],
    ["local/llama", false],
  ])("depth control for %s: %s", (model, supported) => {
    expect(depthSupported(model)).toBe(supported);
  });

  it.each([
    [{ reasoning_effort: " think " }, "think"],
    [{ reasoning_effort: "max" }, "std"],
    [{}, "std"],
  ])("depth of %o is %s", (row, depth) => {
    expect(depthOf(row)).toBe(depth);
  });

  it("titles the depth switch", () => {
    expect(depthTitle("opus", "ultra")).toBe("thinking depth for this session — maximum reasoning — slower and more expensive per turn");
    expect(depthTitle("local/llama", "std")).toBe("local/llama has no reasoning control — every turn runs at standard depth");
  });
});

describe("slash commands", () => {
  const agents = [
    { id: "reviewer", name: "Code Reviewer", role: "review", model: "opus" },
    { id: "scribe", name: "Docs Writer" },
    { id: "x" },
  ];

  it.each([
    ["/", ["/route", "/agent", "/model", "/context", "/compact"]],
    ["/C", ["/context", "/compact"]],
    ["/mo", ["/model"]],
    ["/model x", []],
    ["hello", []],
    ["/agent ", ["reviewer", "scribe", "x"]],
    ["/agent WRIT", ["scribe"]],
    ["/agent rev task", []],
  ])("menu for %j", (text, labels) => {
    expect(slashMenu(text, agents).map((e) => e.label)).toEqual(labels);
  });

  it("agent entries insert the id and describe role and model, else the name", () => {
    expect(slashMenu("/agent ", agents).map((e) => [e.insert, e.description])).toEqual([
      ["/agent reviewer ", "review · opus"],
      ["/agent scribe ", "Docs Writer"],
      ["/agent x ", "—"],
    ]);
  });

  it.each([
    ["/route build the thing", "→ background"],
    ["/agent reviewer look", "→ dispatch"],
    ["/model opus", "→ switch model"],
    ["/compact now", null],
  ])("command line %j shows %j", (text, tag) => {
    expect(commandLine(text)?.tag).toBe(tag);
  });

  it.each(["/route", "/route ", "/unknown x", "plain text"])("%j is not a command line", (text) => {
    expect(commandLine(text)).toBeNull();
  });

  it.each([
    ["/model  Sonnet ", { name: "/model", argument: "Sonnet" }],
    ["/agent", { name: "/agent", argument: "" }],
    ["/route fix\nthe build", { name: "/route", argument: "fix\nthe build" }],
    ["hello /x", null],
  ])("reads %j", (text, command) => {
    expect(readCommand(text)).toEqual(command);
  });
});

describe("session tabs", () => {
  const tab = (slug: string, fields: Partial<SessionTab> = {}): SessionTab => ({ slug, project: "", epic: "", branch: "", model: "", bg: false, ...fields });

  it("opening an open slug updates only the fields given and makes it active", () => {
    let s = openTab({ tabs: [], activeSlug: null }, { slug: "a", project: "core", epic: "E1", branch: "b1", model: "opus" });
    s = openTab(s, { slug: "b" });
    s = openTab(s, { slug: "a", project: "", epic: "E2", model: "haiku", bg: true });
    expect(s.tabs).toEqual([tab("a", { project: "core", epic: "E2", branch: "b1", model: "haiku", bg: true }), tab("b")]);
    expect(s.activeSlug).toBe("a");
  });

  it.each([
    ["the active middle tab: the one before", "b", "b", "a"],
    ["the active first tab: the one after", "a", "a", "b"],
    ["an inactive tab: the active stays", "a", "c", "a"],
  ])("closing %s", (_name, active, closed, next) => {
    const s = closeTab({ tabs: [tab("a"), tab("b"), tab("c")], activeSlug: active }, closed);
    expect(s.activeSlug).toBe(next);
    expect(s.tabs.map((t) => t.slug)).not.toContain(closed);
  });

  it("closing the last tab leaves none active", () => {
    expect(closeTab({ tabs: [tab("a")], activeSlug: "a" }, "a")).toEqual({ tabs: [], activeSlug: null });
  });

  it("keeps each workspace's tabs apart", () => {
    const store = createTabsStore();
    store.selectWorkspace("w1");
    store.open({ slug: "a" });
    store.selectWorkspace("w2");
    expect(store.get().tabs).toEqual([]);
    store.open({ slug: "b" });
    store.selectWorkspace("w1");
    expect(store.get()).toMatchObject({ workspace: "w1", activeSlug: "a" });
    expect(store.get().tabs.map((t) => t.slug)).toEqual(["a"]);
    store.selectWorkspace(null);
    expect(store.get().workspace).toBe("");
  });
});

describe("session feeds", () => {
  const assistant = (text: string) => ({ type: "assistant", message: { content: [{ type: "text", text }] } });

  it("applies stored events once, numbers raw lines apart and follows replay", () => {
    let feed = createFeedStore().get("k");
    feed = applyControl(feed, { t: "replay_start", head_seq: 2, after_seq: 0 });
    feed = applyStoredBatch(feed, [{ seq: 1, event: assistant("one") }], 0);
    feed = applyStoredBatch(feed, [{ seq: 1, event: assistant("one again") }], 0);
    feed = applyRaw(feed, { type: "stderr", text: "warn" }, 0);
    feed = applyRaw(feed, undefined, 0);
    feed = applyControl(feed, { t: "replay_done" });
    expect(feed.lastSeq).toBe(1);
    expect(feed.live).toBe(true);
    expect(feed.items.map((i) => i.kind)).toEqual(["assistant", "error"]);
    expect(new Set(feed.items.map((i) => i.id)).size).toBe(2);
  });

  it("a feed built for another record under the same slug starts afresh", () => {
    const store = createFeedStore();
    const key = feedKey("w", "s");
    store.bind(key, "ws-1");
    store.stored(key, 5, assistant("old"));
    store.bind(key, "ws-1");
    expect(store.get(key).lastSeq).toBe(5);
    store.bind(key, "ws-2");
    expect(store.get(key)).toMatchObject({ workSessionId: "ws-2", lastSeq: 0, items: [] });
    expect(store.get(feedKey("other", "s")).lastSeq).toBe(0);
  });

  it("keeps six detached feeds; detaching a seventh drops the oldest, and coming back unparks a feed", () => {
    const store = createFeedStore();
    const keys = ["a", "b", "c", "d", "e", "f", "g", "h"].map((s) => feedKey("w", s));
    keys.forEach((k, i) => store.stored(k, i + 1, assistant(`in ${k}`)));
    for (const k of keys.slice(0, 6)) store.park(k);
    // "b" was reattached and heard again: it is no longer parked.
    store.stored(keys[1]!, 50, assistant("back"));
    store.park(keys[6]!);
    expect(store.get(keys[0]!).lastSeq).toBe(1);
    store.park(keys[7]!);
    expect(store.get(keys[0]!)).toMatchObject({ lastSeq: 0, items: [] });
    expect(store.get(keys[1]!).lastSeq).toBe(50);
    expect(store.get(keys[2]!).lastSeq).toBe(3);
  });

  it("folds task events into jobs, stalls them when the engine exits and sweeps silent ones", () => {
    const store = createFeedStore();
    const key = feedKey("w", "s");
    const task = (subtype: string, extra: object = {}) => ({ type: "system", subtype, task_id: "t1", ...extra });
    store.stored(key, 1, task("task_started", { description: "review the diff" }));
    store.stored(key, 1, task("task_started", { description: "again" }));
    expect(store.get(key).jobs).toMatchObject([{ taskId: "t1", name: "review the diff", status: "running", startedSeq: 1 }]);
    store.control(key, { t: "exit" });
    expect(store.get(key).jobs[0]!.status).toBe("stalled");
    store.stored(key, 2, task("task_progress", { summary: "reading" }));
    expect(store.get(key).jobs[0]).toMatchObject({ status: "running", summary: "reading" });
    const heard = store.get(key).jobs[0]!.lastFrameAt;
    const before = store.get(key);
    store.sweepJobs(key, heard + 1000);
    expect(store.get(key)).toBe(before);
    store.sweepJobs(key, heard + 8 * 60 * 1000);
    expect(store.get(key).jobs[0]).toMatchObject({ status: "interrupted", interruptCause: "silence" });
  });

  it("a batch of stored events leaves the feed and ring as applying them one by one does", () => {
    const task = (subtype: string, extra: object = {}) => ({ type: "system", subtype, task_id: "t1", ...extra });
    const events: StoredFrame[] = [
      { seq: 1, event: { type: "user", message: { content: [{ type: "text", text: "look" }] } } },
      { seq: 2, event: { type: "assistant", message: { content: [{ type: "text", text: "reading" }, { type: "tool_use", id: "tu1", name: "Read", input: { file_path: "a.ts" } }] } } },
      { seq: 2, event: assistant("a repeat is skipped") },
      { seq: 3, event: task("task_started", { tool_use_id: "tu1", description: "look around" }) },
      { seq: 4, event: { type: "user", message: { content: [{ type: "tool_result", tool_use_id: "tu1", content: "ok" }] } } },
      { seq: 3, event: assistant("an older one is skipped") },
      { seq: 6, event: { type: "checklist", checklist_id: "c", title: "Plan", items: [{ id: "a", label: "Read", state: "done" }] } },
      { seq: 7, event: { type: "result" } },
    ];
    const one = createFeedStore();
    const many = createFeedStore();
    const key = feedKey("w", "batched");
    for (const store of [one, many]) {
      store.retain(key);
      store.control(key, { t: "replay_done" });
    }
    for (const f of events) one.stored(key, f.seq, f.event);
    many.storedMany(key, events.slice(0, 3));
    many.storedMany(key, events.slice(3));
    const { jobs: jobsOne, ...restOne } = one.get(key);
    const { jobs: jobsMany, ...restMany } = many.get(key);
    expect(restMany).toEqual(restOne);
    expect(jobsMany.map(({ lastFrameAt: _at, ...j }) => j)).toEqual(jobsOne.map(({ lastFrameAt: _at, ...j }) => j));
    expect(many.ring(key).map((f) => f.seq)).toEqual([1, 2, 3, 4, 6, 7]);
    expect(one.ring(key)).toEqual(many.ring(key));
  });

  it("dates replayed task frames by their own time, never by when they arrive", () => {
    const made = new Map([
      [1, 1_000],
      [2, 2_000],
    ]);
    const store = createFeedStore((_key, seq) => made.get(seq));
    const key = feedKey("w", "replayed-jobs");
    const task = (subtype: string, extra: object = {}) => ({ type: "system", subtype, task_id: "t1", ...extra });
    store.control(key, { t: "replay_start", after_seq: 0, head_seq: 3 });
    store.stored(key, 1, task("task_started"));
    store.stored(key, 2, task("task_progress"));
    // A replayed frame of unknown time leaves the clock where the known ones put it.
    store.stored(key, 3, task("task_progress", { summary: "long ago" }));
    expect(store.get(key).jobs[0]).toMatchObject({ status: "running", lastFrameAt: 2_000, summary: "long ago" });
    store.control(key, { t: "replay_done" });
    store.sweepJobs(key, Date.now());
    expect(store.get(key).jobs[0]).toMatchObject({ status: "interrupted", interruptCause: "silence" });

    // A live frame is heard now, and brings the silenced job back.
    const now = Date.now();
    store.stored(key, 4, task("task_progress", { summary: "still here" }));
    expect(store.get(key).jobs[0]).toMatchObject({ status: "running", summary: "still here" });
    expect(store.get(key).jobs[0]!.lastFrameAt).toBeGreaterThanOrEqual(now);
  });
});

describe("composer attachments", () => {
  const list: Attachment[] = [
    { kind: "file", path: "uploads/a.png", size: 10 },
    { kind: "paste", id: "p1", text: "line1\nline2", lines: 2 },
    { kind: "uploading", id: "u1", name: "b.txt", size: 3 },
    { kind: "file", path: "uploads/c.log", size: 4 },
  ];

  it.each([
    ["  fix this  ", list, "fix this\n\nline1\nline2 uploads/a.png uploads/c.log"],
    ["", list, "line1\nline2 uploads/a.png uploads/c.log"],
    ["", [list[0]!], "uploads/a.png"],
    ["just text", [], "just text"],
  ])("composes %j", (text, attachments, turn) => {
    expect(composeTurn(text, attachments)).toBe(turn);
  });

  it("skips files already attached under the same name", () => {
    const incoming = [{ name: "a.png" }, { name: "b.txt" }, { name: "new.md" }];
    expect(unseenFiles(list, incoming)).toEqual([{ name: "new.md" }]);
  });

  it.each([
    ["work-session request failed (413)", "Files too large to upload in one go — try fewer or smaller files."],
    ["disk full", "disk full"],
    [undefined, "Upload failed"],
  ])("upload failure %j reads %j", (message, text) => {
    expect(uploadFailureText(message)).toBe(text);
  });
});
