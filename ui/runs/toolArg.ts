// The one-line summary of a tool call's arguments.

const isText = (v: unknown): v is string => typeof v === "string";
const nonEmpty = (v: unknown): v is string => typeof v === "string" && v !== "";

/** The text after the last "/", or the whole text when that is empty. */
export function lastSegment(path: string): string {
  const tail = path.slice(path.lastIndexOf("/") + 1);
  return tail === "" ? path : tail;
}

export function toolArg(input: Record<string, unknown> | null | undefined): string {
  const a = input ?? {};
  if (isText(a.file_path)) return lastSegment(a.file_path);
  if (isText(a.notebook_path)) return lastSegment(a.notebook_path);
  if (isText(a.pattern)) return a.pattern;
  if (isText(a.command)) return a.command;
  if (isText(a.path)) return lastSegment(a.path);
  if (nonEmpty(a.description)) return nonEmpty(a.subagent_type) ? `${a.subagent_type}: ${a.description}` : a.description;
  if (isText(a.skill)) return a.skill;
  if (isText(a.query)) return a.query;
  if (nonEmpty(a.subagent_type)) return a.subagent_type;
  if (nonEmpty(a.prompt)) return a.prompt.split("\n")[0]!.slice(0, 80);
  if (isText(a.url)) return a.url;
  return "";
}
