// The first panel of an agent's detail: how deep its vault goes in each knowledge domain.
import { QueryView } from "../../core/QueryView";
import { Panel } from "../registry/DetailPanels";
import { domainBars, knowledgeDomains, knowledgeFoot } from "./knowledgeMap";
import { useKnowledgeGraph } from "./queries";
import type { KnowledgeGraph } from "./records";

function DomainMap({ agentId, graph }: { agentId: string; graph: KnowledgeGraph }) {
  const bars = domainBars(knowledgeDomains(agentId, graph.notes));
  if (bars.length === 0) return <p className="agents-muted">No knowledge domains indexed yet — deterministic agent.</p>;
  const foot = knowledgeFoot(agentId, graph.notes);
  return (
    <>
      <ul className="agent-domains" aria-label="Knowledge domains">
        {bars.map((bar) => (
          <li key={bar.key}>
            <span className="agent-domains__label">{bar.label}</span>
            <span className="agent-domains__track" aria-hidden="true">
              <span className="agent-domains__bar" style={{ width: `${bar.width}%` }} />
            </span>
            <span className="agents-muted">{bar.text}</span>
          </li>
        ))}
      </ul>
      {foot ? <p className="agents-muted agent-domains__foot">{foot}</p> : null}
    </>
  );
}

export function KnowledgeMapPanel({ agentId }: { agentId: string }) {
  const graph = useKnowledgeGraph(agentId);
  return (
    <Panel title="Knowledge map" note="indexed depth per domain">
      <p className="agents-note">
        Each bar is the agent’s <em>real depth</em> in that domain — notes under <code>knowledge/&lt;domain&gt;</code>. Real topics, not folder plumbing; no
        fabricated score — it grows as the agent works.
      </p>
      <QueryView query={graph} loading="Reading knowledge…" className="agents-muted">
        {(data) => <DomainMap agentId={agentId} graph={data} />}
      </QueryView>
    </Panel>
  );
}
