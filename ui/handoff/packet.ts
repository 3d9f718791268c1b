// The hand-off packet: recipients drawn from workspace members, the packet built from the
// operator's brief and working context, the seed body read back on the inbound side, and
// the continuation text a picked-up packet becomes.
import { formatBytes } from "../chat/fileTypes";
import { PENDING_ID, type Chat, type Memory, type MemoryPicture } from "../chat/types";
import { textHash } from "../org/avatar";

export const SEED_VERSION = "kestrow.handoff.v1";
export const RECIPIENT_COLORS = ["#3ED3C9", "#71BEFD", "#7871F4", "#FFC53D", "#54B8FF", "#FF8FB0"] as const;
export const DEFAULT_FRAGMENT_COLOR = "#71BEFD";

export interface Member {
  sub: string;
  display_name?: string;
  email?: string;
  role?: string;
}

export interface Recipient {
  id: string;
  principalId: string;
  name: string;
  roleLine: string;
  color: string;
  initials: string;
}

export interface Fragment {
  name: string;
  source: string;
  color: string;
  relevance: number;
  detail: string;
}

export interface PinnedFile {
  name: string;
  size: number;
}

/** "1 fragment", "2 fragments". */
export function plural(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}

/** The first letter of each space-separated word, at most two. */
export function nameInitials(name: string): string {
  return name
    .split(" ")
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => Array.from(w)[0])
    .join("");
}

/** A sender id's initials: its parts split at "-", "_", ".", "@" or blanks, at most two, upper-case; "IN" when none. */
export function senderInitials(sender: string): string {
  const letters = sender
    .split(/[-_.@\s]+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => Array.from(w)[0])
    .join("")
    .toUpperCase();
  return letters || "IN";
}

export function recipientColor(sub: string): string {
  return RECIPIENT_COLORS[textHash(sub) % RECIPIENT_COLORS.length];
}

export function recipientFromMember(m: Member): Recipient {
  const name = m.display_name?.trim() || (m.email ? m.email.split("@")[0] : "") || m.sub;
  return {
    id: m.sub,
    principalId: m.sub,
    name,
    roleLine: [m.role ?? "", m.email ?? ""].filter((s) => s !== "").join(" · "),
    color: recipientColor(m.sub),
    initials: nameInitials(name),
  };
}

/** A colour from another account's packet is used only when it is exactly #RGB or #RRGGBB. */
export function safeColor(value: unknown, fallback = DEFAULT_FRAGMENT_COLOR): string {
  return typeof value === "string" && /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.test(value) ? value : fallback;
}

/** UTC year to seconds as 14 digits. */
export function timeStamp(now: Date): string {
  return now.toISOString().replace(/[-:.TZ]/g, "").slice(0, 14);
}

/** Values over 12 characters show their first 8 and "...". */
export function shortValue(value: string): string {
  return value.length > 12 ? `${value.slice(0, 8)}...` : value;
}

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

export function packetIntent(brief: string, chat: Chat | null, files: readonly PinnedFile[]): string {
  const intent = collapse(brief);
  if (intent) return intent;
  if (chat) return `Hand off the active chat "${chat.title}" and the latest working context.`;
  if (files.length > 0) return `Hand off ${plural(files.length, "attached file")}.`;
  return "Hand off the current Halcyr working context.";
}

export function packetSummary(intent: string, chat: Chat | null): string {
  const sentence = /^[\s\S]*?[.!?](?=\s)/.exec(intent)?.[0].trim();
  const summary = sentence || chat?.title || "Context handoff";
  return summary.length > 68 ? `${summary.slice(0, 65)}...` : summary;
}

export const DEFAULT_ASK = "Review the context, continue the work, and flag any risk before acting.";

export function packetAsks(intent: string): string[] {
  const asks = (intent.match(/[^.!?]*\?/g) ?? []).map((q) => q.trim().replace(/^[\s\p{P}]+/u, "")).filter(Boolean);
  return asks.length > 0 ? asks.slice(0, 3) : [DEFAULT_ASK];
}

export function packetNext(intent: string, chat: Chat | null): string {
  if (/\b(review|check|audit|verify)\b/i.test(intent)) return "Review the received fragments first, then return concrete risks and next actions.";
  if (/\b(continue|finish|complete|ship|implement)\b/i.test(intent)) return "Continue from the latest active state and keep the same execution thread.";
  if (chat) return `Open "${chat.title}" context and continue from the last turn.`;
  return "Start from the operator brief and request clarification only if the seed is insufficient.";
}

function messageLine(m: Chat["messages"][number]): string {
  return `${m.who}: ${collapse(m.text.replace(/<[^>]*>/g, " "))}`;
}

export function memorySignals(memory: Memory): number {
  return Object.values(memory).reduce((sum, t) => sum + (Number.isFinite(t.count) ? t.count : 0), 0);
}

export function packetFragments(intent: string, chat: Chat | null, memory: Memory, picture: MemoryPicture | null, files: readonly PinnedFile[]): Fragment[] {
  const out: Fragment[] = [
    { name: "Operator brief", source: intent.length > 86 ? `${intent.slice(0, 83)}...` : intent, color: "#71BEFD", relevance: 1, detail: intent },
  ];
  if (chat) {
    const last = chat.messages.slice(-4);
    out.push({
      name: chat.title || "Active Halcyr chat",
      source: `${chat.messages.length} messages`,
      color: "#7C8CF8",
      relevance: 0.94,
      detail: last.length > 0 ? last.map(messageLine).join("\n") : "Active chat selected in kestrow.",
    });
  }
  const pictureText = picture?.text?.trim();
  if (pictureText) {
    out.push({ name: "Synthesized workspace memory", source: `${memorySignals(memory)} signals`, color: "#00B9AF", relevance: 0.88, detail: pictureText });
  }
  for (const f of files) {
    const size = formatBytes(f.size);
    out.push({ name: f.name, source: `${size} attached`, color: "#FFC53D", relevance: 1, detail: `User-pinned attachment ${f.name} (${size}).` });
  }
  return out;
}

