import { parseErd, type ErdModel } from "../erd/model";
import { parseFlowchart, type FlowModel } from "../flowchart/model";
import { parseSequence, type SequenceModel } from "../sequence/model";
import { sourceKind, switchOn, SWITCH_KEYS } from "../source-kind";

export type Choice =
  | { kind: "erd"; model: ErdModel }
  | { kind: "sequence"; model: SequenceModel }
  | { kind: "flowchart"; model: FlowModel }
  | { kind: "general" };

/**
 * The renderer for a "mermaid" source. A dedicated renderer is used only when its switch is on and
 * its parse is not empty; anything else goes to the general renderer (so it is never left waiting).
 */
export function chooseRenderer(source: string): Choice {
  const kind = sourceKind(source);
  if (kind === "erd" && switchOn(SWITCH_KEYS.erd)) {
    const model = parseErd(source);
    if (model.tables.length > 0) return { kind, model };
  } else if (kind === "sequence" && switchOn(SWITCH_KEYS.sequence)) {
    const model = parseSequence(source);
    if (model.participants.length > 0) return { kind, model };
  } else if (kind === "flowchart" && switchOn(SWITCH_KEYS.flowchart)) {
    const model = parseFlowchart(source);
    if (model) return { kind, model };
  }
  return { kind: "general" };
}
