import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AgentChannel } from "./agentChannel";
import { AttachChannel } from "./attachChannel";
import { backoffMs, ChannelLifecycle, MAX_RETRIES, PING_MS, stateWords, type ChannelState } from "./channel";
import { channelProtocols, channelUrl } from "./channelUrl";
import { fakeSockets } from "./fakeSocket";
import { classifyAgentFrame, classifyAttachFrame, exitLine } from "./frames";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("channel addresses", () => {
  it.each([
    ["http://127.0.0.1:8443", "agent", { slug: "fix login", workspaceId: "ws1", afterSeq: 42 }, "ws://127.0.0.1:8443/v1/terminal/agent?session=fix+login&workspace=ws1&after_seq=42"],
    ["https://halcyr.example/", "agent", { slug: "s", workspaceId: null, afterSeq: 0 }, "wss://halcyr.example/v1/terminal/agent?session=s"],
    ["HTTPS://h.example", "attach", { slug: "a/b", workspaceId: "w", afterSeq: 9 }, "wss://h.example/v1/terminal/attach?session=a%2Fb&workspace=w"],
  ] as const)("%s %s", (base, kind, target, url) => {
    expect(channelUrl(base, kind, target)).toBe(url);
  });

  it("carries the token only as a subprotocol", () => {
    expect(channelProtocols("abc.def")).toEqual(["halcyr.term.v1", "bearer.abc.def"]);
    expect(channelProtocols(null)).toEqual(["halcyr.term.v1"]);
    expect(channelUrl("http://h", "agent", { slug: "s", workspaceId: "w", afterSeq: 1 })).not.toContain("abc");
  });
});

describe("agent frames", () => {
  it.each([
    ["event", '{"t":"ev","seq":7,"e":{"type":"assistant"}}', { kind: "event", seq: 7, event: { type: "assistant" } }],
    ["event with a non-object payload", '{"t":"ev","seq":7,"e":"x"}', { kind: "event", seq: 7, event: {} }],
    ["ev without a numeric seq is control", '{"t":"ev","seq":"7"}', { kind: "control", frame: { t: "ev", seq: "7" } }],
    ["control", '{"t":"replay_start","head_seq":9,"after_seq":2}', { kind: "control", frame: { t: "replay_start", head_seq: 9, after_seq: 2 } }],
    ["raw event", '{"type":"stderr","text":"boom"}', { kind: "raw", event: { type: "stderr", text: "boom" } }],
    ["non-string t is raw", '{"t":3}', { kind: "raw", event: { t: 3 } }],
    ["not JSON", "plain words", { kind: "raw", event: undefined }],
    [
      "refused turn in an event frame",
      '{"t":"ev","seq":8,"e":{"type":"system","subtype":"send_refused","reason":"restarting","text":"hi"}}',
      { kind: "refused", reason: "restarting", text: "hi" },
    ],
    ["refused turn as a raw line, no reason", '{"type":"system","subtype":"send_refused","reason":""}', { kind: "refused", reason: "unavailable", text: "" }],
  ])("%s", (_name, data, frame) => {
    expect(classifyAgentFrame(data)).toEqual(frame);
  });

  it.each([
    ['{"t":"info","attached":2}', { kind: "info", attached: 2 }],
    ['{"t":"exit","code":130}', { kind: "exit", code: 130 }],
    ['{"t":"other"}', { kind: "ignored" }],
    ["nope", { kind: "ignored" }],
  ])("attach frame %s", (data, frame) => {
    expect(classifyAttachFrame(data)).toEqual(frame);
  });
});

function lifecycle(token: string | null = "tok") {
  const sockets = fakeSockets();
  const states: ChannelState[] = [];
  const opens: boolean[] = [];
  const life = new ChannelLifecycle({
    url: () => "ws://h/v1/terminal/agent?session=s",
    protocols: () => channelProtocols(token),
    onState: (s) => states.push(s),
    onOpen: (first) => opens.push(first),
    onMessage: () => undefined,
    socketFactory: sockets.factory,
  });
  return { life, sockets, states, opens };
}

