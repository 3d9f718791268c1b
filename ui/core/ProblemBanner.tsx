import { isProblemError, isRateLimited } from "./problem";
import "./ProblemBanner.css";

export interface ProblemBannerProps {
  error: unknown;
  onRetry?: () => void;
}

export interface BannerText {
  heading: string;
  body: string;
  rateLimit: string | null;
  fieldErrors: string[];
}

/** What the banner says about an error of any kind. */
export function bannerText(error: unknown): BannerText {
  const doc = isProblemError(error) ? error.problem : null;
  const status = doc && typeof doc.status === "number" ? `${doc.status} · ` : "";
  const heading = doc ? `${status}${typeof doc.title === "string" ? doc.title : ""}` : "Something went wrong";
  let body: string;
  if (doc) body = typeof doc.detail === "string" ? doc.detail : "";
  else body = error instanceof Error ? error.message : "Unexpected error";
  let rateLimit: string | null = null;
  if (isRateLimited(error)) {
    const seconds = isProblemError(error) ? error.retryAfterSeconds : null;
    rateLimit = seconds && seconds > 0 ? `Rate limited — retry in ${seconds}s.` : "Rate limited — slow down and retry shortly.";
  }
  const fieldErrors = Array.isArray(doc?.errors)
    ? doc.errors.map((e) => `${Array.isArray(e.loc) ? e.loc.join(".") : ""}: ${e.msg}`)
    : [];
  return { heading, body, rateLimit, fieldErrors };
}

export function ProblemBanner({ error, onRetry }: ProblemBannerProps) {
  if (error === null || error === undefined) return null;
  const text = bannerText(error);
  return (
    <div className="problem-banner" role="alert">
      <div className="problem-banner__head">
        <strong className="problem-banner__title">{text.heading}</strong>
        {onRetry && (
          <button type="button" className="problem-banner__retry" onClick={onRetry}>
            retry
          </button>
        )}
      </div>
      {text.body && <p className="problem-banner__body">{text.body}</p>}
      {text.rateLimit && <p className="problem-banner__body">{text.rateLimit}</p>}
      {text.fieldErrors.length > 0 && (
        <ul className="problem-banner__fields">
          {text.fieldErrors.map((line, i) => (
            <li key={i}>{line}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
