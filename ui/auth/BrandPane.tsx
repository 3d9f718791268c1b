import { DotBackdrop } from "./DotBackdrop";
import { WelcomeIcon, type WelcomeIconName } from "./WelcomeIcon";

const FEATURES: Array<{ icon: WelcomeIconName; title: string; line: string }> = [
  { icon: "route", title: "Routes every step", line: "Best model or tool per action, re-scored over time." },
  { icon: "layers", title: "Tracks → epics → flows", line: "Long-lived product context, not throwaway chats." },
  { icon: "send", title: "Hands off context", line: "Pack your research and beam it to a teammate." },
];

export function WordMark() {
  return (
    <div className="word-mark">
      <WelcomeIcon name="logo" className="word-mark__logo" />
      <span>HALCYR</span>
    </div>
  );
}

export function BrandPane() {
  return (
    <section className="brand-pane" aria-label="About Halcyr">
      <DotBackdrop />
      <div className="brand-pane__content">
        <WordMark />
        <div className="brand-pane__pitch">
          <p className="brand-pane__eyebrow">orchestration, not just a model</p>
          <h2 className="brand-pane__heading">
            Design the graph of work — and let <em>Halcyr</em> run it.
          </h2>
          <p className="brand-pane__text">
            Break any task into steps, route each to the best model or tool, and keep the routes that work. One system over all your tracks.
          </p>
          <ul className="brand-pane__features">
            {FEATURES.map((f) => (
              <li key={f.title}>
                <span className="brand-pane__feature-icon" aria-hidden="true">
                  <WelcomeIcon name={f.icon} />
                </span>
                <span>
                  <strong>{f.title}</strong>
                  <span>{f.line}</span>
                </span>
              </li>
            ))}
          </ul>
        </div>
        <p className="brand-pane__footer">Trusted by builders · SOC 2 · your keys, your data</p>
      </div>
    </section>
  );
}
