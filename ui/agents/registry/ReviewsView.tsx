import { QueryView } from "../../core/QueryView";
import { agentColour, agentDisplayName, counted, dayText } from "../display";
import { useAgentReviews } from "../queries";

export function ReviewsView({ onOpenAgent }: { onOpenAgent: (id: string) => void }) {
  const reviews = useAgentReviews();
  return (
    <section className="agents-reviews" aria-labelledby="agents-reviews-title">
      <h2 id="agents-reviews-title">Codex-merge review</h2>
      <p className="agents-note">
        Agents commit their own learning through the <em>codex-merge protocol</em> — each change lands as a git commit you review in the repo. There are{" "}
        <em>no live agent-vs-agent disputes</em> to arbitrate; below is the real recent commit history touching <code>agents/**</code>.
      </p>
      <QueryView query={reviews} loading="Reading codex-merge history…" className="agents-muted">
        {(commits) =>
          commits.length === 0 ? (
            <div className="agents-card">
              <strong>No recent codex-merge commits</strong>
              <p>No commits touching agents/** were found in the Halcyr repo history.</p>
            </div>
          ) : (
            <ul className="agents-reviews__list">
              {commits.map((c) => (
                <li key={c.sha} className="agents-reviews__row">
                  <div className="agents-reviews__subject">{c.subject}</div>
                  <div className="agents-muted">
                    <code>{c.sha.slice(0, 7)}</code> {c.author} · {dayText(c.date)} · {counted(c.files, "file")}
                  </div>
                  <div className="agents-chips">
                    {c.agents.map((slug) => {
                      const name = agentDisplayName(slug);
                      return (
                        <button key={slug} type="button" className="agents-chip" title={`Open ${name}`} onClick={() => onOpenAgent(slug)}>
                          <span className="agents-chip__dot" style={{ background: agentColour(slug) }} aria-hidden="true" />
                          {name}
                        </button>
                      );
                    })}
                  </div>
                </li>
              ))}
            </ul>
          )
        }
      </QueryView>
    </section>
  );
}
