// One tab per open session (its menu on a right click, the context-menu key or its "×"), and
// the "+" that opens the new-session picker.
import type { RefObject } from "react";
import type { ChannelState } from "../wire/channel";
import { stateWords } from "../wire/channel";
import type { SessionTab } from "./tabsStore";

export interface TabMarks {
  finishing: boolean;
  working: boolean;
  attachState: ChannelState | null;
}

interface Props {
  tabs: readonly SessionTab[];
  activeSlug: string | null;
  marks: (slug: string) => TabMarks;
  onShow: (slug: string) => void;
  /** The tab whose menu is open, if any. */
  menuSlug: string | null;
  /** Opens the tab's menu at `at`, or closes it when open for that tab. */
  onMenu: (slug: string, at: { x: number; y: number }) => void;
  onSessions: () => void;
  addRef: RefObject<HTMLButtonElement | null>;
}

export const tabTooltip = (t: SessionTab): string => `${t.slug}${t.project ? ` · ${t.project}` : ""}${t.epic ? ` ▸ ${t.epic}` : ""}`;

export function TabStrip({ tabs, activeSlug, marks, onShow, menuSlug, onMenu, onSessions, addRef }: Props) {
  return (
    <div className="term-tabs" role="tablist" aria-label="sessions">
      {tabs.map((t, i) => {
        const m = marks(t.slug);
        const active = t.slug === activeSlug;
        return (
          <div key={t.slug} className={`term-tab${active ? " term-tab-active" : ""}`}>
            <button
              type="button"
              role="tab"
              aria-selected={active}
              aria-haspopup="menu"
              title={tabTooltip(t)}
              onClick={() => onShow(t.slug)}
              onContextMenu={(e) => {
                e.preventDefault();
                // From the keyboard the event has no pointer place: the menu opens under the tab.
                const r = e.currentTarget.getBoundingClientRect();
                onMenu(t.slug, e.clientX || e.clientY ? { x: e.clientX, y: e.clientY } : { x: r.left, y: r.bottom });
              }}
            >
              <span className="term-tab-pos">{i + 1}</span> <span className="term-tab-slug">{t.slug}</span>
              {t.project && <span className="term-tab-meta"> {t.project}</span>}
              {t.epic && <span className="term-tab-meta"> {t.epic}</span>}
              {t.bg && <span className="term-tag">bg</span>}
              {m.finishing && <span className="term-tag">finishing</span>}
              {!active && m.working && <span className="term-dot term-dot-working" aria-label="working" />}
              {m.attachState !== "open" && <span className="term-dot" title={stateWords(m.attachState)} aria-label={stateWords(m.attachState)} />}
            </button>
            <button
              type="button"
              className="term-tab-close"
              title="session menu"
              aria-label={`session menu ${t.slug}`}
              aria-haspopup="menu"
              aria-expanded={menuSlug === t.slug}
              onClick={(e) => {
                const r = e.currentTarget.getBoundingClientRect();
                onMenu(t.slug, { x: r.left, y: r.bottom });
              }}
            >
              ×
            </button>
          </div>
        );
      })}
      <button ref={addRef} type="button" className="term-tab-add" title="new session (⌘T)" aria-label="New session" onClick={onSessions}>
        +
      </button>
    </div>
  );
}
