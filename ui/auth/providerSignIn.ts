import { IDENTITY_PROVIDER_URL } from "../core/config";

interface FlowNode {
  attributes?: { name?: unknown; value?: unknown };
}

/** The form that hands the browser to the identity provider, read from its login flow. */
export function providerForm(flow: unknown, provider: string): { action: string; csrf: string } {
  const ui = (flow as { ui?: { action?: unknown; nodes?: unknown } } | null)?.ui;
  const nodes: FlowNode[] = Array.isArray(ui?.nodes) ? (ui.nodes as FlowNode[]) : [];
  const csrfNode = nodes.find((n) => n.attributes?.name === "csrf_token");
  const csrf = typeof csrfNode?.attributes?.value === "string" ? csrfNode.attributes.value : "";
  const offered = nodes.some((n) => n.attributes?.name === "provider" && n.attributes?.value === provider);
  if (typeof ui?.action !== "string" || ui.action === "" || !offered) throw new Error(`Sign-in provider "${provider}" is not available.`);
  return { action: ui.action, csrf };
}

/** Leaves the page for the identity provider's sign-in, or raises an error. */
export async function startProviderSignIn(provider: string): Promise<void> {
  const returnTo = `${window.location.origin}/auth/callback`;
  const base = `${IDENTITY_PROVIDER_URL}/self-service/login/browser?return_to=${encodeURIComponent(returnTo)}`;
  const ask = (url: string) => fetch(url, { credentials: "include", headers: { Accept: "application/json" } });
  let response = await ask(base);
  if (response.status === 400) response = await ask(`${base}&refresh=true`);
  if (!response.ok) throw new Error(`Could not start sign-in (${response.status}).`);
  const { action, csrf } = providerForm(await response.json(), provider);
  const form = document.createElement("form");
  form.method = "POST";
  form.action = action;
  form.hidden = true;
  const field = (name: string, value: string) => {
    const input = document.createElement("input");
    input.type = "hidden";
    input.name = name;
    input.value = value;
    form.appendChild(input);
  };
  if (csrf) field("csrf_token", csrf);
  field("provider", provider);
  document.body.appendChild(form);
  form.submit();
}
