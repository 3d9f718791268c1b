import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { signedInService } from "../../runs/testing/signedInService";
import { toastStore } from "../../shell/toast";
import MachinesScreen from "./MachinesScreen";
import { CodeStep, PairDialog } from "./PairDialog";
import type { HostAgent } from "./records";

type Handler = (req: Request) => Response | Promise<Response>;
let handler: Handler = () => Response.json({ items: [] });
const asked = signedInService((req) => handler(req));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function wrap(node: ReactNode) {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(<QueryClientProvider client={cache}>{node}</QueryClientProvider>);
}

const problem = (status: number, body: Record<string, unknown>) =>
  Response.json({ type: "about:blank", status, ...body }, { status, headers: { "Content-Type": "application/problem+json" } });

const online = (over: Partial<HostAgent> = {}): HostAgent => ({
  host_agent_id: "ha_1",
  display_name: "Desk Mac",
  state: "active",
  presence: "online",
  created_at: new Date(Date.now() - 3_600_000).toISOString(),
  platform: "macOS 15.2 (arm64)",
  capabilities: {
    roots: [],
    engines: [{ name: "halcyr-engine" }],
    host_facts: { hostname: "desk.local", free_disk_bytes: 1536 },
    observed_at: new Date().toISOString(),
  },
  ...over,
});

describe("machines screen", () => {
  it("shows a failed list in place and reads it again on Try again", async () => {
    let calls = 0;
    handler = () => (++calls === 1 ? problem(503, { title: "Unavailable", detail: "The fleet is resting." }) : Response.json({ items: [] }));
    wrap(<MachinesScreen />);
    expect(await screen.findByText("Could not list machines.")).toBeTruthy();
    expect(screen.getByText("The fleet is resting.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText("No machines paired yet.")).toBeTruthy();
  });

  it("tells an online machine without directories what to do, in the row and in the detail", async () => {
    handler = () => Response.json({ items: [online()] });
    wrap(<MachinesScreen />);
    const row = await screen.findByRole("button", { name: /Desk Mac/ });
    expect(within(row).getByText(/declares no directories — edit ~\/\.halcyr\/host-agent\.toml/)).toBeTruthy();
    expect(screen.getByText("Select a machine.")).toBeTruthy();
    fireEvent.click(row);
    expect(screen.getByText(/is connected and declares no directories, so no session can run on it/)).toBeTruthy();
    expect(screen.getByText("1.5 KB")).toBeTruthy();
    expect(screen.getByText("version unknown")).toBeTruthy();
  });

  it("revokes after the confirmation and reports a refusal as a toast", async () => {
    handler = (req) =>
      req.method === "DELETE" ? problem(409, { title: "Conflict", detail: "That machine is busy." }) : Response.json({ items: [online()] });
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    wrap(<MachinesScreen />);
    fireEvent.click(await screen.findByRole("button", { name: /Desk Mac/ }));
    fireEvent.click(screen.getByRole("button", { name: "Revoke" }));
    expect(asked.some((r) => r.method === "DELETE")).toBe(false);
    expect(confirm.mock.calls[0][0]).toContain('Revoke "Desk Mac"?\n\nThat machine\'s daemon will erase its device key');
    fireEvent.click(screen.getByRole("button", { name: "Revoke" }));
    await waitFor(() => expect(toastStore.get()).toBe("That machine is busy."));
    expect(asked.find((r) => r.method === "DELETE")?.url).toMatch(/\/v1\/host-agents\/ha_1$/);
  });
});

describe("pairing dialog", () => {
  it("sends the trimmed name, shows a refusal in place, and leaves on Escape only before a code is shown", async () => {
    const bodies: unknown[] = [];
    let refuse = true;
    handler = async (req) => {
      bodies.push(await req.json());
      if (refuse) return problem(422, { title: "Unprocessable" });
      return Response.json({ host_agent_id: "ha_2", pairing_code: "AAAA-BBBB-CCCC", expires_at: new Date(Date.now() + 600_000).toISOString(), install_hint: "" }, { status: 201 });
    };
    const onClose = vi.fn();
    wrap(<PairDialog onClose={onClose} />);
    const submit = screen.getByRole("button", { name: "Get a code" }) as HTMLButtonElement;
    const input = screen.getByPlaceholderText("MacBook Pro");
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: "   " } });
    expect(submit.disabled).toBe(true);
    fireEvent.change(input, { target: { value: "  Ada's Mac " } });
    fireEvent.click(submit);
    expect((await screen.findByRole("alert")).textContent).toBe("Unprocessable");
    refuse = false;
    fireEvent.click(submit);
    expect(await screen.findByText("AAAA-BBBB-CCCC")).toBeTruthy();
    expect(bodies).toEqual([{ display_name: "Ada's Mac" }, { display_name: "Ada's Mac" }]);
    expect(screen.getByText("halcyr-host-agent pair AAAA-BBBB-CCCC")).toBeTruthy();
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("closes on Escape at the first step", () => {
    const onClose = vi.fn();
    wrap(<PairDialog onClose={onClose} />);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("counts a code down to its expiry, and copying still works afterwards", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    const writeText = vi.fn().mockRejectedValueOnce(new Error("denied")).mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    const expires = new Date(Date.now() + 299_000).toISOString();
    wrap(<CodeStep pairing={{ host_agent_id: "ha", pairing_code: "AAAA-BBBB-CCCC", expires_at: expires, install_hint: "run it AAAA-BBBB-CCCC" }} onDone={() => {}} />);
    expect(screen.getByText("Expires in 4:59")).toBeTruthy();
    act(() => vi.advanceTimersByTime(298_000));
    expect(screen.getByText("Expires in 0:01")).toBeTruthy();
    act(() => vi.advanceTimersByTime(1_000));
    expect(screen.getByRole("alert").textContent).toBe("This code has expired — close this and pair again.");

    const [copyCode, copyCommand] = screen.getAllByRole("button", { name: "Copy" });
    await act(async () => fireEvent.click(copyCode));
    expect(toastStore.get()).toBe("Could not copy. Select the code and copy it by hand.");
    await act(async () => fireEvent.click(copyCommand));
    expect(writeText).toHaveBeenLastCalledWith("run it AAAA-BBBB-CCCC");
    expect(toastStore.get()).toBe("Command copied");
  });
});