export interface PacketInput {
  recipient: Recipient;
  brief: string;
  files: readonly PinnedFile[];
  chat: Chat | null;
  memory: Memory;
  picture: MemoryPicture | null;
  principal: string;
  workspace: string;
  now: Date;
}

export interface SendBody {
  workspace_id: string;
  source_workspace_id: string;
  target_workspace_id: string;
  source_run_id: string;
  sender_principal_id: string;
  recipient_principal_id: string;
  seed_body: Record<string, unknown>;
  title: string;
  summary: string;
}

export interface BuiltPacket {
  intent: string;
  summary: string;
  asks: string[];
  next: string;
  fragments: Fragment[];
  messageCount: number;
  recipientPrincipal: string;
  body: SendBody;
}

export function buildPacket(input: PacketInput): BuiltPacket {
  const { recipient, chat, files, memory, picture, principal, workspace, now } = input;
  const intent = packetIntent(input.brief, chat, files);
  const summary = packetSummary(intent, chat);
  const asks = packetAsks(intent);
  const next = packetNext(intent, chat);
  const fragments = packetFragments(intent, chat, memory, picture, files);
  const messageCount = chat?.messages.length ?? 0;
  const recipientPrincipal = recipient.principalId || recipient.id;
  const sourceRunId = chat && chat.id !== PENDING_ID ? chat.id : `kestrow-handoff-${timeStamp(now)}`;
  const seed = {
    version: SEED_VERSION,
    intent,
    summary,
    asks,
    next,
    fragments,
    attachments: files.map((f) => ({ name: f.name, size: f.size })),
    source: {
      kind: "kestrow-ui",
      workspace_id: workspace,
      sender_principal_id: principal,
      chat_id: chat?.id ?? null,
      chat_title: chat?.title ?? null,
      message_count: messageCount,
      memory_signal_count: memorySignals(memory),
      created_at: now.toISOString(),
    },
    recipient: { principal_id: recipientPrincipal, display_name: recipient.name, role: recipient.roleLine },
  };
  return {
    intent,
    summary,
    asks,
    next,
    fragments,
    messageCount,
    recipientPrincipal,
    body: {
      workspace_id: workspace,
      source_workspace_id: workspace,
      target_workspace_id: workspace,
      source_run_id: sourceRunId,
      sender_principal_id: principal,
      recipient_principal_id: recipientPrincipal,
      seed_body: seed,
      title: `Handoff: ${summary}`.slice(0, 80),
      summary,
    },
  };
}

// ---- the inbound side ----------------------------------------------------------------

export interface SeedView {
  intent: string;
  summary: string;
  asks: string[];
  next: string;
  fragments: Fragment[];
  attachments: PinnedFile[];
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const textOr = (v: unknown, fallback: string) => (typeof v === "string" ? v : fallback);

/** A seed body as another account wrote it, with defaults for anything missing or of the wrong type. */
export function readSeedBody(raw: unknown): SeedView {
  const seed = isObject(raw) ? raw : {};
  const list = (v: unknown) => (Array.isArray(v) ? v : []);
  return {
    intent: textOr(seed.intent, ""),
    summary: textOr(seed.summary, "Context handoff"),
    asks: list(seed.asks).filter((a): a is string => typeof a === "string"),
    next: textOr(seed.next, "Continue from the received context."),
    fragments: list(seed.fragments)
      .filter((f): f is Record<string, unknown> => isObject(f) && typeof f.name === "string")
      .map((f) => ({
        name: f.name as string,
        source: textOr(f.source, "handoff"),
        color: safeColor(f.color),
        relevance: typeof f.relevance === "number" && Number.isFinite(f.relevance) ? Math.min(1, Math.max(0, f.relevance)) : 0.8,
        detail: textOr(f.detail, ""),
      })),
    attachments: list(seed.attachments)
      .filter((a): a is Record<string, unknown> => isObject(a) && typeof a.name === "string" && typeof a.size === "number")
      .map((a) => ({ name: a.name as string, size: a.size as number })),
  };
}

export interface InboundPacket {
  packet_id: string;
  status: string;
  title: string;
  summary: string;
  sender_principal_id: string;
  seed_body: Record<string, unknown>;
  seed_body_sha256: string;
}

/** The packet's fragments, or one built from its title and summary when it has none. */
export function shownFragments(packet: InboundPacket, seed: SeedView): Fragment[] {
  if (seed.fragments.length > 0) return seed.fragments;
  return [{ name: packet.title || "Context handoff", source: packet.sender_principal_id, color: DEFAULT_FRAGMENT_COLOR, relevance: 0.9, detail: packet.summary }];
}

/** The first message of the chat a picked-up packet starts. */
export function continuationText(packet: InboundPacket): string {
  const seed = readSeedBody(packet.seed_body);
  const lines = [
    `Picking up ${packet.sender_principal_id}'s handoff: ${seed.summary}`,
    `Intent: ${seed.intent}`,
    `Asks: ${seed.asks.join("; ")}`,
    `Next: ${seed.next}`,
  ];
  if (seed.fragments.length > 0) {
    lines.push("Fragments:", ...seed.fragments.map((f) => `- ${f.name} (${f.source}): ${f.detail}`));
  }
  lines.push(`Packet: ${packet.packet_id}`);
  return lines.join("\n");
}
