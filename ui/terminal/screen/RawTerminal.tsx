// The raw shell of a session: a terminal emulator fed by the attach channel, fitted to its
// container whenever that has a size.
import { useEffect, useRef } from "react";
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import "@xterm/xterm/css/xterm.css";
import type { AttachChannel } from "../wire/attachChannel";

interface Props {
  channel: AttachChannel | undefined;
  visible: boolean;
  label: string;
}

export function RawTerminal({ channel, visible, label }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const fitRef = useRef<(() => void) | null>(null);

  useEffect(() => {
    const host = box.current;
    if (!host || !channel) return;
    const term = new Terminal({
      fontFamily: '"IBM Plex Mono", ui-monospace, monospace',
      fontSize: 13,
      lineHeight: 1.35,
      cursorBlink: true,
      scrollback: 5000,
      screenReaderMode: false,
    });
    const fit = new FitAddon();
    term.loadAddon(fit);
    term.open(host);
    const fitNow = () => {
      if (host.clientWidth === 0 || host.clientHeight === 0) return;
      const size = fit.proposeDimensions();
      if (!size || !Number.isFinite(size.cols) || !Number.isFinite(size.rows)) return;
      term.resize(Math.max(2, size.cols), Math.max(1, size.rows));
    };
    fitRef.current = fitNow;
    const typed = term.onData((data) => channel.input(data));
    const resized = term.onResize(({ rows, cols }) => channel.resize({ rows, cols }));
    channel.setSink({ write: (data) => term.write(data), reset: () => term.reset() });
    channel.resize({ rows: term.rows, cols: term.cols });
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(fitNow);
    observer?.observe(host);
    fitNow();
    return () => {
      observer?.disconnect();
      typed.dispose();
      resized.dispose();
      channel.setSink(null);
      fitRef.current = null;
      term.dispose();
    };
  }, [channel]);

  useEffect(() => {
    if (visible) fitRef.current?.();
  }, [visible]);

  return <div className="term-raw" ref={box} hidden={!visible} role="region" aria-label={label} />;
}
