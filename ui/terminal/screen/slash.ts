// The composer's slash commands: the menu for what is typed, the command line's will-tag,
// and reading a typed command with its argument.

export interface SlashCommand {
  name: string;
  description: string;
  willTag: string | null;
}

export const SLASH_COMMANDS: readonly SlashCommand[] = [
  { name: "/route", description: "plan a task for a background agent", willTag: "→ background" },
  { name: "/agent", description: "hand the task to a named agent — sent as a normal turn", willTag: "→ dispatch" },
  { name: "/model", description: "switch this session’s model", willTag: "→ switch model" },
  { name: "/context", description: "context-window breakdown (engine’s own numbers)", willTag: null },
  { name: "/compact", description: "compact old history — frees context", willTag: null },
];

export interface MenuEntry {
  /** What choosing the entry puts into the composer. */
  insert: string;
  label: string;
  description: string;
}

export interface RegistryAgent {
  id: string;
  name?: string | null;
  role?: string | null;
  model?: string | null;
}

const agentDescription = (a: RegistryAgent): string => {
  const parts = [a.role, a.model].filter((p): p is string => !!p);
  return parts.length ? parts.join(" · ") : a.name || "—";
};

/** The menu for the composer's text; empty when none shows. */
export function slashMenu(text: string, agents: readonly RegistryAgent[]): MenuEntry[] {
  const agentArg = /^\/agent (\S*)$/.exec(text);
  if (agentArg) {
    const part = agentArg[1]!.toLowerCase();
    return agents
      .filter((a) => a.id.toLowerCase().includes(part) || (a.name ?? "").toLowerCase().includes(part))
      .map((a) => ({ insert: `/agent ${a.id} `, label: a.id, description: agentDescription(a) }));
  }
  if (!text.startsWith("/") || /\s/.test(text)) return [];
  const typed = text.slice(1).toLowerCase();
  return SLASH_COMMANDS.filter((c) => c.name.slice(1).toLowerCase().startsWith(typed)).map((c) => ({ insert: `${c.name} `, label: c.name, description: c.description }));
}

/** A typed command: "/" + word, optionally blanks and an argument. */
export function readCommand(text: string): { name: string; argument: string } | null {
  const match = /^(\/\S+)(?:\s+([\s\S]*))?$/.exec(text.trim());
  return match ? { name: match[1]!, argument: (match[2] ?? "").trim() } : null;
}

/** The will-tag shown while the text is a known command followed by a blank and an argument. */
export function commandLine(text: string): { command: SlashCommand; tag: string | null } | null {
  const match = /^(\/\S+)\s+\S/.exec(text);
  const command = match ? SLASH_COMMANDS.find((c) => c.name === match[1]) : undefined;
  return command ? { command, tag: command.willTag } : null;
}

export const isKnownCommand = (name: string): boolean => SLASH_COMMANDS.some((c) => c.name === name);