describe("channel lifecycle", () => {
  it("retries with growing waits, then stays disconnected until a manual reconnect", () => {
    const { life, sockets, states } = lifecycle();
    life.connect();
    expect(states).toEqual(["connecting"]);
    const waits: number[] = [];
    for (let n = 0; n < MAX_RETRIES; n++) {
      sockets.last().drop();
      const before = sockets.made.length;
      vi.advanceTimersByTime(backoffMs(n) - 1);
      expect(sockets.made).toHaveLength(before);
      vi.advanceTimersByTime(1);
      expect(sockets.made).toHaveLength(before + 1);
      waits.push(backoffMs(n));
    }
    expect(waits).toEqual([500, 1000, 2000, 4000, 8000, 10000]);
    expect(life.current).toBe("reconnecting");
    sockets.last().drop();
    expect(life.current).toBe("disconnected");
    vi.advanceTimersByTime(60_000);
    expect(sockets.made).toHaveLength(7);

    life.reconnect();
    expect(sockets.made).toHaveLength(8);
    expect(life.current).toBe("connecting");
    sockets.last().open();
    expect(life.current).toBe("open");
  });

  it("an open resets the retry count", () => {
    const { life, sockets, opens } = lifecycle();
    life.connect();
    sockets.last().drop();
    vi.advanceTimersByTime(500);
    sockets.last().drop();
    vi.advanceTimersByTime(1000);
    sockets.last().open();
    sockets.last().drop();
    vi.advanceTimersByTime(499);
    expect(sockets.made).toHaveLength(3);
    vi.advanceTimersByTime(1);
    expect(sockets.made).toHaveLength(4);
    sockets.last().open();
    expect(opens).toEqual([true, false]);
  });

  it.each([
    [4401, "unauthorized"],
    [4404, "gone"],
  ] as const)("close code %i is final: %s", (code, state) => {
    const { life, sockets } = lifecycle();
    life.connect();
    sockets.last().open();
    sockets.last().drop(code);
    vi.advanceTimersByTime(60_000);
    expect(life.current).toBe(state);
    expect(sockets.made).toHaveLength(1);
  });

  it("pings every 25 seconds while open, and stops when closed", () => {
    const { life, sockets } = lifecycle();
    life.connect();
    const socket = sockets.last();
    socket.open();
    vi.advanceTimersByTime(PING_MS * 2);
    expect(socket.json()).toEqual([{ t: "ping" }, { t: "ping" }]);
    socket.drop();
    vi.advanceTimersByTime(PING_MS);
    expect(socket.sent).toHaveLength(2);
  });

  it("a manual reconnect cancels the pending retry and closes the old socket", () => {
    const { life, sockets } = lifecycle();
    life.connect();
    sockets.last().drop();
    life.reconnect();
    expect(sockets.made).toHaveLength(2);
    vi.advanceTimersByTime(10_000);
    expect(sockets.made).toHaveLength(2);
    sockets.last().open();
    life.reconnect();
    expect(sockets.made[1]!.closedByClient).toBe(true);
    expect(sockets.made).toHaveLength(3);
  });

  it("teardown closes the socket, stops timers and ignores the late close", () => {
    const { life, sockets, states } = lifecycle();
    life.connect();
    const socket = sockets.last();
    socket.open();
    life.teardown();
    expect(socket.closedByClient).toBe(true);
    expect(states.at(-1)).toBe("closed");
    socket.drop();
    vi.advanceTimersByTime(60_000);
    expect(sockets.made).toHaveLength(1);
    expect(socket.sent).toHaveLength(0);
    expect(life.send("x")).toBe(false);
  });

  it("a token the browser cannot offer reports a state instead of throwing", () => {
    const { life, sockets } = lifecycle("bad token\u00e9");
    expect(() => life.connect()).not.toThrow();
    expect(life.current).toBe("unauthorized");
    expect(sockets.made).toHaveLength(0);
  });

  it("a socket that cannot be made is retried like a dropped one", () => {
    const states: ChannelState[] = [];
    const life = new ChannelLifecycle({
      url: () => "not a url",
      protocols: () => ["halcyr.term.v1"],
      onState: (s) => states.push(s),
      onMessage: () => undefined,
      socketFactory: () => {
        throw new SyntaxError("bad url");
      },
    });
    expect(() => life.connect()).not.toThrow();
    expect(states).toEqual(["connecting", "reconnecting"]);
  });

  it("sends only while open", () => {
    const { life, sockets } = lifecycle();
    life.connect();
    expect(life.send("a")).toBe(false);
    sockets.last().open();
    expect(life.send("b")).toBe(true);
    expect(sockets.last().sent).toEqual(["b"]);
  });

  it.each([
    ["open", "connected"],
    ["gone", "session gone"],
    ["exited", "terminal exited"],
    [null, "detached"],
  ] as const)("state %s reads %s", (state, words) => {
    expect(stateWords(state)).toBe(words);
  });
});

