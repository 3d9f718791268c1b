// Voice dictation through the platform's speech recognition, where the web view offers it.
import { useCallback, useEffect, useRef, useState } from "react";
import { getPrefs } from "../shell/prefs";
import { dictationErrorText } from "./composerRules";
import { useLatest } from "./useLatest";

interface RecognitionResultList {
  length: number;
  [index: number]: { [index: number]: { transcript: string } };
}

interface Recognizer {
  continuous: boolean;
  interimResults: boolean;
  lang: string;
  onresult: ((e: { results: RecognitionResultList }) => void) | null;
  onend: (() => void) | null;
  onerror: ((e: { error: string }) => void) | null;
  start(): void;
  stop(): void;
}

type RecognizerClass = new () => Recognizer;

function recognizerClass(): RecognizerClass | null {
  const w = globalThis as unknown as { SpeechRecognition?: RecognizerClass; webkitSpeechRecognition?: RecognizerClass };
  return w.SpeechRecognition ?? w.webkitSpeechRecognition ?? null;
}

/** The operator's dictation language ("ru-RU" unless the settings chose "en-US"). */
export function dictationLang(): string {
  return getPrefs().dictationLang;
}

export interface Dictation {
  supported: boolean;
  recording: boolean;
  error: string | null;
  toggle(): void;
  cancel(): void;
}

/** The dictation controller: the running transcript goes to `onTranscript`, the end of a take to `onEnd`. */
export function useDictation(onTranscript: (text: string) => void, onEnd: () => void): Dictation {
  const [recording, setRecording] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const recognizer = useRef<Recognizer | null>(null);
  const handlers = useLatest({ onTranscript, onEnd });
  const supported = recognizerClass() !== null;

  const detach = (r: Recognizer) => {
    r.onresult = null;
    r.onend = null;
    r.onerror = null;
  };

  const start = useCallback(() => {
    const Class = recognizerClass();
    if (!Class) return;
    setError(null);
    try {
      const r = new Class();
      r.continuous = true;
      r.interimResults = true;
      r.lang = dictationLang();
      r.onresult = (e) => {
        let text = "";
        for (let i = 0; i < e.results.length; i++) text += e.results[i][0]?.transcript ?? "";
        handlers.current.onTranscript(text);
      };
      r.onerror = (e) => {
        const text = dictationErrorText(e.error);
        if (text) setError(text);
      };
      r.onend = () => {
        detach(r);
        recognizer.current = null;
        setRecording(false);
        handlers.current.onEnd();
      };
      r.start();
      recognizer.current = r;
      setRecording(true);
    } catch {
      recognizer.current = null;
      setRecording(false);
    }
  }, [handlers]);

  /** Ends recognition; the platform's end event commits the take. */
  const stop = useCallback(() => recognizer.current?.stop(), []);

  const cancel = useCallback(() => {
    const r = recognizer.current;
    if (!r) return;
    detach(r);
    recognizer.current = null;
    try {
      r.stop();
    } catch {
      // Already stopped.
    }
    setRecording(false);
  }, []);

  useEffect(() => cancel, [cancel]);

  return { supported, recording, error, toggle: () => (recognizer.current ? stop() : start()), cancel };
}
