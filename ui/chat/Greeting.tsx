import { Icon, type IconName } from "../shell/Icon";

export const SUGGESTIONS: Array<{ icon: IconName; color: string; title: string; subtitle: string; message: string }> = [
  {
    icon: "flow",
    color: "#71BEFD",
    title: "Build a flow for drift detection",
    subtitle: "open the flow editor",
    message: "Build me a flow that detects spec drift on a merge request and syncs the docs.",
  },
  {
    icon: "spark",
    color: "#FFC53D",
    title: "Diagnose a failing service",
    subtitle: "route to the right agents",
    message: "A checkout service is throwing 5xx after a deploy — diagnose and propose a fix.",
  },
  {
    icon: "box",
    color: "#3ED3C9",
    title: "Start a new project",
    subtitle: "group flows for a launch",
    message: "Start a new project to ship the multi-tenant rollout for System Atlas.",
  },
  {
    icon: "search",
    color: "#7C8CF8",
    title: "What can you route to?",
    subtitle: "models, tools & sources",
    message: "What models and data sources can you route a task to right now?",
  },
];

function Hexagon() {
  return (
    <svg className="crest__hex" viewBox="0 0 24 24" aria-hidden="true">
      <path d="M12 2.8 20 7.4v9.2L12 21.2 4 16.6V7.4Z" />
    </svg>
  );
}

/** The wide home's greeting: the crest, the tagline and the suggestion cards. */
export function Greeting({ onSuggest }: { onSuggest: (message: string) => void }) {
  return (
    <section className="greeting" aria-labelledby="greeting-crest">
      <div className="crest">
        <Hexagon />
        <h1 id="greeting-crest" className="crest__word" aria-label="Halcyr">
          H . A . L . C . Y . R .
        </h1>
        <Hexagon />
      </div>
      <p className="greeting__tagline">Tell me a task. I'll design the graph of work, route each step to the best model or tool, and run it — keeping what works.</p>
      <div className="suggestions">
        {SUGGESTIONS.map((s) => (
          <button key={s.title} type="button" className="suggestion" style={{ ["--tint" as string]: s.color }} onClick={() => onSuggest(s.message)}>
            <span className="suggestion__icon" aria-hidden="true">
              <Icon name={s.icon} />
            </span>
            <span className="suggestion__title">{s.title}</span>
            <span className="suggestion__sub">{s.subtitle}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
