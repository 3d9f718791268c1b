// The products section of the project pane: product ▸ capability ▸ epic, each product with its
// menu and its capabilities, each capability with its epics and "New epic".
import { useCallback, useRef, useState, type ReactNode } from "react";
import { NamedSlugDialog, CreateEpicDialog, type NewEpic } from "./CreateDialogs";
import { ActionMenu, ConfirmDialog, TextDialog } from "./Dialog";
import type { EpicDragProps } from "./EpicBlock";
import { createCapability, createEpic, createProduct, deleteProduct, fileEpic, updateProduct } from "./api";
import { LIFECYCLE, type Capability, type Epic, type Product, type ProjectSummary } from "./records";
import { barPct, capabilitiesOf, epicsUnder, flowSum, meanCompletion, plural, productEpics, productState, productsOf, sortEpics } from "./rules";
import { useEpicDrag, type EpicDragState } from "./useEpicDrag";
import { quietly, useProjectChange } from "./useProjectChange";

export type EpicRenderer = (epic: Epic, withPicker: boolean, drag?: EpicDragProps) => ReactNode;

/** What the capability blocks need to offer dragging their epics. */
interface DragContext {
  state: EpicDragState | null;
  props: (epic: Epic) => EpicDragProps;
}

/** Creates an epic and, when asked, files it under a capability. */
export function useCreateEpic(project: ProjectSummary) {
  const change = useProjectChange();
  return (e: NewEpic, capabilityId?: string) =>
    change(
      async () => {
        const made = await createEpic(project.key, e);
        const id = made?.id ?? e.slug;
        if (capabilityId) await fileEpic(project.key, id, capabilityId);
        return id;
      },
      (id) => `Created ${id}`,
      "Could not create epic",
    ).then(() => undefined);
}

function CapabilityBlock({
  project,
  capability,
  renderEpic,
  drag,
}: {
  project: ProjectSummary;
  capability: Capability;
  renderEpic: EpicRenderer;
  drag: DragContext;
}) {
  const [creating, setCreating] = useState(false);
  const create = useCreateEpic(project);
  const epics = sortEpics(epicsUnder(project, capability.capability_id));
  const target = drag.state?.target?.capabilityId === capability.capability_id ? drag.state.target : null;
  const shown = epics.filter((e) => e.id !== drag.state?.epicId);
  const gap = <div key="(gap)" className="pj-drop-gap" aria-hidden="true" />;
  return (
    <section
      className={target ? "pj-capability pj-capability--target" : "pj-capability"}
      data-capability={capability.capability_id}
      aria-label={`${capability.name} capability`}
    >
      <header className="pj-capability__head">
        <strong>{capability.name}</strong>
        <span className="pj-tag">capability</span>
        <span className="pj-muted">
          {capability.maturity || "proposed"} · {plural(epics.length, "epic")}
        </span>
      </header>
      <div className="pj-capability__epics">
        {epics.map((e) => [target && shown.indexOf(e) === target.gapIndex ? gap : null, renderEpic(e, false, drag.props(e))])}
        {target && target.gapIndex >= shown.length && gap}
      </div>
      <button type="button" className="btn btn--small" onClick={() => setCreating(true)}>
        New epic
      </button>
      {creating && (
        <CreateEpicDialog projectKey={project.key} onCreate={(e) => create(e, capability.capability_id)} onClose={() => setCreating(false)} />
      )}
    </section>
  );
}

