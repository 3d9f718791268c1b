import { describe, expect, it } from "vitest";
import type { HostAgent } from "./records";
import {
  ageLabel,
  expiryLine,
  factValue,
  formatSize,
  hostFactRows,
  machineName,
  pairCommand,
  shortenHome,
  sortMachines,
  stateLine,
  statusDot,
} from "./rules";

const NOW = Date.parse("2026-12-15T12:00:00Z");
const ago = (seconds: number) => new Date(NOW - seconds * 1000).toISOString();
const later = (seconds: number) => new Date(NOW + seconds * 1000).toISOString();

const machine = (over: Partial<HostAgent>): HostAgent => ({
  host_agent_id: "ha_1",
  display_name: "Desk",
  state: "active",
  presence: "online",
  created_at: ago(86400),
  ...over,
});
const roots = (n: number) => ({
  roots: Array.from({ length: n }, (_, i) => ({ root_id: `r${i}`, path: `/p${i}`, writable: true })),
  engines: [],
  host_facts: {},
  observed_at: ago(10),
});

describe("age labels", () => {
  it.each([
    [0, "just now"],
    [59, "just now"],
    [60, "1m ago"],
    [3599, "59m ago"],
    [3600, "1h ago"],
    [86399, "23h ago"],
    [86400 * 3 + 5, "3d ago"],
    [-30, "just now"], // a clock ahead of ours still reads as at least one second
  ])("%i seconds → %s", (seconds, label) => {
    expect(ageLabel(ago(seconds), NOW)).toBe(label);
  });
  it("is null for a missing or broken time", () => {
    expect(ageLabel(undefined, NOW)).toBeNull();
    expect(ageLabel("yesterday", NOW)).toBeNull();
  });
});

describe("state line and status dot", () => {
  it.each<[string, Partial<HostAgent>, string, string]>([
    ["revoked with reason", { state: "revoked", revoked_at: ago(7200), revoked_reason: "sold" }, "revoked 2h ago · sold", "revoked"],
    ["revoked, no time or reason", { state: "revoked" }, "revoked · operator revoked", "revoked"],
    ["pending, code live", { state: "pending", pairing_expires_at: later(60) }, "waiting for this machine to redeem its code", "waiting for this machine to pair"],
    ["pending, code expired", { state: "pending", pairing_expires_at: ago(1) }, "the pairing code expired before this machine used it", "waiting for this machine to pair"],
    ["pending, expires exactly now", { state: "pending", pairing_expires_at: later(0) }, "the pairing code expired before this machine used it", "waiting for this machine to pair"],
    ["never connected", { capabilities: undefined }, "paired, but this machine has never connected", "connected"],
    ["online, no directories", { capabilities: roots(0) }, "connected · declares no directories — edit ~/.halcyr/host-agent.toml on that machine", "connected"],
    ["online, one directory", { capabilities: roots(1) }, "connected · 1 directory", "connected"],
    ["asleep", { presence: "sleeping", capabilities: roots(2) }, "asleep · 2 directories", "not connected"],
    ["offline, seen", { presence: "offline", last_seen_at: ago(300), capabilities: roots(0) }, "last seen 5m ago · 0 directories", "not connected"],
    ["offline, never seen", { presence: "offline", capabilities: roots(2) }, "not connected · 2 directories", "not connected"],
    ["strange presence", { presence: "hibernating", capabilities: roots(1) }, "not connected · 1 directory", "presence unknown"],
  ])("%s", (_, over, line, dot) => {
    const m = machine(over);
    expect(stateLine(m, NOW)).toBe(line);
    expect(statusDot(m).title).toBe(dot);
  });
});

describe("list order", () => {
  it("puts online first, then other active or unknown, then pending (expired too), then revoked; by name within", () => {
    const list = [
      machine({ host_agent_id: "r", display_name: "A revoked", state: "revoked" }),
      machine({ host_agent_id: "p", display_name: "B pending", state: "pending", pairing_expires_at: ago(5) }),
      machine({ host_agent_id: "off", display_name: "Z offline", presence: "offline" }),
      machine({ host_agent_id: "u", display_name: "C odd", state: "weird", presence: "online" }),
      machine({ host_agent_id: "on2", display_name: "b online", presence: "online" }),
      machine({ host_agent_id: "on1", display_name: "a online", presence: "online" }),
      machine({ host_agent_id: "ha_noname", display_name: "", presence: "offline" }),
    ];
    expect(sortMachines(list).map((m) => m.host_agent_id)).toEqual(["on1", "on2", "u", "ha_noname", "off", "p", "r"]);
    expect(machineName(list[6])).toBe("ha_noname");
  });
});

describe("facts", () => {
  it.each([
    [536870912000, "500 GB"],
    [1536, "1.5 KB"],
    [1023, "1023 B"],
    [0, "0 B"],
    [150 * 1024 * 1024, "150 MB"],
    [5 * 1024 ** 5, "5120 TB"],
    [-1, "—"],
    [Number.NaN, "—"],
    ["12", "—"],
  ])("size %s → %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it.each<[string, unknown, string]>([
    ["cpu_count", 10, "10"],
    ["rosetta", false, "no"],
    ["hostname", "desk.local", "desk.local"],
    ["hostname", undefined, "—"],
    ["gpus", ["m3"], '["m3"]'],
  ])("%s %j → %s", (key, value, text) => {
    expect(factValue(key, value)).toBe(text);
  });

  it("lists the known facts in order, then the others by key", () => {
    const rows = hostFactRows({ zeta: 1, arch: "arm64", alpha: true, hostname: "h" });
    expect(rows.map((r) => r.label)).toEqual(["Host name", "macOS", "Architecture", "CPU cores", "Free disk", "alpha", "zeta"]);
    expect(rows.map((r) => r.value)).toEqual(["h", "—", "arm64", "—", "—", "yes", "1"]);
  });
});

describe("paths and commands", () => {
  it.each([
    ["/Users/ada", "~"],
    ["/Users/ada/", "~"],
    ["/Users/ada/code/x", "~/code/x"],
    ["/home/bob/src", "~/src"],
    ["/Users", "/Users"],
    ["/opt/Users/ada", "/opt/Users/ada"],
    ["relative/Users/ada", "relative/Users/ada"],
  ])("%s → %s", (path, shown) => {
    expect(shortenHome(path)).toBe(shown);
  });

  it("uses the service's command when it gives one", () => {
    expect(pairCommand("halcyr-devservice pair X --data '/d'", "X")).toBe("halcyr-devservice pair X --data '/d'");
    expect(pairCommand("", "ABCD")).toBe("halcyr-host-agent pair ABCD");
    expect(pairCommand(undefined, "ABCD")).toBe("halcyr-host-agent pair ABCD");
  });
});

describe("code countdown", () => {
  const expires = later(299);
  it.each([
    [0, "Expires in 4:59"],
    [239, "Expires in 1:00"],
    [240, "Expires in 0:59"],
    [298, "Expires in 0:01"],
    [299, "This code has expired — close this and pair again."],
    [4000, "This code has expired — close this and pair again."],
  ])("after %i s: %s", (elapsed, line) => {
    expect(expiryLine(expires, NOW + elapsed * 1000)).toBe(line);
  });
  it("stays empty for a time that does not parse", () => {
    expect(expiryLine("soon", NOW)).toBe("");
    expect(expiryLine(undefined, NOW)).toBe("");
  });
});
