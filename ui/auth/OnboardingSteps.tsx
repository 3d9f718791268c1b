import { useEffect, useRef } from "react";
import { FOCUS_AREAS, ROLES, readyChips, readyHeading } from "./onboarding";
import { WelcomeIcon } from "./WelcomeIcon";

export function StepDots({ current }: { current: 0 | 1 | 2 }) {
  return (
    <ol className="step-dots" aria-label={`Setup step ${current + 1} of 3`}>
      {[0, 1, 2].map((i) => (
        <li key={i} className={`step-dot step-dot--${i < current ? "done" : i === current ? "current" : "upcoming"}`} aria-hidden="true" />
      ))}
    </ol>
  );
}

interface ProfileProps {
  name: string;
  role: string;
  onName: (name: string) => void;
  onRole: (role: string) => void;
  onContinue: () => void;
}

export function ProfileStep({ name, role, onName, onRole, onContinue }: ProfileProps) {
  const nameRef = useRef<HTMLInputElement>(null);
  useEffect(() => nameRef.current?.focus(), []);
  return (
    <>
      <h1 className="welcome-card__title">Tell Halcyr who you are</h1>
      <p className="welcome-card__lead">So it can address you and pick sensible defaults.</p>
      <label className="field-label" htmlFor="welcome-name">
        Your name
      </label>
      <input
        ref={nameRef}
        id="welcome-name"
        className="field-input"
        type="text"
        autoComplete="name"
        spellCheck={false}
        placeholder="Ada Lovelace"
        value={name}
        onChange={(e) => onName(e.target.value)}
      />
      <div className="field-label" id="welcome-role-label">
        Your role
      </div>
      <div className="choice-list" role="radiogroup" aria-labelledby="welcome-role-label">
        {ROLES.map((r) => (
          <button
            key={r.key}
            type="button"
            role="radio"
            aria-checked={role === r.key}
            className={`choice${role === r.key ? " choice--on" : ""}`}
            style={{ ["--tint" as string]: r.color }}
            onClick={() => onRole(r.key)}
          >
            <span className="choice__icon">
              <WelcomeIcon name={r.icon} />
            </span>
            <span className="choice__text">
              <span className="choice__title">{r.title}</span>
              <span className="choice__line">{r.line}</span>
            </span>
          </button>
        ))}
      </div>
      <button type="button" className="btn btn--primary btn--block" disabled={name.trim() === "" || role === ""} onClick={onContinue}>
        Continue
      </button>
    </>
  );
}

interface FocusProps {
  chosen: string[];
  saving: boolean;
  onToggle: (key: string) => void;
  onFinish: () => void;
}

export function FocusStep({ chosen, saving, onToggle, onFinish }: FocusProps) {
  return (
    <>
      <h1 className="welcome-card__title">What should Halcyr help with?</h1>
      <p className="welcome-card__lead">Pick any — this seeds your first tracks. Change anytime.</p>
      <div className="choice-list" role="group" aria-label="Personalization">
        {FOCUS_AREAS.map((f) => {
          const on = chosen.includes(f.key);
          return (
            <button
              key={f.key}
              type="button"
              aria-pressed={on}
              className={`choice${on ? " choice--on" : ""}`}
              style={{ ["--tint" as string]: f.color }}
              onClick={() => onToggle(f.key)}
            >
              <span className="choice__icon">
                <WelcomeIcon name={f.icon} />
              </span>
              <span className="choice__text">
                <span className="choice__title">{f.title}</span>
                <span className="choice__line">{f.line}</span>
              </span>
              {on && <WelcomeIcon name="check" className="choice__check" />}
            </button>
          );
        })}
      </div>
      <button type="button" className="btn btn--primary btn--block" disabled={saving} onClick={onFinish}>
        {saving ? "Saving profile…" : "Finish setup"}
      </button>
    </>
  );
}

export function ReadyStep({ name, chosen, onEnter }: { name: string; chosen: string[]; onEnter: () => void }) {
  return (
    <>
      <div className="ready-check" aria-hidden="true">
        <WelcomeIcon name="check" />
      </div>
      <h1 className="welcome-card__title">{readyHeading(name)}</h1>
      <p className="welcome-card__lead">Your workspace is ready. Halcyr seeded a few tracks based on your picks.</p>
      <ul className="track-chips" aria-label="Seeded tracks">
        {readyChips(chosen).map((f) => (
          <li key={f.key} className="track-chip">
            <span className="track-chip__dot" style={{ background: f.color }} aria-hidden="true" />
            {f.track}
          </li>
        ))}
      </ul>
      <button type="button" className="btn btn--primary btn--block" onClick={onEnter}>
        Enter Halcyr
        <WelcomeIcon name="arrow" className="btn__icon" />
      </button>
    </>
  );
}
