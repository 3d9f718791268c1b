// The checks a pasted key passes before anything is sent, and the rule for opening a sign-in address.
import { providerName } from "./providers";

/** The start of every API key each vendor issues. */
export const KEY_PREFIXES: Record<string, string> = {
  anthropic: "sk-ant-",
  openai: "sk-",
  deepseek: "sk-",
  google: "AIza",
};

export const MIN_KEY_LENGTH = 20;

export interface KeyCheck {
  prefixOk: boolean;
  lengthOk: boolean;
  /** "bad" once more than 3 characters are typed with a wrong prefix, "good" when both checks hold. */
  mark: "bad" | "good" | null;
  message: string;
}

export function keyPrefix(provider: string): string {
  return KEY_PREFIXES[provider] ?? "";
}

export function checkKey(provider: string, typed: string): KeyCheck {
  const key = typed.trim();
  const prefix = keyPrefix(provider);
  const prefixOk = !prefix || key.startsWith(prefix);
  const lengthOk = key.length >= MIN_KEY_LENGTH;
  const mark = key.length > 3 && !prefixOk ? "bad" : prefixOk && lengthOk ? "good" : null;
  let message: string;
  if (key === "") message = "";
  else if (!prefixOk) message = `${providerName(provider)} keys start with ${prefix}`;
  else if (!lengthOk) message = "keep going — that key looks too short";
  else message = "looks right · nothing is sent until you verify";
  return { prefixOk, lengthOk, mark, message };
}

/** A sign-in address is opened only when it is an absolute https address. */
export function isHttpsAddress(address: string): boolean {
  try {
    return new URL(address).protocol === "https:";
  } catch {
    return false;
  }
}
