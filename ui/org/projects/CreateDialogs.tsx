// The create dialogs: project, epic, product and capability. In each the slug follows the name
// while the name is typed, until the user edits the slug field.
import { useState } from "react";
import { normaliseChannel } from "../workspaces/rules";
import { Dialog, DialogForm } from "./Dialog";
import { LIFECYCLE, MATURITIES } from "./records";
import { canCreate, slugify } from "./rules";
import { failureText } from "../../core/failureText";

function useNameAndSlug() {
  const [name, setName] = useState("");
  const [slug, setSlug] = useState("");
  const [edited, setEdited] = useState(false);
  return {
    name,
    slug,
    setName: (v: string) => {
      setName(v);
      if (!edited) setSlug(slugify(v));
    },
    setSlug: (v: string) => {
      setEdited(true);
      setSlug(v);
    },
  };
}

/**
 * Runs a create call and closes the dialog after it; on failure keeps the inputs and shows the
 * error inline (the call toasts it).
 */
function useSubmit(fallback: string) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (work: () => Promise<void>, done: () => void) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      done();
    } catch (e) {
      const text = failureText(e, fallback);
      setError(text);
      setBusy(false);
    }
  };
  return { busy, error, run };
}

function NameSlugFields({
  nameLabel,
  namePlaceholder,
  slugPlaceholder,
  state,
}: {
  nameLabel: string;
  namePlaceholder?: string;
  slugPlaceholder?: string;
  state: ReturnType<typeof useNameAndSlug>;
}) {
  return (
    <>
      <label className="pj-field">
        <span>{nameLabel}</span>
        <input autoFocus value={state.name} placeholder={namePlaceholder} maxLength={120} onChange={(e) => state.setName(e.target.value)} />
      </label>
      <label className="pj-field">
        <span>Slug</span>
        <input value={state.slug} placeholder={slugPlaceholder} maxLength={64} onChange={(e) => state.setSlug(e.target.value)} />
      </label>
    </>
  );
}

export function CreateProjectDialog({
  channels,
  initialChannel,
  onCreate,
  onClose,
}: {
  channels: string[];
  initialChannel?: string;
  onCreate: (slug: string, name: string, channel: string) => Promise<void>;
  onClose: () => void;
}) {
  const names = useNameAndSlug();
  const [channel, setChannel] = useState(initialChannel ?? "");
  const submit = useSubmit("Could not create project");
  const normalised = normaliseChannel(channel);
  const ready = canCreate(names.name, names.slug) && normalised !== "";
  return (
    <Dialog title="Create project" subtitle="add a durable project context" onClose={onClose}>
      <DialogForm
        error={submit.error}
        onCancel={onClose}
        onSubmit={() => void submit.run(() => onCreate(names.slug, names.name.trim(), normalised), onClose)}
        ready={ready}
        busy={submit.busy}
        action="Create project"
        busyAction="Creating…"
      >
        <NameSlugFields nameLabel="Name" namePlaceholder="Customer Portal" slugPlaceholder="customer-portal" state={names} />
        <fieldset className="pj-field pj-channel">
          <legend>
            Channel <span className="pj-required">required</span>
          </legend>
          {channels.length > 0 && (
            <div className="pj-chips">
              {channels.map((c) => (
                <button
                  key={c}
                  type="button"
                  className="pj-chip"
                  aria-pressed={normalised === c}
                  onClick={() => setChannel(normalised === c ? "" : c)}
                >
                  #{c}
                </button>
              ))}
            </div>
          )}
          <input
            aria-label="Channel"
            value={channel}
            maxLength={40}
            placeholder={channels.length ? "pick above or type a new channel" : "e.g. trading"}
            onChange={(e) => setChannel(e.target.value)}
          />
        </fieldset>
      </DialogForm>
    </Dialog>
  );
}

export interface NewEpic {
  slug: string;
  title: string;
  subArea: string | null;
  lifecycle: string;
}

export function CreateEpicDialog({
  projectKey,
  onCreate,
  onClose,
}: {
  projectKey: string;
  onCreate: (epic: NewEpic) => Promise<void>;
  onClose: () => void;
}) {
  const names = useNameAndSlug();
  const [subArea, setSubArea] = useState("");
  const [lifecycle, setLifecycle] = useState<string>("proposed");
  const submit = useSubmit("Could not create epic");
  return (
    <Dialog title="Create epic" subtitle={`scope work under ${projectKey}`} onClose={onClose}>
      <DialogForm
        error={submit.error}
        onCancel={onClose}
        onSubmit={() =>
          void submit.run(() => onCreate({ slug: names.slug, title: names.name.trim(), subArea: subArea.trim() || null, lifecycle }), onClose)
        }
        ready={canCreate(names.name, names.slug)}
        busy={submit.busy}
        action="Create epic"
        busyAction="Creating…"
      >
        <NameSlugFields nameLabel="Title" namePlaceholder="Checkout hardening" state={names} />
        <label className="pj-field">
          <span>Sub-area</span>
          <input value={subArea} placeholder="payments" maxLength={60} onChange={(e) => setSubArea(e.target.value)} />
        </label>
        <label className="pj-field">
          <span>Lifecycle</span>
          <select value={lifecycle} onChange={(e) => setLifecycle(e.target.value)}>
            {LIFECYCLE.map((l) => (
              <option key={l}>{l}</option>
            ))}
          </select>
        </label>
      </DialogForm>
    </Dialog>
  );
}

/** "New product" and "New capability": a name, a slug and, for capabilities, a maturity. */
export function NamedSlugDialog({
  title,
  under,
  nameLabel,
  action,
  withMaturity = false,
  fallback,
  onCreate,
  onClose,
}: {
  title: string;
  under: string;
  nameLabel: string;
  action: string;
  withMaturity?: boolean;
  fallback: string;
  onCreate: (slug: string, name: string, maturity: string) => Promise<void>;
  onClose: () => void;
}) {
  const names = useNameAndSlug();
  const [maturity, setMaturity] = useState<string>("proposed");
  const submit = useSubmit(fallback);
  return (
    <Dialog title={title} subtitle={`under ${under}`} onClose={onClose}>
      <DialogForm
        error={submit.error}
        onCancel={onClose}
        onSubmit={() => void submit.run(() => onCreate(names.slug, names.name.trim(), maturity), onClose)}
        ready={canCreate(names.name, names.slug)}
        busy={submit.busy}
        action={action}
        busyAction="Creating…"
      >
        <NameSlugFields nameLabel={nameLabel} state={names} />
        {withMaturity && (
          <label className="pj-field">
            <span>Maturity</span>
            <select value={maturity} onChange={(e) => setMaturity(e.target.value)}>
              {MATURITIES.map((m) => (
                <option key={m}>{m}</option>
              ))}
            </select>
          </label>
        )}
      </DialogForm>
    </Dialog>
  );
}
