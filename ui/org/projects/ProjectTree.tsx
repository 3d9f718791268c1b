// The tree view of a project: workspace ▸ project ▸ products ▸ capabilities, edges routed like
// the flow editor's.
import { connectionPath } from "../../flows/graph/flowEdges";
import type { ProjectSummary } from "./records";
import { treeLayout } from "./treeLayout";

export function ProjectTree({ project, workspaceName }: { project: ProjectSummary; workspaceName: string }) {
  const layout = treeLayout(project, workspaceName);
  const byId = new Map(layout.nodes.map((n) => [n.id, n]));
  return (
    <div className="pj-tree">
      <div className="pj-tree__columns" aria-hidden="true">
        {["workspace", "project", "product", "capability"].map((c) => (
          <span key={c}>{c}</span>
        ))}
      </div>
      <svg width={layout.width} height={layout.height} role="img" aria-label={`Tree of ${project.name}`}>
        {layout.edges.map(([a, b]) => {
          const from = byId.get(a);
          const to = byId.get(b);
          if (!from || !to) return null;
          return <path key={`${a}>${b}`} className="pj-tree__edge" d={connectionPath(from, to, "curve").d} />;
        })}
        {layout.nodes.map((n) => (
          <g key={n.id} className={`pj-tree__node pj-tree__node--${n.column}`}>
            <rect x={n.x} y={n.y} width={n.w} height={n.h} rx={8} />
            <text x={n.x + 10} y={n.y + 14}>
              {n.title}
            </text>
            <text x={n.x + 10} y={n.y + 27} className="pj-tree__sub">
              {n.subtitle}
            </text>
          </g>
        ))}
      </svg>
    </div>
  );
}
