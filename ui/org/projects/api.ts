// Changes to projects, products, capabilities and epics. Each fails with an error whose message
// is the problem's detail, else its title, else "{what} failed ({status})".
import { serviceFetch } from "../../core/fetch";
import { servicePath } from "../../core/jsonCall";
import type { Capability, Epic, Product, ProjectSummary } from "./records";

async function call<T>(segments: string[], method: string, fallback: string, body?: unknown): Promise<T | null> {
  const res = await serviceFetch(servicePath(segments), {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) {
    const doc = (await res.json().catch(() => null)) as { detail?: unknown; title?: unknown } | null;
    const text = (v: unknown) => (typeof v === "string" && v.trim() ? v : null);
    throw new Error(text(doc?.detail) ?? text(doc?.title) ?? `${fallback} failed (${res.status})`);
  }
  return res.status === 204 ? null : ((await res.json().catch(() => null)) as T | null);
}

const project = (key: string, ...rest: string[]) => ["v1", "projects", key, ...rest];

export const createProject = (slug: string, name: string, channel: string) =>
  call<ProjectSummary>(["v1", "projects"], "POST", "create project", {
    slug,
    name,
    kind: "product",
    source_type: "GIT",
    git_ref: null,
    channel,
  });

/** Renames a project; with a channel it also moves it there. */
export const renameProject = (key: string, name: string, channel?: string) =>
  call<ProjectSummary>(project(key), "PATCH", "rename project", channel === undefined ? { name } : { name, channel });

export const deleteProject = (key: string) => call<null>(project(key), "DELETE", "delete project");

export interface EpicInput {
  slug: string;
  title: string;
  subArea: string | null;
  lifecycle: string;
}

export const createEpic = (key: string, e: EpicInput) =>
  call<Epic>(project(key, "epics"), "POST", "create epic", {
    slug: e.slug,
    title: e.title,
    sub_area: e.subArea,
    lifecycle: e.lifecycle,
    completion_pct: 0,
  });

export const updateEpic = (key: string, id: string, change: { status: string } | { title: string }) =>
  call<Epic>(project(key, "epics", id), "PATCH", "update epic", change);

export const deleteEpic = (key: string, id: string) => call<null>(project(key, "epics", id), "DELETE", "delete epic");

/** Files an epic under a capability; an empty id unassigns it. */
export const fileEpic = (key: string, id: string, capabilityId: string) =>
  call<Epic>(project(key, "epics", id, "capability"), "PUT", "assign capability", { capability_id: capabilityId });

export const createProduct = (key: string, slug: string, name: string) =>
  call<Product>(project(key, "products"), "POST", "create product", { slug, name });

export const updateProduct = (key: string, id: string, change: { name: string } | { state: string }) =>
  call<Product>(project(key, "products", id), "PATCH", "update product", change);

export const deleteProduct = (key: string, id: string) =>
  call<null>(project(key, "products", id), "DELETE", "delete product");

export const createCapability = (key: string, productId: string, slug: string, name: string, maturity: string) =>
  call<Capability>(project(key, "products", productId, "capabilities"), "POST", "create capability", { slug, name, maturity });
