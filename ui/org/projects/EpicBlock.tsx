// One epic: a header that toggles its body (status chip, title, worktree chip, flow count and the
// "⋯" menu), and a body with the capability picker (unassigned epics only) and the epic's tasks.
import { useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { ActionMenu, ConfirmDialog, TextDialog } from "./Dialog";
import { deleteEpic, fileEpic, updateEpic } from "./api";
import { LIFECYCLE, type Epic, type ProjectSummary } from "./records";
import { capabilitiesOf, chipStatus, plural, productsOf, worktreeLabel } from "./rules";
import { quietly, useProjectChange } from "./useProjectChange";

export function StatusChip({ status }: { status: string | null | undefined }) {
  const s = chipStatus(status);
  return <span className={`pj-status pj-status--${s}`}>{s}</span>;
}

function CapabilityPicker({ project, epic }: { project: ProjectSummary; epic: Epic }) {
  const change = useProjectChange();
  const [error, setError] = useState<string | null>(null);
  const options = productsOf(project).flatMap((p) => capabilitiesOf(p).map((c) => ({ id: c.capability_id, name: c.name, product: p.name })));
  const current = options.some((o) => o.id === epic.capability_id) ? (epic.capability_id as string) : "";
  return (
    <label className="pj-field pj-field--inline">
      <span>capability</span>
      <select
        value={current}
        onChange={(e) => {
          setError(null);
          const id = e.target.value;
          change(() => fileEpic(project.key, epic.id, id), () => null, "Could not assign capability").catch(() => setError("Could not assign capability"));
        }}
      >
        <option value="">— unassigned —</option>
        {options.map((o) => (
          <option key={o.id} value={o.id}>
            {o.name} · {o.product}
          </option>
        ))}
      </select>
      {error && (
        <span className="pj-error" role="alert">
          {error}
        </span>
      )}
    </label>
  );
}

/** Where dragging is offered: the header's press starts it, the epic follows the pointer. */
export interface EpicDragProps {
  onPointerDown: (e: ReactPointerEvent<HTMLElement>) => void;
  /** Vertical offset while lifted, else null. */
  offset: number | null;
  justDragged: () => boolean;
}

export function EpicBlock({
  project,
  epic,
  withPicker,
  drag,
  tasks,
}: {
  project: ProjectSummary;
  epic: Epic;
  withPicker: boolean;
  drag?: EpicDragProps;
  tasks?: ReactNode;
}) {
  const [open, setOpen] = useState(true);
  const [dialog, setDialog] = useState<"rename" | "delete" | null>(null);
  const change = useProjectChange();
  const worktree = worktreeLabel(epic);
  const title = epic.title || epic.id;
  const toggle = () => setOpen((o) => !o);
  const lifted = drag?.offset !== null && drag?.offset !== undefined;
  return (
    <div
      className={lifted ? "pj-epic pj-epic--lifted" : "pj-epic"}
      data-epic={epic.id}
      style={lifted ? { transform: `translateY(${drag.offset}px)` } : undefined}
    >
      <div className="pj-epic__head" onPointerDown={drag?.onPointerDown}>
        {drag && (
          <span className="pj-grip" title="drag to reorder" aria-hidden="true">
            ⠿
          </span>
        )}
        <button
          type="button"
          className="pj-epic__toggle"
          aria-expanded={open}
          onClick={() => {
            if (!drag?.justDragged()) toggle();
          }}
        >
          <StatusChip status={epic.status} />
          <span className="pj-epic__title">{title}</span>
          {worktree ? (
            <span className="pj-worktree" title={epic.worktree?.path ?? undefined}>
              {worktree}
            </span>
          ) : (
            <span className="pj-muted">no worktree</span>
          )}
          {typeof epic.flow_count === "number" && <span className="pj-muted">{plural(epic.flow_count, "flow")}</span>}
        </button>
        <ActionMenu
          label="Epic actions"
          items={[
            { label: "Rename epic", onSelect: () => setDialog("rename") },
            { label: "Set status", heading: true },
            ...LIFECYCLE.map((s) => ({
              label: s,
              checked: epic.status === s,
              disabled: epic.status === s,
              onSelect: () => quietly(change(() => updateEpic(project.key, epic.id, { status: s }), () => `${epic.id} → ${s}`, "Could not update status")),
            })),
            { label: "Delete epic", onSelect: () => setDialog("delete") },
          ]}
        />
      </div>
      {open && (
        <div className="pj-epic__body">
          {withPicker && <CapabilityPicker project={project} epic={epic} />}
          {tasks}
        </div>
      )}
      {dialog === "rename" && (
        <TextDialog
          title="Rename epic"
          label="Epic title"
          initial={title}
          action="Save"
          changedOnly
          onSave={(t) => change(() => updateEpic(project.key, epic.id, { title: t }), () => `Renamed ${epic.id}`, "Could not rename epic").then(() => undefined)}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "delete" && (
        <ConfirmDialog
          title="Delete epic"
          message={`Permanently delete epic "${epic.id}". This cannot be undone.`}
          action="Delete epic"
          onConfirm={() => change(() => deleteEpic(project.key, epic.id), () => `Deleted ${epic.id}`, "Could not delete epic").then(() => undefined)}
          onClose={() => setDialog(null)}
        />
      )}
    </div>
  );
}
