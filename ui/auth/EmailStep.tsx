import { useEffect, useRef, type FormEvent } from "react";
import { Link } from "react-router";
import { PROVIDER_SIGNIN, providerEnabled } from "../core/config";
import { isValidEmail } from "./email";
import { WelcomeIcon } from "./WelcomeIcon";

export type Provider = "google" | "github";

const PROVIDERS: Array<{ key: Provider; label: string; hint: string; redirecting: string }> = [
  { key: "google", label: "Continue with Google", hint: "Google sign-in is not configured for this dev environment", redirecting: "Redirecting to Google..." },
  { key: "github", label: "Continue with GitHub", hint: "GitHub sign-in is not configured for this environment", redirecting: "Redirecting to GitHub..." },
];

interface Props {
  email: string;
  busy: boolean;
  error: string;
  sessionExpired: boolean;
  starting: Provider | null;
  onEmail: (email: string) => void;
  onSubmit: () => void;
  onProvider: (provider: Provider) => void;
}

export function EmailStep({ email, busy, error, sessionExpired, starting, onEmail, onSubmit, onProvider }: Props) {
  const inputRef = useRef<HTMLInputElement>(null);
  useEffect(() => inputRef.current?.focus(), []);
  const valid = isValidEmail(email);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (valid && !busy) onSubmit();
  };
  return (
    <>
      <h1 className="welcome-card__title">Welcome to Halcyr</h1>
      <p className="welcome-card__lead">Sign in or create your workspace. We’ll send a one-time code to your email.</p>
      {sessionExpired && (
        <p className="welcome-note" role="status">
          Your session expired — sign in again to continue.
        </p>
      )}
      <form onSubmit={submit} noValidate>
        <label className="field-label" htmlFor="welcome-email">
          Work email
        </label>
        <input
          ref={inputRef}
          id="welcome-email"
          className="field-input"
          type="email"
          autoComplete="email"
          spellCheck={false}
          placeholder="you@company.com"
          value={email}
          onChange={(e) => onEmail(e.target.value)}
          aria-invalid={Boolean(error) || undefined}
          aria-describedby={error ? "welcome-email-error" : undefined}
        />
        {error && (
          <p id="welcome-email-error" className="field-error" role="alert">
            {error}
          </p>
        )}
        <button type="submit" className="btn btn--primary btn--block" disabled={!valid || busy}>
          {busy ? "Sending code…" : "Continue with email"}
          {!busy && <WelcomeIcon name="arrow" className="btn__icon" />}
        </button>
      </form>
      <div className="welcome-divider" role="separator">
        <span>or</span>
      </div>
      <div className="welcome-providers">
        {PROVIDERS.map((p) => {
          const enabled = providerEnabled(PROVIDER_SIGNIN, p.key);
          return (
            <button
              key={p.key}
              type="button"
              className="btn btn--block"
              disabled={!enabled || starting !== null}
              title={enabled ? undefined : p.hint}
              onClick={() => onProvider(p.key)}
            >
              <WelcomeIcon name={p.key === "github" ? "github" : "key"} className="btn__icon" />
              {starting === p.key ? p.redirecting : p.label}
            </button>
          );
        })}
      </div>
      <p className="welcome-legal">
        By continuing you agree to the <Link to="/terms">Terms</Link> &amp; <Link to="/privacy">Privacy Policy</Link>.
      </p>
      <p className="welcome-legal">
        <Link to="/download">↓ Download the Mac app</Link>
      </p>
    </>
  );
}
