// The open session tabs, kept per workspace for the life of the application.
import { createStore, useStore } from "../../core/store";

export interface SessionTab {
  slug: string;
  project: string;
  epic: string;
  branch: string;
  model: string;
  /** A background session. */
  bg: boolean;
}

export interface TabsState {
  workspace: string;
  tabs: SessionTab[];
  activeSlug: string | null;
}

type Saved = Pick<TabsState, "tabs" | "activeSlug">;

export type TabFields = Partial<Omit<SessionTab, "slug">> & { slug: string };

/** The tabs after opening one: appended, or the open one updated; either way active. */
export function openTab(state: Saved, fields: TabFields): Saved {
  const at = state.tabs.findIndex((t) => t.slug === fields.slug);
  if (at < 0) {
    const tab: SessionTab = { project: "", epic: "", branch: "", model: "", bg: false, ...fields };
    return { tabs: [...state.tabs, tab], activeSlug: fields.slug };
  }
  const old = state.tabs[at]!;
  const tab: SessionTab = {
    ...old,
    project: fields.project ? fields.project : old.project,
    epic: fields.epic ? fields.epic : old.epic,
    branch: fields.branch ?? old.branch,
    model: fields.model ?? old.model,
    bg: fields.bg ?? old.bg,
  };
  const tabs = state.tabs.slice();
  tabs[at] = tab;
  return { tabs, activeSlug: fields.slug };
}

/** The tabs after closing one: the one before it becomes active, else the one after, else none. */
export function closeTab(state: Saved, slug: string): Saved {
  const at = state.tabs.findIndex((t) => t.slug === slug);
  if (at < 0) return state;
  const tabs = state.tabs.filter((t) => t.slug !== slug);
  if (state.activeSlug !== slug) return { tabs, activeSlug: state.activeSlug };
  const next = state.tabs[at - 1] ?? state.tabs[at + 1];
  return { tabs, activeSlug: next?.slug ?? null };
}

export function createTabsStore() {
  const saved = new Map<string, Saved>();
  const store = createStore<TabsState>({ workspace: "", tabs: [], activeSlug: null });
  const update = (change: (s: Saved) => Saved) => {
    const current = store.get();
    const next = change(current);
    if (next === current) return;
    const state = { workspace: current.workspace, ...next };
    saved.set(state.workspace, { tabs: state.tabs, activeSlug: state.activeSlug });
    store.set(state);
  };
  return {
    get: store.get,
    subscribe: store.subscribe,
    /** Swaps in the tabs of that workspace (null reads as no workspace). */
    selectWorkspace(id: string | null) {
      const workspace = id ?? "";
      if (workspace === store.get().workspace) return;
      const kept = saved.get(workspace) ?? { tabs: [], activeSlug: null };
      store.set({ workspace, ...kept });
    },
    open: (fields: TabFields) => update((s) => openTab(s, fields)),
    close: (slug: string) => update((s) => closeTab(s, slug)),
    setActive: (slug: string | null) => update((s) => (s.activeSlug === slug || (slug && !s.tabs.some((t) => t.slug === slug)) ? s : { ...s, activeSlug: slug })),
    setModel: (slug: string, model: string) => update((s) => ({ ...s, tabs: s.tabs.map((t) => (t.slug === slug ? { ...t, model } : t)) })),
    reset() {
      saved.clear();
      store.set({ workspace: store.get().workspace, tabs: [], activeSlug: null });
    },
  };
}

export type TabsStore = ReturnType<typeof createTabsStore>;

/** The application's tabs. */
export const sessionTabs = createTabsStore();

export const useSessionTabs = (): TabsState => useStore(sessionTabs);
