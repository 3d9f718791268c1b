// Saves of a project's working set, one at a time: while one is in flight the latest set waits
// (earlier waiting sets are dropped), so the service never ends with an older set than the screen.
// Only the answer of the newest save is reported.
import type { RepoEntry } from "./repoRules";

export interface SaverEvents {
  /** The answer of the newest save. */
  saved: (repos: RepoEntry[]) => void;
  /** The newest save failed. */
  failed: (error: unknown) => void;
  /** Whether a save is running or waiting. */
  busy: (busy: boolean) => void;
}

export class RepoSaver {
  private inFlight = false;
  private waiting: { repos: RepoEntry[]; number: number } | null = null;
  private latest = 0;

  constructor(
    private readonly send: (repos: RepoEntry[]) => Promise<RepoEntry[]>,
    private readonly events: SaverEvents,
  ) {}

  save(repos: RepoEntry[]): void {
    this.latest += 1;
    this.waiting = { repos, number: this.latest };
    this.events.busy(true);
    if (!this.inFlight) void this.next();
  }

  private async next(): Promise<void> {
    if (!this.waiting) return;
    const { repos, number } = this.waiting;
    this.waiting = null;
    this.inFlight = true;
    let answer: RepoEntry[] | null = null;
    let error: unknown = null;
    try {
      answer = await this.send(repos);
    } catch (e) {
      error = e ?? new Error("save failed");
    }
    this.inFlight = false;
    const newest = number === this.latest && this.waiting === null;
    if (this.waiting) {
      void this.next();
      return;
    }
    this.events.busy(false);
    if (!newest) return;
    if (error !== null) this.events.failed(error);
    else this.events.saved(answer ?? repos);
  }
}