function ProductBlock({ project, product, renderEpic, drag }: { project: ProjectSummary; product: Product; renderEpic: EpicRenderer; drag: DragContext }) {
  const [open, setOpen] = useState(true);
  const [dialog, setDialog] = useState<"rename" | "delete" | "capability" | null>(null);
  const change = useProjectChange();
  const state = productState(product);
  const epics = productEpics(project, product);
  const flows = flowSum(epics) ?? 0;
  const pct = Math.round(meanCompletion(epics));
  const capabilities = capabilitiesOf(product);
  return (
    <section className="pj-product" aria-label={`${product.name} product`}>
      <div className="pj-product__head">
        <button type="button" className="pj-product__toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          <span className={`pj-status pj-status--${state}`}>{state}</span>
          <strong>{product.name}</strong>
          <span className="pj-muted">{product.description || product.sponsor || ""}</span>
          <span className="pj-bar" aria-hidden="true">
            <span style={{ width: `${barPct(pct)}%` }} />
          </span>
          <span className="pj-muted">
            {plural(flows, "flow")} · {pct}%
          </span>
        </button>
        <ActionMenu
          label="Product actions"
          items={[
            { label: "Rename product", onSelect: () => setDialog("rename") },
            { label: "Set state", heading: true },
            ...LIFECYCLE.map((s) => ({
              label: s,
              checked: state === s,
              disabled: state === s,
              onSelect: () =>
                quietly(change(() => updateProduct(project.key, product.product_id, { state: s }), () => `${product.name} → ${s}`, "Could not update state")),
            })),
            { label: "Delete product", onSelect: () => setDialog("delete") },
          ]}
        />
      </div>
      {open && (
        <div className="pj-product__body">
          {capabilities.length === 0 ? (
            <p className="pj-muted">No capabilities yet — a capability groups the epics that deliver it.</p>
          ) : (
            capabilities.map((c) => <CapabilityBlock key={c.capability_id} project={project} capability={c} renderEpic={renderEpic} drag={drag} />)
          )}
          <button type="button" className="btn btn--small" onClick={() => setDialog("capability")}>
            New capability
          </button>
        </div>
      )}
      {dialog === "rename" && (
        <TextDialog
          title="Rename product"
          label="Product name"
          initial={product.name}
          action="Save"
          changedOnly
          onSave={(name) =>
            change(() => updateProduct(project.key, product.product_id, { name }), () => `Renamed to ${name}`, "Could not rename product").then(() => undefined)
          }
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "delete" && (
        <ConfirmDialog
          title="Delete product"
          message={`Permanently delete "${product.name}" and every capability and epic under it. This cannot be undone.`}
          action="Delete product"
          onConfirm={() =>
            change(() => deleteProduct(project.key, product.product_id), () => `Deleted ${product.name}`, "Could not delete product").then(() => undefined)
          }
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "capability" && (
        <NamedSlugDialog
          title="New capability"
          under={product.name}
          nameLabel="Capability name"
          action="Add capability"
          withMaturity
          fallback="Could not create capability"
          onCreate={(slug, name, maturity) =>
            change(() => createCapability(project.key, product.product_id, slug, name, maturity), () => `Created ${name}`, "Could not create capability").then(
              () => undefined,
            )
          }
         
          onClose={() => setDialog(null)}
        />
      )}
    </section>
  );
}

export function ProductsSection({ project, renderEpic }: { project: ProjectSummary; renderEpic: EpicRenderer }) {
  const [creating, setCreating] = useState(false);
  const change = useProjectChange();
  const products = productsOf(project);
  const listRef = useRef<HTMLDivElement>(null);
  const onFile = useCallback(
    (epicId: string, capabilityId: string) =>
      quietly(change(() => fileEpic(project.key, epicId, capabilityId), () => null, "Could not move epic")),
    [change, project.key],
  );
  const { drag, start, justDragged } = useEpicDrag(listRef, onFile);
  const context: DragContext = {
    state: drag,
    props: (epic) => ({
      onPointerDown: (e) => start(e, epic.id, epic.capability_id),
      offset: drag?.epicId === epic.id ? drag.offset : null,
      justDragged,
    }),
  };
  return (
    <section className="pj-section" aria-labelledby="pj-products-title">
      <header className="pj-section__head">
        <h3 id="pj-products-title">Products · capabilities</h3>
        <span className="pj-muted">product ▸ capability ▸ epic</span>
      </header>
      {products.length === 0 ? (
        <p className="pj-muted">No products yet — a product is a deliverable surface inside this track.</p>
      ) : (
        <div ref={listRef} className="pj-products">
          {products.map((p) => (
            <ProductBlock key={p.product_id} project={project} product={p} renderEpic={renderEpic} drag={context} />
          ))}
        </div>
      )}
      <button type="button" className="btn btn--small" onClick={() => setCreating(true)}>
        New product
      </button>
      {creating && (
        <NamedSlugDialog
          title="New product"
          under={project.name}
          nameLabel="Product name"
          action="Add product"
          fallback="Could not create product"
          onCreate={(slug, name) => change(() => createProduct(project.key, slug, name), () => `Created ${name}`, "Could not create product").then(() => undefined)}
         
          onClose={() => setCreating(false)}
        />
      )}
    </section>
  );
}
