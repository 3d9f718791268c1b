// The microphone beside a text area: its running transcript replaces the text.
import { useDictation } from "../../chat/dictation";

export function DictateButton({ label, onTranscript }: { label: string; onTranscript(text: string): void }) {
  const dictation = useDictation(onTranscript, () => {});
  return (
    <>
      <button
        type="button"
        className={`tv__mic${dictation.recording ? " tv__mic--on" : ""}`}
        aria-label={label}
        aria-pressed={dictation.recording}
        title={dictation.supported ? "Dictate" : "Dictation unavailable in this browser"}
        disabled={!dictation.supported}
        onClick={dictation.toggle}
      >
        🎙
      </button>
      {dictation.error && (
        <span className="tv__error" role="alert">
          {dictation.error}
        </span>
      )}
    </>
  );
}
