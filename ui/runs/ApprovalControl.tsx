import { useState } from "react";
import { ProblemBanner } from "../core/ProblemBanner";
import { useDecideApproval } from "./queries";
import type { Approval } from "./records";
import { Spinner } from "./ToolViews";
import { decisionStyle, riskText } from "./toolViewRules";

/** A gate waiting for the operator: the risk, an optional reason, one button per offered decision. */
export function ApprovalControl({ runId, approval }: { runId: string; approval: Approval }) {
  const [reason, setReason] = useState("");
  const decide = useDecideApproval(runId);
  const explanation = riskText(approval.risk_class);
  const pending = decide.isPending;
  const headId = `approval-${approval.node_id}`;
  return (
    <section className="approval" aria-labelledby={headId}>
      <div className="approval__head">
        <span id={headId}>approval required</span>
        <span className="approval__risk">{approval.risk_class.toUpperCase()}</span>
      </div>
      <div className="approval__node">node {approval.node_id}</div>
      {explanation && <p className="approval__why">{explanation}</p>}
      <input
        className="approval__reason"
        type="text"
        placeholder="Reason (optional)"
        aria-label="Reason (optional)"
        value={reason}
        onChange={(e) => setReason(e.target.value)}
      />
      <ProblemBanner error={decide.error} />
      <div className="approval__buttons">
        {approval.options.map((option) => (
          <button
            key={option}
            type="button"
            className={`approval__btn approval__btn--${decisionStyle(option)}`}
            disabled={pending}
            onClick={() => decide.mutate({ nodeId: approval.node_id, decision: option, reason })}
          >
            {pending && <Spinner />}
            {option}
          </button>
        ))}
      </div>
    </section>
  );
}
