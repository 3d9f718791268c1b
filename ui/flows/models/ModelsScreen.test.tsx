import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import ModelsScreen from "./ModelsScreen";
import { signedInService } from "../../runs/testing/signedInService";
import { fixtureAnswer, fixtureModel } from "./testing";

type Handler = (req: Request) => Response | Promise<Response>;
let routes: Record<string, Handler> = {};
const asked = signedInService((req) => {
  const u = new URL(req.url);
  const handler = routes[`${req.method} ${u.pathname}`];
  return handler ? handler(req) : Response.json({ detail: "no route" }, { status: 404 });
});
afterEach(() => {
  cleanup();
  routes = {};
});

function show() {
  const cache = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={cache}>
      <ModelsScreen />
    </QueryClientProvider>,
  );
}

const serve = (answer: unknown = fixtureAnswer(), providers: unknown[] = []) => {
  routes["GET /v1/models"] = () => Response.json(answer);
  routes["GET /v1/providers/accounts"] = () => Response.json({ providers });
};
const card = (name: string) => screen.getByRole("region", { name });

describe("ModelsScreen", () => {
  it("reads the registry, opens the first provider and lists its accounts and ordered models", async () => {
    serve();
    show();
    expect(screen.getByText("Reading the model registry…")).toBeInTheDocument();
    const anthropic = await screen.findByRole("region", { name: "Anthropic" });
    expect(within(anthropic).getByRole("button", { name: /Anthropic/ })).toHaveAttribute("aria-expanded", "true");
    expect(within(anthropic).getByText("2 accounts · 2 models")).toBeInTheDocument();
    expect(within(anthropic).getByText("key from the environment")).toBeInTheDocument();
    expect(within(anthropic).getByText("metered key · .env (seeding)")).toBeInTheDocument();
    expect(within(anthropic).getByText("43% used")).toBeInTheDocument();
    expect(within(anthropic).getByText("Opus")).toHaveAttribute("title", "Anthropic · Opus");
    expect(within(anthropic).getByText("code review")).toBeInTheDocument();
    expect(within(card("OpenAI")).getByRole("button", { name: /OpenAI/ })).toHaveAttribute("aria-expanded", "false");
    expect(within(card("OpenAI")).getByText("no accounts · 5 models idle")).toBeInTheDocument();

    // One card open at a time; pressing an open header closes it.
    fireEvent.click(within(card("OpenAI")).getByRole("button", { name: /OpenAI/ }));
    expect(within(card("Anthropic")).getByRole("button", { name: /Anthropic/ })).toHaveAttribute("aria-expanded", "false");
    expect(within(card("OpenAI")).getByText("Nothing connected yet — its models stay out of the routable set.")).toBeInTheDocument();
    fireEvent.click(within(card("OpenAI")).getByRole("button", { name: /OpenAI/ }));
    expect(within(card("OpenAI")).queryByText(/Nothing connected yet/)).toBeNull();
  });

  it("shows 3 of 5 models until expanded, and offers the vendor catalog only then", async () => {
    serve(fixtureAnswer(), [
      { provider_id: "openai", accounts: [{ account_id: "a/1", lane: "key", label: "mine", plan: "", enabled: true, priority: 0, masked: "sk-…abcd", owned: true }] },
    ]);
    routes["GET /v1/providers/openai/models"] = () => Response.json({ ok: true, models: [{ id: "gpt-a" }, { id: "gpt-z" }] });
    routes["PUT /v1/registry/models/gpt-z"] = () => Response.json({});
    show();
    fireEvent.click(within(await screen.findByRole("region", { name: "OpenAI" })).getByRole("button", { name: /OpenAI/ }));
    const openai = card("OpenAI");
    expect(within(openai).getAllByRole("listitem").filter((li) => li.closest(".provider-card__models"))).toHaveLength(3);
    expect(within(openai).queryByRole("button", { name: "browse vendor catalog…" })).toBeNull();
    fireEvent.click(within(openai).getByRole("button", { name: "show all 5 models" }));
    expect(within(openai).getByRole("button", { name: "show top 3 only" })).toBeInTheDocument();
    fireEvent.click(within(openai).getByRole("button", { name: "browse vendor catalog…" }));
    expect(await within(openai).findByText("in registry")).toBeInTheDocument();
    fireEvent.click(within(openai).getByRole("button", { name: "add to registry" }));
    await waitFor(() => expect(asked.some((r) => r.method === "PUT")).toBe(true));
    const put = asked.find((r) => r.method === "PUT")!;
    expect(await put.json()).toEqual({ provider: "openai", status: "active", version: "1" });
  });

  it.each([
    ["a derived account switches the provider's routing", "Anthropic", "Pause Anthropic routing", "POST /v1/routing/providers/anthropic", { enabled: false }],
    ["a stored account is patched, its ids encoded", "OpenAI", "Pause OpenAI routing", "PATCH /v1/providers/openai/accounts/a%2F1", { enabled: false }],
  ])("%s, and a failure says so in place", async (_, provider, control, route, body) => {
    serve(fixtureAnswer({ subscription: { available: false } }), [
      { provider_id: "openai", accounts: [{ account_id: "a/1", lane: "key", label: "mine", plan: "", enabled: true, priority: 0, masked: "", owned: true }] },
    ]);
    routes[route] = () => Response.json({ detail: "" }, { status: 503 });
    show();
    const region = await screen.findByRole("region", { name: provider });
    if (provider === "OpenAI") fireEvent.click(within(region).getByRole("button", { name: /OpenAI/ }));
    fireEvent.click(within(region).getByRole("switch", { name: control }));
    const alert = await within(region).findByRole("alert");
    expect(alert.textContent).toMatch(new RegExp(`^Could not pause ${provider} — .+\\. Its routing is unchanged\\.$`));
    const sent = asked.find((r) => `${r.method} ${new URL(r.url).pathname}` === route)!;
    expect(await sent.json()).toEqual(body);
  });

  it("asks before disconnecting a key and deletes the provider key", async () => {
    serve();
    let deleted = false;
    routes["DELETE /v1/providers/anthropic/key"] = () => {
      deleted = true;
      return new Response(null, { status: 204 });
    };
    show();
    const region = await screen.findByRole("region", { name: "Anthropic" });
    expect(within(region).queryByRole("button", { name: /Forget Max/ })).toBeNull();
    fireEvent.click(within(region).getByRole("button", { name: "Disconnect key from the environment" }));
    expect(within(region).getByText("disconnect this account?")).toBeInTheDocument();
    fireEvent.click(within(region).getByRole("button", { name: "keep" }));
    expect(deleted).toBe(false);
    fireEvent.click(within(region).getByRole("button", { name: "Disconnect key from the environment" }));
    fireEvent.click(within(region).getByRole("button", { name: "disconnect" }));
    await waitFor(() => expect(deleted).toBe(true));
  });

  it("shows a failed read with the message and a retry", async () => {
    routes["GET /v1/models"] = () => Response.json({ detail: "ignored" }, { status: 502 });
    routes["GET /v1/providers/accounts"] = () => Response.json({ providers: [] });
    show();
    expect(await screen.findByRole("alert", undefined, { timeout: 4000 })).toHaveTextContent("Could not read the model registry — models list failed (502).");
    serve();
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(await screen.findByRole("region", { name: "Anthropic" })).toBeInTheDocument();
  });

  it("says when nothing is connected or nothing is routable", async () => {
    serve(fixtureAnswer({ models: [fixtureModel({ connection: "not connected", key_at: "none" })], subscription: {} }));
    show();
    expect(await screen.findByText(/^Nothing is connected — Halcyr has no model it may route a step to\./)).toBeInTheDocument();
    cleanup();
    serve(fixtureAnswer({ models: [fixtureModel({ provider_id: null })] }));
    show();
    expect(await screen.findByText("The registry lists no routable providers yet.")).toBeInTheDocument();
  });

  it("opens the connect sheet with Control+K, and a reopened sheet has forgotten the pasted key", async () => {
    serve();
    show();
    await screen.findByRole("region", { name: "Anthropic" });
    fireEvent.keyDown(document, { key: "k", ctrlKey: true });
    const sheet = screen.getByRole("dialog", { name: "Connect an account" });
    fireEvent.click(within(sheet).getByRole("option", { name: /OpenAI/ }));
    fireEvent.click(within(sheet).getByRole("button", { name: /Paste a key/ }));
    fireEvent.change(within(sheet).getByLabelText("key"), { target: { value: "sk-secret-0123456789abcdef" } });
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(within(card("OpenAI")).getByRole("button", { name: /OpenAI/ }));
    fireEvent.click(within(card("OpenAI")).getByRole("button", { name: "+ another account" }));
    fireEvent.click(screen.getByRole("button", { name: /Paste a key/ }));
    expect(screen.getByLabelText("key")).toHaveValue("");
  });
});
