// The channels of the open tabs: one agent channel and one attach channel per session, made
// when a tab appears and torn down when it goes or the screen leaves. Their states are kept per
// tab for the status line and the tab strip.
import { createStore } from "../../core/store";
import { AgentChannel } from "../wire/agentChannel";
import { AttachChannel } from "../wire/attachChannel";
import { getSession } from "../wire/endpoints";
import { currentTailSettings, needsHead, planAttach, type AttachPlan } from "../history/attachPlan";
import { framesOf, purgeStampOf, rememberPurge } from "../history/cacheSync";
import { readEntry, sameSession, validEntry } from "../history/deviceCache";
import { eventTimes } from "../history/eventTimes";
import type { ChannelState, SocketFactory } from "../wire/channel";
import { feedKey, type FeedStore } from "./feedStore";
import { createFrameBatch, type FrameBatch } from "./frameBatch";

export interface TabLink {
  agentState: ChannelState | null;
  attachState: ChannelState | null;
  attached: number;
  exitCode: number | null;
}

const NO_LINK: TabLink = { agentState: null, attachState: null, attached: 0, exitCode: null };

export interface TabChannelsOptions {
  base: string;
  workspaceId: string | null;
  token: () => string | null;
  feeds: FeedStore;
  socketFactory: SocketFactory;
  /** The service refused a user turn of that session. */
  onRefused: (slug: string, text: string) => void;
}

/** What a first connect needs of the session: its head and the purge its cache must match. */
async function readHead(slug: string): Promise<{ head: number | null; purgeStamp: string | null; workSessionId: string | null }> {
  try {
    const session = await getSession(slug);
    return { head: session.head_seq ?? null, purgeStamp: session.transcript_purged_at ?? null, workSessionId: session.work_session_id ?? null };
  } catch {
    return { head: null, purgeStamp: null, workSessionId: null };
  }
}


interface Pair {
  agent: AgentChannel;
  attach: AttachChannel;
  batch: FrameBatch;
}

export class TabChannels {
  private readonly pairs = new Map<string, Pair>();
  readonly links = createStore<Readonly<Record<string, TabLink>>>({});

  constructor(private readonly options: TabChannelsOptions) {}

  /** Opens channels for new slugs and tears down those of slugs no longer open. */
  sync(slugs: readonly string[]): void {
    for (const [slug, pair] of this.pairs) {
      if (slugs.includes(slug)) continue;
      pair.agent.teardown();
      // The feed may be parked already: what was gathered is replayed after its cursor next time.
      pair.batch.drop();
      pair.attach.teardown();
      this.pairs.delete(slug);
      const { [slug]: _gone, ...rest } = this.links.get();
      this.links.set(rest);
    }
    for (const slug of slugs) if (!this.pairs.has(slug)) this.open(slug);
  }

  /** Hands the events gathered for a tab's feed over now. */
  flush(slug: string): void {
    this.pairs.get(slug)?.batch.flush();
  }

  agent(slug: string): AgentChannel | undefined {
    return this.pairs.get(slug)?.agent;
  }

  attach(slug: string): AttachChannel | undefined {
    return this.pairs.get(slug)?.attach;
  }

  link(slug: string): TabLink {
    return this.links.get()[slug] ?? NO_LINK;
  }

  teardown(): void {
    this.sync([]);
  }

  private patch(slug: string, fields: Partial<TabLink>): void {
    if (!this.pairs.has(slug)) return;
    const all = this.links.get();
    this.links.set({ ...all, [slug]: { ...(all[slug] ?? NO_LINK), ...fields } });
  }

  private open(slug: string): void {
    const { base, workspaceId, token, feeds, socketFactory, onRefused } = this.options;
    const key = feedKey(workspaceId ?? "", slug);
    // Stored events are folded a displayed frame's worth at a time; anything else the channel
    // says hands over what is gathered first.
    const batch = createFrameBatch((frames) => feeds.storedMany(key, frames));
    const agent = new AgentChannel(
      { base, slug, workspaceId, token, afterSeq: feeds.get(key).lastSeq, socketFactory },
      {
        onState: (agentState) => {
          batch.flush();
          if (agentState !== "open") feeds.stopped(key);
          this.patch(slug, { agentState });
        },
        onEvent: (seq, event) => batch.push({ seq, event }),
        onRaw: (event) => {
          batch.flush();
          feeds.raw(key, event);
        },
        onControl: (frame) => {
          batch.flush();
          feeds.control(key, frame);
        },
        onRefused: (_reason, text) => {
          batch.flush();
          feeds.stopped(key);
          onRefused(slug, text);
        },
      },
    );
    const attach = new AttachChannel(
      { base, slug, workspaceId, token, socketFactory },
      {
        onState: (attachState) => this.patch(slug, { attachState }),
        onAttached: (attached) => this.patch(slug, { attached }),
        onExit: (exitCode) => this.patch(slug, { exitCode }),
      },
    );
    const pair = { agent, attach, batch };
    this.pairs.set(slug, pair);
    this.links.set({ ...this.links.get(), [slug]: NO_LINK });
    attach.connect();
    // Where the feed starts: after its cursor, from the beginning, a recent window of history, or
    // the window kept on this device.
    const settings = currentTailSettings();
    const cursor = feeds.get(key).lastSeq;
    const workspace = workspaceId ?? "";
    const start = (plan: AttachPlan) => {
      if (plan.mode === "windowed") feeds.seed(key, plan.after, true, true);
      else if (plan.retain) feeds.retain(key);
      agent.connect(plan.after);
    };
    if (!needsHead(settings, cursor)) {
      start(planAttach(settings, cursor, null, feeds.get(key).windowed));
      if (cursor > 0 && settings.cache && workspace && feeds.ringSize(key) === 0)
        void readEntry(workspace, slug).then((entry) => {
          const feed = feeds.get(key);
          // Only this session's events, under the same purge, ending where the feed stands.
          const fits = entry && sameSession(entry, feed.workSessionId, purgeStampOf(key)) && entry.lastSeq === feed.lastSeq;
          if (fits && this.pairs.get(slug) === pair && feeds.ringSize(key) === 0) feeds.restoreRing(key, framesOf(entry));
        });
      return;
    }
    this.patch(slug, { agentState: "connecting" });
    void (async () => {
      const { head, purgeStamp, workSessionId } = await readHead(slug);
      rememberPurge(key, purgeStamp);
      const entry = settings.cache && workspace ? await readEntry(workspace, slug) : null;
      // A tab closed while this was read connects nothing.
      if (this.pairs.get(slug) !== pair) return;
      const cached = validEntry(entry, purgeStamp, head, settings.window, workSessionId ?? feeds.get(key).workSessionId) ? entry : null;
      const plan = planAttach(settings, cursor, head, feeds.get(key).windowed, cached);
      if (plan.mode === "revived" && cached) {
        // The times first: the revived frames are history, dated by them.
        eventTimes.hydrate(key, cached.eventTimes);
        feeds.revive(key, cached.fromSeq, framesOf(cached));
      }
      start(plan);
    })();
  }
}
