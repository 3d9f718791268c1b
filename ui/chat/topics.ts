import type { Chat, ChatTopic } from "./types";

interface TopicRule extends ChatTopic {
  keywords: string[];
}

/** Topics in the order they are tested; the first with a matching keyword wins. */
export const TOPICS: readonly TopicRule[] = [
  { id: "drift", label: "Specs & drift", c: "#71BEFD", ic: "flow", keywords: ["drift", "conformance", "spec", "atlas", "sync", "extract", "review", "canonical"] },
  {
    id: "debug",
    label: "Diagnostics",
    c: "#FFC53D",
    ic: "spark",
    keywords: ["diagnose", "fail", "5xx", "incident", "bug", "error", "fix", "broke", "crash", "latency", "pool", "deploy"],
  },
  { id: "project", label: "Projects & launches", c: "#3ED3C9", ic: "box", keywords: ["project", "launch", "rollout", "ship", "epic", "milestone", "tenant"] },
  {
    id: "routing",
    label: "Models & routing",
    c: "#7C8CF8",
    ic: "search",
    keywords: ["model", "route", "source", "tool", "connect", "gpt", "opus", "gemini", "vector", "lumvec", "postgres"],
  },
  { id: "general", label: "General", c: "#6f93b8", ic: "logo", keywords: [] },
];

export const TOPIC_ORDER = TOPICS.map((t) => t.id);

const GENERAL = TOPICS[TOPICS.length - 1];

/** Every tag ("<", one or more characters other than ">", ">") replaced by `by`. */
export function stripTags(text: string, by = ""): string {
  return text.replace(/<[^>]+>/g, by);
}

export function topicById(id: string): ChatTopic {
  const rule = TOPICS.find((t) => t.id === id) ?? GENERAL;
  return { id: rule.id, label: rule.label, c: rule.c, ic: rule.ic };
}

/** The topic of a chat, judged from the words of its whole transcript. */
export function topicOf(chat: Pick<Chat, "messages">): ChatTopic {
  const text = stripTags(chat.messages.map((m) => m.text).join(" ").toLowerCase(), " ");
  const rule = TOPICS.find((t) => t.keywords.some((k) => text.includes(k))) ?? GENERAL;
  return topicById(rule.id);
}
