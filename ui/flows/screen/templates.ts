// Ready-made flows offered on an empty library.
import type { FlowDoc } from "../graph/flowDoc";
import type { CatalogEntry } from "../graph/catalog";

export interface FlowTemplate {
  id: string;
  title: string;
  blurb: string;
  placeholder: string;
  stepBrief: string;
}

export const FLOW_TEMPLATES: readonly FlowTemplate[] = [
  {
    id: "mr-review",
    title: "Ревью merge request",
    blurb: "Разбор диффа по серьёзности находок, с вердиктом",
    placeholder: "Вставьте URL или !номер merge request",
    stepBrief:
      "Review the merge request diff for correctness, security and style. Group findings by severity (critical/major/minor), cite file:line for each, and end with a verdict: approve / needs-changes.",
  },
  {
    id: "doc-summary",
    title: "Суммаризация документа",
    blurb: "Ключевые пункты, решения, вопросы и действия",
    placeholder: "Вставьте текст или ссылку на документ",
    stepBrief: "Summarize the document into: key points, decisions made, open questions, action items with owners. Keep the author's terminology; do not add facts.",
  },
  {
    id: "translate",
    title: "Перевод с сохранением формата",
    blurb: "Markdown, таблицы и код остаются нетронутыми",
    placeholder: "Текст и целевой язык",
    stepBrief:
      "Translate into the target language named in the task, preserving ALL formatting: markdown, tables, code blocks. Never translate identifiers, code, or proper names. Where a term is ambiguous, keep the original in parentheses.",
  },
  {
    id: "codebase-question",
    title: "Вопрос по кодовой базе",
    blurb: "Ответ строго из найденного контекста, с файлами",
    placeholder: "Вопрос о коде или архитектуре",
    stepBrief: "Answer strictly from the retrieved context. Cite files for every claim. If the context does not contain the answer, say so — do not guess.",
  },
];

export const TEMPLATES_DISMISSED_KEY = "halcyr_flow_templates_dismissed_v1";

/** The template's flow; its step runs on the catalogue's first model target, when there is one. */
export function templateFlow(t: FlowTemplate, catalog: readonly CatalogEntry[]): FlowDoc {
  const model = catalog.find((e) => e.kind === "model");
  return {
    title: t.title,
    nodes: [
      { id: "task", type: "task", x: 220, y: 520, label: "Task", sub: t.placeholder, brief: "" },
      { id: "run", type: "action", x: 700, y: 520, label: t.title, cap: "run on a model", agent: "head-of-architecture", models: model ? [model.id] : [], brief: t.stepBrief },
      { id: "out", type: "output", x: 1180, y: 520, label: "Result", sub: "not run yet" },
    ],
    edges: [
      ["task", "run"],
      ["run", "out"],
    ],
  };
}

export function templatesDismissed(storage: Pick<Storage, "getItem"> | null): boolean {
  try {
    return storage?.getItem(TEMPLATES_DISMISSED_KEY) === "1";
  } catch {
    return false;
  }
}

export function setTemplatesDismissed(storage: Pick<Storage, "setItem" | "removeItem"> | null, dismissed: boolean): void {
  try {
    if (dismissed) storage?.setItem(TEMPLATES_DISMISSED_KEY, "1");
    else storage?.removeItem(TEMPLATES_DISMISSED_KEY);
  } catch {
    // Storage refused: the choice lasts for this visit only.
  }
}