describe("agent channel", () => {
  function agent(afterSeq = 0) {
    const sockets = fakeSockets();
    const applied: number[] = [];
    const raw: unknown[] = [];
    const refused: Array<[string, string]> = [];
    const channel = new AgentChannel(
      { base: "https://h", slug: "s", workspaceId: "w", token: () => "tok", afterSeq, socketFactory: sockets.factory },
      {
        onState: () => undefined,
        onEvent: (seq) => applied.push(seq),
        onRaw: (e) => raw.push(e),
        onControl: () => undefined,
        onRefused: (reason, text) => refused.push([reason, text]),
      },
    );
    return { channel, sockets, applied, raw, refused };
  }
  const ev = (seq: number, e: object = { type: "assistant" }) => JSON.stringify({ t: "ev", seq, e });

  it("applies each stored event once and resumes after the last one", () => {
    const { channel, sockets, applied } = agent(3);
    channel.connect();
    expect(sockets.last().url).toBe("wss://h/v1/terminal/agent?session=s&workspace=w&after_seq=3");
    sockets.last().open();
    for (const seq of [2, 3, 4, 5, 5, 4, 6]) sockets.last().message(ev(seq));
    expect(applied).toEqual([4, 5, 6]);
    sockets.last().drop();
    vi.advanceTimersByTime(500);
    expect(sockets.last().url).toContain("after_seq=6");
    sockets.last().open();
    sockets.last().message(ev(6));
    sockets.last().message(ev(7));
    expect(applied).toEqual([4, 5, 6, 7]);
  });

  it("a refused turn is handed over and never moves the cursor", () => {
    const { channel, sockets, applied, refused } = agent();
    channel.connect();
    sockets.last().open();
    sockets.last().message(ev(10, { type: "system", subtype: "send_refused", reason: "restarting", text: "do it" }));
    sockets.last().message(ev(1));
    expect(refused).toEqual([["restarting", "do it"]]);
    expect(applied).toEqual([1]);
    expect(channel.lastSeq).toBe(1);
  });

  it("raw lines and binary frames never move the cursor", () => {
    const { channel, sockets, raw } = agent(5);
    channel.connect();
    sockets.last().open();
    sockets.last().message('{"type":"stderr","text":"x"}');
    sockets.last().message(new ArrayBuffer(4));
    expect(raw).toEqual([{ type: "stderr", text: "x" }]);
    expect(channel.lastSeq).toBe(5);
  });

  it("sends turns, interrupts and route decisions as JSON frames", () => {
    const { channel, sockets } = agent();
    channel.connect();
    expect(channel.sendTurn("early")).toBe(false);
    sockets.last().open();
    expect(channel.sendTurn("hello")).toBe(true);
    channel.interrupt();
    channel.decideRoute("r1", "run_background");
    expect(sockets.last().json()).toEqual([{ t: "user", text: "hello" }, { t: "interrupt" }, { t: "route_decision", route_id: "r1", decision: "run_background" }]);
  });
});

describe("attach channel", () => {
  function attach() {
    const sockets = fakeSockets();
    const written: Array<string | Uint8Array> = [];
    const resets: number[] = [];
    const exits: number[] = [];
    const attached: number[] = [];
    const channel = new AttachChannel(
      { base: "http://h", slug: "s", workspaceId: null, token: () => null, socketFactory: sockets.factory },
      { onState: () => undefined, onAttached: (n) => attached.push(n), onExit: (c) => exits.push(c) },
    );
    channel.setSink({ write: (d) => written.push(d), reset: () => resets.push(1) });
    return { channel, sockets, written, resets, exits, attached };
  }

  it("sends the grid size after each open and on change, resetting the screen on later opens", () => {
    const { channel, sockets, resets } = attach();
    channel.resize({ rows: 24, cols: 80 });
    channel.connect();
    expect(sockets.last().binaryType).toBe("arraybuffer");
    expect(sockets.last().protocols).toEqual(["halcyr.term.v1"]);
    sockets.last().open();
    channel.resize({ rows: 24, cols: 80 });
    channel.resize({ rows: 30, cols: 100 });
    expect(sockets.last().json()).toEqual([{ t: "resize", rows: 24, cols: 80 }, { t: "resize", rows: 30, cols: 100 }]);
    expect(resets).toEqual([]);
    sockets.last().drop();
    vi.advanceTimersByTime(500);
    sockets.last().open();
    expect(resets).toEqual([1]);
    expect(sockets.last().json()).toEqual([{ t: "resize", rows: 30, cols: 100 }]);
  });

  it("writes output bytes, sends keystrokes as UTF-8 and counts attached clients", () => {
    const { channel, sockets, written, attached } = attach();
    channel.connect();
    sockets.last().open();
    sockets.last().message(new Uint8Array([104, 105]).buffer);
    sockets.last().message('{"t":"info","attached":3}');
    expect(written).toEqual([new Uint8Array([104, 105])]);
    expect(attached).toEqual([3]);
    channel.input("é\r");
    expect(sockets.last().sent).toEqual([new Uint8Array([0xc3, 0xa9, 13])]);
  });

  it("an exit writes its line, reports exited and is not reconnected", () => {
    const { channel, sockets, written, exits } = attach();
    channel.connect();
    sockets.last().open();
    sockets.last().message('{"t":"exit","code":2}');
    expect(channel.input("ls\r")).toBe(false);
    sockets.last().drop();
    vi.advanceTimersByTime(60_000);
    expect(written).toEqual(["\r\n\x1b[38;5;110m[session exited · code 2]\x1b[0m\r\n"]);
    expect(exitLine(2)).toBe(written[0]);
    expect(exits).toEqual([2]);
    expect(channel.state).toBe("exited");
    expect(sockets.made).toHaveLength(1);
  });
});
