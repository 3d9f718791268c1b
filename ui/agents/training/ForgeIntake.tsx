// The intake of a new agent: name, description and default permission class make the
// governed /forge command, which the operator copies into the assistant. Nothing is
// created here.
import { useEffect, useId, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { DictateButton } from "./DictateButton";
import { FORGE_PRECONDITIONS, NAME_PLACEHOLDER, PERMISSION_CLASSES, agentSlug, forgeCommand, forgeReady, type PermissionClass } from "./rules";
import "./training.css";

const COPIED_MS = 1600;

export interface ForgeIntakeProps {
  /** Closes the intake; without it "‹ Registry" goes to the registry. */
  onClose?: () => void;
}

export function ForgeIntake({ onClose }: ForgeIntakeProps) {
  const navigate = useNavigate();
  const close = onClose ?? (() => navigate("/agents"));
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const [perm, setPerm] = useState<PermissionClass>("READ_ONLY");
  const [copy, setCopy] = useState<"idle" | "copied" | "failed">("idle");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const ids = useId();
  const slug = agentSlug(name);
  const command = forgeCommand(name, description, perm);

  useEffect(() => () => clearTimeout(timer.current), []);

  const begin = async () => {
    clearTimeout(timer.current);
    try {
      await navigator.clipboard.writeText(command);
      setCopy("copied");
      timer.current = setTimeout(() => setCopy("idle"), COPIED_MS);
    } catch {
      setCopy("failed");
    }
  };

  return (
    <section className="tv" aria-label="Forge a new agent">
      <header className="tv__top">
        <button type="button" className="btn" onClick={close}>
          ‹ Registry
        </button>
        <h1 className="tv__title">
          Forge <span className="tv__muted">· /forge · spec §19</span>
        </h1>
      </header>
      <div className="tv__body">
        <div className="tv__kicker">/forge · spec §19 · auditable agent creation</div>
        <h2 className="tv__name">
          Forge a new agent <code className="tv__muted">{slug || NAME_PLACEHOLDER}</code>
        </h2>
        <p className="tv__lede">
          Forging isn’t a one-shot generator — it’s an <em>auditable, approval-gated pipeline</em> that births a specialist: its identity,
          workshop, seed knowledge and registry entry. The kestrow captures the intake here; the governed forge runs in Halcyr and the new
          agent appears in this roster when it completes.
        </p>

        <div className="tv__panel">
          <label className="tv__label" htmlFor={`${ids}-name`}>
            Name
          </label>
          <input id={`${ids}-name`} className="tv__input" aria-label="Agent name" placeholder="frontend-architect" value={name} onChange={(e) => setName(e.target.value)} />
          {name.trim() !== "" && (
            <p className="tv__muted" data-testid="forge-slug">
              id: {slug}
            </p>
          )}
        </div>

        <div className="tv__panel">
          <label className="tv__label" htmlFor={`${ids}-description`}>
            Description — domain · what it owns · what it must NOT touch
          </label>
          <div className="tv__field">
            <textarea
              id={`${ids}-description`}
              aria-label="Agent description"
              rows={3}
              placeholder="Owns frontend architecture decisions: component boundaries, rendering strategy, performance budgets. Does NOT touch backend services or infra."
              value={description}
              onChange={(e) => setDescription(e.target.value)}
            />
            <DictateButton label="Dictate description" onTranscript={setDescription} />
          </div>
        </div>

        <div className="tv__panel">
          <h3 className="tv__heading">Gate · preconditions (checked at forge time)</h3>
          <ol className="tv__checklist">
            {FORGE_PRECONDITIONS.map((p) => (
              <li key={p.title}>
                <strong>{p.title}</strong>
                <span className="tv__muted"> — {p.text}</span>
              </li>
            ))}
          </ol>
        </div>

        <fieldset className="tv__panel tv__perms">
          <legend className="tv__heading">Default permission class</legend>
          {PERMISSION_CLASSES.map((p) => (
            <label key={p.key} className={`tv__perm${perm === p.key ? " tv__perm--on" : ""}`}>
              <input type="radio" name={`${ids}-perm`} value={p.key} checked={perm === p.key} onChange={() => setPerm(p.key)} />
              <span className="tv__dot" style={{ background: p.colour }} aria-hidden="true" />
              <strong>{p.key}</strong>
              <span className="tv__muted">{p.description}</span>
            </label>
          ))}
        </fieldset>

        <code className="tv__command" data-testid="forge-command">
          {command}
        </code>
        <div className="tv__run">
          <button type="button" className="btn btn--primary" disabled={!forgeReady(name, description)} onClick={() => void begin()}>
            {copy === "copied" ? "Copied /forge" : "Begin forge"}
          </button>
          <p className="tv__note">
            Copies the governed <em>/forge</em> invocation — paste it into Halcyr. Steps run in real time with your approval before promotion;
            nothing is created here. The agent lands in the roster once §19 completes.
          </p>
        </div>
        {copy === "failed" && (
          <p className="tv__error" role="alert">
            The clipboard refused the command; select it above and copy it by hand.
          </p>
        )}
      </div>
    </section>
  );
}
