import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { requestJson, servicePath } from "../../core/jsonCall";
import { show } from "../../shell/toast";
import { projectKeys } from "../projects/queries";
import type { ProjectSummary } from "../projects/records";
import { readColors, readDrafts, writeColor, writeDrafts } from "./channelStore";
import { SWATCHES, buildChannels, channelColor, channelExists, countText, normaliseChannel, type Channel } from "./rules";
import { failureText } from "../../core/failureText";

/** Files one project under another channel. */
function moveProject(p: ProjectSummary, channel: string) {
  return requestJson(servicePath(["v1", "projects", p.key]), "project update", { method: "PATCH", body: JSON.stringify({ name: p.name, channel }) });
}

const moved = (n: number) => `${n} project${n === 1 ? "" : "s"}`;

/** The channels of the workspace: projects' channels plus this device's drafts, each renameable, recolourable and deletable. */
export function ChannelsSection({ workspaceId, projects }: { workspaceId: string; projects: ProjectSummary[] }) {
  const cache = useQueryClient();
  const [drafts, setDrafts] = useState(() => readDrafts(workspaceId));
  const [colors, setColors] = useState(() => readColors(workspaceId));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [picking, setPicking] = useState<string | null>(null);
  const channels = buildChannels(projects, drafts);

  const storeDrafts = (next: string[]) => {
    writeDrafts(workspaceId, next);
    setDrafts(next);
  };
  const storeColor = (name: string, color: string) => {
    writeColor(workspaceId, name, color);
    setColors(readColors(workspaceId));
  };
  const problem = (text: string) => {
    setError(text);
    show(text);
  };
  const moveAll = async (list: ProjectSummary[], target: string, failure: string) => {
    setBusy(true);
    try {
      for (const p of list) await moveProject(p, target);
      return true;
    } catch (e) {
      problem(failureText(e, failure));
      return false;
    } finally {
      setBusy(false);
      void cache.invalidateQueries({ queryKey: projectKeys.all });
    }
  };

  const rename = async (channel: Channel, raw: string) => {
    const name = normaliseChannel(raw);
    if (!name || name === channel.name) return;
    setError(null);
    if (channelExists(channels, name, channel.name)) return problem(`#${name} already exists`);
    if (channel.draft) {
      storeDrafts(drafts.map((d) => (d === channel.name ? name : d)));
      show(`Renamed to #${name}`);
      return;
    }
    if (await moveAll(channel.projects as ProjectSummary[], name, "Could not rename the channel")) {
      show(`Renamed to #${name} — ${moved(channel.projects.length)} moved`);
    }
  };

  const remove = async (channel: Channel) => {
    setError(null);
    if (channel.draft) {
      storeDrafts(drafts.filter((d) => d !== channel.name));
      show(`#${channel.name} deleted`);
      return;
    }
    const target = channels.find((c) => c !== channel);
    if (!target) return problem("At least one channel must remain");
    if (await moveAll(channel.projects as ProjectSummary[], target.name, "Could not delete the channel")) {
      show(channel.projects.length ? `#${channel.name} deleted — ${moved(channel.projects.length)} moved to #${target.name}` : `#${channel.name} deleted`);
    }
  };

  return (
    <section className="ws-card" aria-labelledby="ws-channels">
      <h2 id="ws-channels">Channels · {channels.length}</h2>
      <ul className="ws-channels">
        {channels.map((c) => (
          <ChannelRow
            key={`${c.draft ? "d" : "p"}:${c.name}`}
            channel={c}
            color={channelColor(c.name, colors)}
            busy={busy}
            picking={picking === c.name}
            onPick={() => setPicking(picking === c.name ? null : c.name)}
            onColor={(color) => {
              storeColor(c.name, color);
              setPicking(null);
              show(`#${c.name} recolored`);
            }}
            onRename={(text) => void rename(c, text)}
            onDelete={() => void remove(c)}
          />
        ))}
      </ul>
      <NewChannel
        onCreate={(name, color) => {
          setError(null);
          if (channelExists(channels, name)) {
            problem(`#${name} already exists`);
            return false;
          }
          storeDrafts([...drafts, name]);
          storeColor(name, color);
          show(`Channel #${name} created — visible in Projects`);
          return true;
        }}
      />
      {error && (
        <p className="ws-error" role="alert">
          {error}
        </p>
      )}
      <p className="ws-muted">Channels appear as groups in the Projects rail. Deleting a channel never deletes projects — they move to the first remaining channel.</p>
    </section>
  );
}

interface RowProps {
  channel: Channel;
  color: string;
  busy: boolean;
  picking: boolean;
  onPick: () => void;
  onColor: (color: string) => void;
  onRename: (text: string) => void;
  onDelete: () => void;
}

function ChannelRow({ channel, color, busy, picking, onPick, onColor, onRename, onDelete }: RowProps) {
  const [text, setText] = useState(channel.name);
  const commit = () => {
    if (text !== channel.name) onRename(text);
    setText(channel.name);
  };
  return (
    <li className="ws-channel">
      <button type="button" className="ws-channel__dot" title="Change color" aria-label={`Change color of #${channel.name}`} aria-expanded={picking} style={{ background: color }} onClick={onPick}>
        #
      </button>
      <input
        className="ws-channel__name"
        aria-label={`Channel name ${channel.name}`}
        value={text}
        disabled={busy}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => e.key === "Enter" && (e.preventDefault(), commit())}
      />
      <span className="ws-muted">
        {countText(channel.projects.length, "project")}
        {channel.draft ? " · draft" : ""}
      </span>
      <button type="button" className="icon-button" title={`Delete #${channel.name}`} aria-label={`Delete #${channel.name}`} disabled={busy} onClick={onDelete}>
        ×
      </button>
      {picking && (
        <div className="ws-swatches" role="group" aria-label={`Colors for #${channel.name}`}>
          {SWATCHES.map((s) => (
            <button key={s} type="button" className="ws-swatch" style={{ background: s }} aria-label={s} title={s} onClick={() => onColor(s)} />
          ))}
        </div>
      )}
    </li>
  );
}

function NewChannel({ onCreate }: { onCreate: (name: string, color: string) => boolean }) {
  const [text, setText] = useState("");
  const [color, setColor] = useState<string>(SWATCHES[0]);
  const name = normaliseChannel(text);
  const create = () => {
    if (!name) return;
    if (onCreate(name, color)) setText("");
  };
  return (
    <div className="ws-channel ws-channel--new">
      <span className="ws-channel__hash" aria-hidden="true">
        #
      </span>
      <input
        className="ws-channel__name"
        aria-label="New channel name"
        placeholder="new channel name"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => e.key === "Enter" && (e.preventDefault(), create())}
      />
      <div className="ws-swatches ws-swatches--inline" role="radiogroup" aria-label="New channel color">
        {SWATCHES.slice(0, 5).map((s) => (
          <button key={s} type="button" role="radio" aria-checked={color === s} aria-label={s} title={s} className="ws-swatch" style={{ background: s }} onClick={() => setColor(s)} />
        ))}
      </div>
      <button type="button" className="btn" disabled={!name} onClick={create}>
        Create
      </button>
    </div>
  );
}
