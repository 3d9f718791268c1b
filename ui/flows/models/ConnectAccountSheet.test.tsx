import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { ConnectAccountSheet } from "./ConnectAccountSheet";
import { signedInService } from "../../runs/testing/signedInService";

type Handler = (req: Request) => Response | Promise<Response>;
let routes: Record<string, Handler> = {};
const asked = signedInService((req) => {
  const handler = routes[`${req.method} ${new URL(req.url).pathname}`];
  return handler ? handler(req) : Response.json({ detail: "no route" }, { status: 404 });
});
afterEach(() => {
  cleanup();
  routes = {};
  delete window.__KESTROW_HOST__;
});

function open(provider: string | null = null, seatConnected = false) {
  const onConnected = vi.fn();
  const onClose = vi.fn();
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={cache}>
      <ConnectAccountSheet initialProvider={provider} seatConnected={seatConnected} onConnected={onConnected} onClose={onClose} />
    </QueryClientProvider>,
  );
  return { onConnected, onClose, sheet: screen.getByRole("dialog") };
}

const pathsAsked = () => asked.map((r) => `${r.method} ${new URL(r.url).pathname}`);

describe("choosing a provider", () => {
  it("filters by name or model line, moves the highlight with wrap-around and picks with Enter", () => {
    const { sheet } = open();
    expect(within(sheet).getByRole("heading", { name: "Connect an account" })).toBeInTheDocument();
    expect(within(sheet).getByText("1 / 2")).toBeInTheDocument();
    const search = within(sheet).getByRole("combobox", { name: "Search providers…" });
    expect(search).toHaveFocus();
    fireEvent.change(search, { target: { value: "flash" } });
    expect(within(sheet).getAllByRole("option").map((o) => o.textContent)).toEqual([expect.stringContaining("Google")]);
    fireEvent.change(search, { target: { value: "nothing like it" } });
    expect(within(sheet).getByText("No provider matches that.")).toBeInTheDocument();
    fireEvent.change(search, { target: { value: "" } });
    fireEvent.keyDown(search, { key: "ArrowUp" });
    expect(within(sheet).getByRole("option", { selected: true })).toHaveTextContent("Google");
    fireEvent.keyDown(search, { key: "ArrowDown" });
    expect(within(sheet).getByRole("option", { selected: true })).toHaveTextContent("Anthropic");
    fireEvent.keyDown(search, { key: "ArrowDown" });
    fireEvent.keyDown(search, { key: "Enter" });
    expect(within(sheet).getByRole("heading", { name: "OpenAI" })).toBeInTheDocument();
    expect(within(sheet).getByText("2 / 2")).toBeInTheDocument();
  });

  it("opened with a provider starts at the method step; Close and the scrim close it", () => {
    const { sheet, onClose } = open("deepseek");
    expect(within(sheet).getByText("2 / 2")).toBeInTheDocument();
    fireEvent.click(within(sheet).getByRole("button", { name: "Close" }));
    fireEvent.mouseDown(sheet.parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe("pasting a key", () => {
  const toKey = (provider: string) => {
    const ctx = open(provider);
    fireEvent.click(within(ctx.sheet).getByRole("button", { name: /Paste a key/ }));
    return { ...ctx, field: within(ctx.sheet).getByLabelText("key"), verify: within(ctx.sheet).getByRole("button", { name: "Verify & connect" }) };
  };

  it("checks the prefix and the length before anything is sent", () => {
    const { sheet, field, verify } = toKey("anthropic");
    expect(field).toHaveAttribute("type", "password");
    expect(field).toHaveAttribute("placeholder", "sk-ant-…");
    fireEvent.change(field, { target: { value: "AIz" } });
    expect(field).toHaveAttribute("aria-invalid", "false");
    fireEvent.change(field, { target: { value: "AIza" } });
    expect(field).toHaveAttribute("aria-invalid", "true");
    expect(within(sheet).getByText("Anthropic keys start with sk-ant-")).toBeInTheDocument();
    fireEvent.change(field, { target: { value: "sk-ant-" + "x".repeat(12) } });
    expect(within(sheet).getByText("keep going — that key looks too short")).toBeInTheDocument();
    expect(verify).toBeDisabled();
    fireEvent.keyDown(field, { key: "Enter" });
    expect(asked).toHaveLength(0);
  });

  it("a key of my own that the vendor accepts goes straight to done, without discovery", async () => {
    routes["POST /v1/providers/openai/accounts"] = () =>
      Response.json({ account_id: "acct_1", validation: { ok: true, latency_ms: 212, resolved_model: "gpt-5" } }, { status: 201 });
    const { sheet, field, verify, onConnected, onClose } = toKey("openai");
    fireEvent.change(field, { target: { value: "  sk-proj-0123456789abcdef  " } });
    fireEvent.click(verify);
    expect(await within(sheet).findByText(/spend order applies/)).toBeInTheDocument();
    expect(within(sheet).getByText(/your key, in your pool/)).toBeInTheDocument();
    expect(await asked[0].json()).toEqual({ key: "sk-proj-0123456789abcdef" });
    expect(pathsAsked()).toEqual(["POST /v1/providers/openai/accounts"]);
    fireEvent.click(within(sheet).getByRole("button", { name: "Done" }));
    expect(onConnected).toHaveBeenCalled();
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ["the vendor refuses it", () => Response.json({ validation: { ok: false, latency_ms: 90, detail: "OpenAI refused the key" } }), "OpenAI refused the key"],
    ["the vendor refuses it without saying why", () => Response.json({ validation: { ok: false, latency_ms: 90 } }), "the provider rejected this key"],
    ["the call fails with a detail", () => Response.json({ detail: "This OpenAI key is already connected." }, { status: 409 }), "This OpenAI key is already connected."],
  ])("authentication fails when %s; Back returns to the key", async (_, answer, message) => {
    routes["POST /v1/providers/openai/accounts"] = answer;
    const { sheet, field, verify } = toKey("openai");
    fireEvent.change(field, { target: { value: "sk-proj-0123456789abcdef" } });
    fireEvent.click(verify);
    expect(await within(sheet).findByRole("alert")).toHaveTextContent(message);
    fireEvent.click(within(sheet).getByRole("button", { name: "Back" }));
    expect(within(sheet).getByLabelText("key")).toHaveValue("sk-proj-0123456789abcdef");
  });

  it.each([
    ["fails", { ok: false, models: [], detail: "Google did not answer" }, "connected, but the model catalog could not be read — Google did not answer"],
    ["answers no reason", { ok: false, models: [] }, "connected, but the model catalog could not be read — listing failed"],
  ])("a workspace key whose discovery %s shows the failed check with Back and Done", async (_, discovery, message) => {
    routes["POST /v1/providers/google/key"] = () => Response.json({ validation: { ok: true, latency_ms: 150 } });
    routes["GET /v1/providers/google/models"] = () => Response.json(discovery);
    const { sheet, field } = toKey("google");
    fireEvent.click(within(sheet).getByRole("radio", { name: /Workspace-shared/ }));
    fireEvent.change(field, { target: { value: "AIza0123456789abcdefgh" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(await within(sheet).findByRole("alert")).toHaveTextContent(message);
    expect(within(sheet).getByText("150ms")).toBeInTheDocument();
    expect(within(sheet).getByRole("progressbar")).toHaveAttribute("aria-valuenow", "67");
    expect(within(sheet).getByRole("button", { name: "Done" })).toBeInTheDocument();
    // The stored key does not linger in the sheet.
    fireEvent.click(within(sheet).getByRole("button", { name: "Back" }));
    expect(within(sheet).getByLabelText("key")).toHaveValue("");
  });

  it("a workspace key lists up to 8 discovered models when done", async () => {
    routes["POST /v1/providers/google/key"] = () => Response.json({ validation: { ok: true, latency_ms: 150, resolved_model: "gem-0" } });
    routes["GET /v1/providers/google/models"] = () => Response.json({ ok: true, models: Array.from({ length: 10 }, (_, i) => ({ id: `gem-${i}` })) });
    const { sheet, field } = toKey("google");
    fireEvent.click(within(sheet).getByRole("radio", { name: /Workspace-shared/ }));
    fireEvent.change(field, { target: { value: "AIza0123456789abcdefgh" } });
    fireEvent.click(within(sheet).getByRole("button", { name: "Verify & connect" }));
    expect(await within(sheet).findByText(/\+10 models/)).toBeInTheDocument();
    expect(within(sheet).getAllByRole("listitem").map((li) => li.textContent)).toEqual(Array.from({ length: 8 }, (_, i) => `gem-${i}`));
  });
});

describe("signing in", () => {
  const signInAt = (url: string) => {
    routes["POST /v1/providers/google/oauth/start"] = () => Response.json({ authorize_url: url, state: "st1" });
  };

  it("in the browser, offers an https address as a new tab without referrer, and completes with the code", async () => {
    signInAt("https://signin.google.example/authorize?state=st1");
    routes["POST /v1/providers/google/oauth/complete"] = () => Response.json({ account: { label: "Google seat 1", plan: "pro" } }, { status: 201 });
    const { sheet, onConnected } = open("google", true);
    fireEvent.click(within(sheet).getByRole("button", { name: /Sign in/ }));
    const link = await within(sheet).findByRole("link", { name: "Open Google sign-in" });
    expect(link).toHaveAttribute("href", "https://signin.google.example/authorize?state=st1");
    expect(link).toHaveAttribute("target", "_blank");
    expect(link.getAttribute("rel")).toContain("noreferrer");
    expect(within(sheet).getByText(/this adds a seat of YOUR own/)).toBeInTheDocument();
    expect(within(sheet).getByText(/opens in a new tab/)).toBeInTheDocument();
    const complete = within(sheet).getByRole("button", { name: "Complete sign-in" });
    expect(complete).toBeDisabled();
    fireEvent.change(within(sheet).getByLabelText("code"), { target: { value: "  grant-1#st1 " } });
    fireEvent.keyDown(within(sheet).getByLabelText("code"), { key: "Enter" });
    expect(await within(sheet).findByText("Seat connected")).toBeInTheDocument();
    expect(within(sheet).getByText(/^Google seat 1 · pro plan is now a row in the Google group/)).toBeInTheDocument();
    expect(await asked[1].json()).toEqual({ code: "grant-1#st1", state: "st1" });
    expect(onConnected).toHaveBeenCalled();
  });

  it.each([["http://signin.google.example/authorize"], ["javascript:alert(document.domain)"]])(
    "never opens %s, in the browser or the host",
    async (url) => {
      signInAt(url);
      const invoke = vi.fn(async () => undefined);
      window.__KESTROW_HOST__ = { invoke };
      const { sheet } = open("google");
      fireEvent.click(within(sheet).getByRole("button", { name: /Sign in/ }));
      fireEvent.click(await within(sheet).findByRole("button", { name: "Open Google sign-in" }));
      expect(await within(sheet).findByRole("alert")).toHaveTextContent("not https");
      expect(within(sheet).queryByRole("link")).toBeNull();
      expect(invoke).not.toHaveBeenCalled();
    },
  );

  it("inside the host, a failing opener reveals the address to copy; the code still completes", async () => {
    signInAt("https://signin.google.example/authorize?state=st1");
    routes["POST /v1/providers/google/oauth/complete"] = () => Response.json({ account: { label: "Seat", plan: "" } }, { status: 201 });
    const invoke = vi.fn(async () => {
      throw new Error("refused");
    });
    window.__KESTROW_HOST__ = { invoke };
    const writeText = vi.fn(async () => undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const { sheet } = open("google");
    fireEvent.click(within(sheet).getByRole("button", { name: /Sign in/ }));
    fireEvent.click(await within(sheet).findByRole("button", { name: "Open Google sign-in" }));
    const address = await within(sheet).findByLabelText("Sign-in address");
    expect(invoke).toHaveBeenCalledWith("open_url", { url: "https://signin.google.example/authorize?state=st1", with: null });
    expect(address).toHaveValue("https://signin.google.example/authorize?state=st1");
    fireEvent.click(within(sheet).getByRole("button", { name: "Copy" }));
    expect(await within(sheet).findByRole("button", { name: "Copied" })).toBeInTheDocument();
    fireEvent.change(within(sheet).getByLabelText("code"), { target: { value: "abc" } });
    fireEvent.click(within(sheet).getByRole("button", { name: "Complete sign-in" }));
    expect(await within(sheet).findByText(/^Seat is now a row/)).toBeInTheDocument();
  });

  it("a failed start shows the message and offers Retry", async () => {
    routes["POST /v1/providers/google/oauth/start"] = () => new Response("", { status: 503 });
    const { sheet } = open("google");
    fireEvent.click(within(sheet).getByRole("button", { name: /Sign in/ }));
    expect(await within(sheet).findByRole("alert")).toHaveTextContent("could not start the sign-in (503)");
    signInAt("https://signin.google.example/a");
    fireEvent.click(within(sheet).getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(within(sheet).getByRole("link", { name: "Open Google sign-in" })).toBeInTheDocument());
  });
});
