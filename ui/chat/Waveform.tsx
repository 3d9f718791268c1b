import { useEffect, useRef, useState } from "react";
import { levelOf } from "./composerRules";

const READ_EVERY_MS = 55;
const BAR_PX = 3;

/** Simulated levels for when the microphone cannot be read. */
function simulatedLevel(): { level: number; holdMs: number } {
  return { level: Math.random() < 0.25 ? 0.02 : 0.25 + Math.random() * 0.75, holdMs: 130 + Math.random() * 260 };
}

/** A live waveform of the microphone; the newest levels fill the width, older ones scroll off left. */
export function Waveform() {
  const box = useRef<HTMLDivElement>(null);
  const [levels, setLevels] = useState<number[]>([]);

  useEffect(() => {
    let stopped = false;
    let stream: MediaStream | null = null;
    let audio: AudioContext | null = null;
    let read: () => number = () => 0;
    let simulated = { level: 0.02, until: 0 };
    const simulate = () => {
      const now = performance.now();
      if (now >= simulated.until) {
        const next = simulatedLevel();
        simulated = { level: next.level, until: now + next.holdMs };
      }
      return simulated.level * (0.7 + Math.random() * 0.3);
    };
    read = simulate;
    navigator.mediaDevices
      ?.getUserMedia({ audio: true })
      .then((s) => {
        if (stopped) {
          s.getTracks().forEach((t) => t.stop());
          return;
        }
        stream = s;
        audio = new AudioContext();
        const analyser = audio.createAnalyser();
        analyser.fftSize = 256;
        audio.createMediaStreamSource(s).connect(analyser);
        const samples = new Uint8Array(analyser.fftSize);
        read = () => {
          analyser.getByteTimeDomainData(samples);
          return levelOf(samples);
        };
      })
      .catch(() => undefined);
    const timer = setInterval(() => {
      const width = box.current?.clientWidth ?? 120;
      const max = Math.max(1, Math.floor(width / BAR_PX));
      const level = read();
      setLevels((old) => [...old, level].slice(-max));
    }, READ_EVERY_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
      stream?.getTracks().forEach((t) => t.stop());
      void audio?.close().catch(() => undefined);
    };
  }, []);

  return (
    <div className="waveform" ref={box} aria-hidden="true">
      {levels.map((level, i) => (
        <i key={i} style={{ height: `${Math.max(8, level * 100)}%` }} />
      ))}
    </div>
  );
}
