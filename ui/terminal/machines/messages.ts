// The words a failure is shown with on the machines screen.
import { isProblemError } from "../../core/problem";

const text = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v : null);

/** A problem's detail, else its title, else `fallback`; another error's own message. */
export function failureMessage(error: unknown, fallback: string): string {
  if (isProblemError(error)) return text(error.problem.detail) ?? text(error.problem.title) ?? fallback;
  if (error instanceof Error) return text(error.message) ?? fallback;
  return fallback;
}
