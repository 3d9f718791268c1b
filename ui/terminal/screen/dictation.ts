// Dictation into the composer: the system's speech recognizer, restarted whenever it ends while
// recording, final text kept and the latest interim text apart.
import { useEffect, useRef, useState } from "react";
import { getPrefs } from "../../shell/prefs";

interface ResultList {
  length: number;
  [index: number]: { isFinal?: boolean; length: number; [alt: number]: { transcript: string } };
}

interface Recognizer {
  continuous: boolean;
  interimResults: boolean;
  lang: string;
  onresult: ((e: { resultIndex?: number; results: ResultList }) => void) | null;
  onend: (() => void) | null;
  onerror: ((e: { error: string }) => void) | null;
  start(): void;
  stop(): void;
}

type RecognizerClass = new () => Recognizer;

const recognizerClass = (): RecognizerClass | null => {
  const w = globalThis as unknown as { SpeechRecognition?: RecognizerClass; webkitSpeechRecognition?: RecognizerClass };
  return w.SpeechRecognition ?? w.webkitSpeechRecognition ?? null;
};

export const NO_RECOGNIZER = "No speech-to-text in this browser — recording continues without a transcript";
const BLOCKED = new Set(["not-allowed", "service-not-allowed"]);

/** The message for a recognizer error, or null when it is not worth one. */
export function dictationMessage(code: string): string | null {
  if (BLOCKED.has(code)) return "Speech-to-text blocked — enable Siri > Dictation in macOS settings (recording continues)";
  if (code === "no-speech" || code === "aborted") return null;
  return `Speech-to-text error: ${code} (recording continues)`;
}

/** The composer text after a take: appended after a blank, or alone in an empty composer. */
export function appendTake(text: string, take: string): string {
  const words = take.trim();
  if (!words) return text;
  return text === "" ? words : `${text} ${words}`;
}

interface Listening {
  finals: { current: string };
  interim: { current: string };
  recognizer: { current: Recognizer | null };
  active: { current: boolean };
  blocked: { current: boolean };
  setMessage: (m: string | null) => void;
}

/** Starts one recognizer; when it ends while still recording (and not blocked) another takes over. */
function listen(ctx: Listening): void {
  const { finals, interim, recognizer, active, blocked, setMessage } = ctx;
  const Class = recognizerClass();
  if (!Class) return setMessage(NO_RECOGNIZER);
  const r = new Class();
  r.continuous = true;
  r.interimResults = true;
  r.lang = getPrefs().dictationLang;
  r.onresult = (e) => {
    let latest = "";
    for (let i = e.resultIndex ?? 0; i < e.results.length; i++) {
      const result = e.results[i]!;
      const words = result[0]?.transcript ?? "";
      if (result.isFinal) finals.current = `${finals.current} ${words}`.trim();
      else latest += words;
    }
    interim.current = latest;
  };
  r.onerror = (e) => {
    const words = dictationMessage(e.error);
    if (words) setMessage(words);
    if (BLOCKED.has(e.error)) blocked.current = true;
  };
  r.onend = () => {
    if (recognizer.current !== r) return;
    recognizer.current = null;
    if (active.current && !blocked.current) listen(ctx);
  };
  try {
    r.start();
    recognizer.current = r;
  } catch {
    setMessage(NO_RECOGNIZER);
  }
}

export interface TerminalDictation {
  recording: boolean;
  seconds: number;
  message: string | null;
  start(): void;
  /** Ends the recording and answers the take (final then interim text). */
  stop(): string;
}

export function useTerminalDictation(): TerminalDictation {
  const [recording, setRecording] = useState(false);
  const [seconds, setSeconds] = useState(0);
  const [message, setMessage] = useState<string | null>(null);
  const finals = useRef("");
  const interim = useRef("");
  const recognizer = useRef<Recognizer | null>(null);
  const active = useRef(false);
  const blocked = useRef(false);

  const ctx: Listening = { finals, interim, recognizer, active, blocked, setMessage };

  const halt = () => {
    active.current = false;
    const r = recognizer.current;
    recognizer.current = null;
    try {
      r?.stop();
    } catch {
      // Already stopped.
    }
  };

  useEffect(() => {
    if (!recording) return;
    const started = Date.now();
    const tick = setInterval(() => setSeconds(Math.floor((Date.now() - started) / 1000)), 1000);
    return () => clearInterval(tick);
  }, [recording]);
  useEffect(() => halt, []);

  return {
    recording,
    seconds,
    message,
    start() {
      finals.current = "";
      interim.current = "";
      blocked.current = false;
      active.current = true;
      setSeconds(0);
      setMessage(null);
      setRecording(true);
      listen(ctx);
    },
    stop() {
      halt();
      setRecording(false);
      return `${finals.current} ${interim.current}`.trim();
    },
  };
}
