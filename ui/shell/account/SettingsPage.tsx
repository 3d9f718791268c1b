import { useId } from "react";
import { updatePrefs, type Prefs } from "../prefs";
import { usePrefs } from "./usePrefs";

interface Choice<T extends string> {
  label: string;
  value: T;
}

const THEMES: Choice<Prefs["theme"]>[] = [
  { label: "Dark", value: "dark" },
  { label: "Dim", value: "dim" },
  { label: "System", value: "system" },
];
const MODELS: Choice<string>[] = ["Opus 4.8", "GPT-4o", "Gemini"].map((m) => ({ label: m, value: m }));
const LANGUAGES: Choice<Prefs["dictationLang"]>[] = [
  { label: "RU", value: "ru-RU" },
  { label: "EN", value: "en-US" },
];

type FlagField = "emailDigests" | "runNotifications" | "bypassPermissions" | "reduceMotion";
const SWITCHES: Array<{ field: FlagField; label: string; note?: string }> = [
  { field: "emailDigests", label: "Email digests", note: "daily summary" },
  { field: "runNotifications", label: "Run notifications", note: "when a job finishes" },
  { field: "bypassPermissions", label: "Bypass permissions", note: "auto-run safe commands" },
  { field: "reduceMotion", label: "Reduce motion" },
];

/** A row of radio segments named by its row label; arrow keys move the choice, as radios do. */
function Segmented<T extends string>({ label, choices, value, onChange }: { label: string; choices: Choice<T>[]; value: T; onChange: (v: T) => void }) {
  const name = useId();
  return (
    <div className="account-row">
      <span className="account-row__label" aria-hidden="true">
        {label}
      </span>
      <div className="segmented" role="radiogroup" aria-label={label}>
        {choices.map((c) => (
          <label key={c.value} className="segmented__item">
            <input type="radio" name={name} value={c.value} checked={c.value === value} onChange={() => onChange(c.value)} />
            <span>{c.label}</span>
          </label>
        ))}
      </div>
    </div>
  );
}

/** Device preferences; every control saves at once. */
export function SettingsPage() {
  const prefs = usePrefs();
  const noteIds = useId();
  return (
    <div className="account-form">
      <h2>Settings</h2>
      <p className="account-page__lede">Preferences for how the kestrow behaves.</p>
      <Segmented label="Theme" choices={THEMES} value={prefs.theme} onChange={(theme) => updatePrefs({ theme })} />
      <Segmented label="Default model" choices={MODELS} value={prefs.defaultModel} onChange={(defaultModel) => updatePrefs({ defaultModel })} />
      <Segmented label="Dictation language" choices={LANGUAGES} value={prefs.dictationLang} onChange={(dictationLang) => updatePrefs({ dictationLang })} />
      {SWITCHES.map(({ field, label, note }) => (
        <div className="account-row" key={field}>
          <span className="account-row__label">
            <span aria-hidden="true">{label}</span>
            {note && (
              <small className="account-row__note" id={`${noteIds}-${field}`}>
                {note}
              </small>
            )}
          </span>
          <button
            type="button"
            role="switch"
            className="switch"
            aria-label={label}
            aria-describedby={note ? `${noteIds}-${field}` : undefined}
            aria-checked={prefs[field]}
            onClick={() => updatePrefs({ [field]: !prefs[field] })}
          >
            <span className="switch__knob" />
          </button>
        </div>
      ))}
    </div>
  );
}
