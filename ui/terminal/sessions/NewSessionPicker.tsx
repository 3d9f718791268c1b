// The "New session" picker under the "+" button: resume a session, or choose a project, an epic
// (creating one on the way) and a feature name, then start a session on a new worktree.
import { failureText } from "../../core/failureText";
import "./sessions.css";
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import type { Epic, ProjectSummary } from "../../org/projects/records";
import { useDismiss } from "../../core/useDismiss";
import {
  canStart,
  enterOnEpicStep,
  epicRows,
  featureName,
  footerText,
  PLACEHOLDERS,
  pickerPlace,
  projectLine,
  projectRows,
  resumeRows,
  type PickerSession,
  type PickerStep,
} from "./pickerRules";
import { FEATURE_RULE, isFeatureName, slugify } from "./slug";

export interface ProjectsState {
  projects: readonly ProjectSummary[];
  loading: boolean;
  error: string | null;
}

interface Props {
  anchor: RefObject<HTMLElement | null>;
  /** Right edge of an open workspace drawer: the picker stays right of it. */
  drawerRight?: number;
  sessions: readonly PickerSession[];
  openSlugs: ReadonlySet<string>;
  projects: ProjectsState;
  /** Reopens a dormant session first, then opens its tab; rejects with the failure. */
  onResume: (session: PickerSession) => Promise<void>;
  onDiscard: (slug: string) => void;
  /** Creates the epic and answers its id. */
  onCreateEpic: (project: ProjectSummary, title: string, slug: string) => Promise<string>;
  onCreateSession: (request: { slug: string; project: string; epic: string }) => Promise<void>;
  onClose: () => void;
}

const PROVISIONING = "provisioning — cloning the primary repo; warm repos hydrate in the background…";

export function NewSessionPicker({ anchor, drawerRight = 0, sessions, openSlugs, projects, onResume, onDiscard, onCreateEpic, onCreateSession, onClose }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const [step, setStep] = useState<PickerStep>(1);
  const [project, setProject] = useState<ProjectSummary | null>(null);
  const [epic, setEpic] = useState<string | null>(null);
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [provisioningSince, setProvisioningSince] = useState<number | null>(null);
  const [seconds, setSeconds] = useState(0);

  // Placed before it is painted, from where the "+" button is.
  useLayoutEffect(() => {
    const button = anchor.current;
    const box = ref.current;
    if (!button || !box) return;
    const r = button.getBoundingClientRect();
    const place = pickerPlace({ left: r.left, bottom: r.bottom }, { width: window.innerWidth, height: window.innerHeight }, drawerRight);
    box.style.left = `${place.left}px`;
    box.style.top = `${place.top}px`;
    box.style.width = `${place.width}px`;
    box.style.maxHeight = `${place.maxHeight}px`;
  }, [anchor, drawerRight]);

  // Escape or a press outside the picker and its "+" closes it.
  useDismiss(true, onClose, anchor, ref);

  useEffect(() => {
    if (provisioningSince === null) return;
    const timer = setInterval(() => setSeconds(Math.floor((Date.now() - provisioningSince) / 1000)), 1000);
    return () => clearInterval(timer);
  }, [provisioningSince]);

  const goTo = (next: PickerStep, nextText = "") => {
    setStep(next);
    setText(nextText);
    setError(null);
    input.current?.focus();
  };
  const back = (to: PickerStep) => {
    if (to === 1) setProject(null);
    setEpic(null);
    goTo(to);
  };
  const chooseProject = (p: ProjectSummary) => {
    setProject(p);
    setEpic(null);
    goTo(2);
  };
  const chooseEpic = (id: string) => {
    setEpic(id);
    goTo(3, slugify(id));
  };
  const attempt = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(failureText(e, "That did not work — try again."));
    } finally {
      setBusy(false);
    }
  };
  const createEpic = () => {
    if (!project || busy) return;
    const enter = enterOnEpicStep(project, text);
    if (enter.kind === "none") return;
    if (enter.kind === "pick") chooseEpic(enter.epic.id);
    else void attempt(async () => chooseEpic(await onCreateEpic(project, enter.title, enter.slug)));
  };
  const start = () => {
    if (!project || !epic || busy) return;
    const name = featureName(text, epic);
    if (!isFeatureName(name)) {
      setError(FEATURE_RULE);
      return;
    }
    setProvisioningSince(Date.now());
    setSeconds(0);
    void attempt(() => onCreateSession({ slug: name, project: project.key, epic })).finally(() => setProvisioningSince(null));
  };
  const onEnter = (e: React.KeyboardEvent) => {
    if (e.key !== "Enter") return;
    e.preventDefault();
    if (step === 2) createEpic();
    else if (step === 3) start();
  };

  const [footer, hint] = footerText(step);
  const crumbs: Array<[string, PickerStep]> = [
    [project?.name ?? "project", 1],
    [epic ?? "epic", 2],
    ["feature", 3],
  ];
  return (
    <div
      ref={ref}
      className="ws-picker"
      role="dialog"
      aria-label="New session"
    >
      <div className="ws-picker__head">
        <nav className="ws-picker__crumbs" aria-label="Steps">
          {crumbs.map(([label, n], k) => (
            <span key={n}>
              {k > 0 && <span aria-hidden="true"> / </span>}
              {n < step ? (
                <button type="button" className="ws-link" onClick={() => back(n)}>
                  {label}
                </button>
              ) : (
                <span aria-current={n === step ? "step" : undefined}>{label}</span>
              )}
            </span>
          ))}
        </nav>
        <button type="button" className="icon-button" title="close (Esc)" aria-label="close (Esc)" onClick={onClose}>
          ×
        </button>
      </div>
      <input
        ref={input}
        className="ws-picker__search"
        autoFocus
        aria-label={PLACEHOLDERS[step]}
        placeholder={PLACEHOLDERS[step]}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setError(null);
        }}
        onKeyDown={onEnter}
      />
      <div className="ws-picker__list">
        {step === 1 && (
          <StepProjects
            sessions={sessions}
            openSlugs={openSlugs}
            projects={projects}
            text={text}
            busy={busy}
            onResume={(s) => void attempt(() => onResume(s))}
            onDiscard={(slug) => {
              onClose();
              onDiscard(slug);
            }}
            onProject={chooseProject}
          />
        )}
        {step === 2 && project && <StepEpics project={project} text={text} busy={busy} onEpic={(e) => chooseEpic(e.id)} onCreate={createEpic} />}
        {step === 3 && epic && (
          <button type="button" className="ws-picker__row ws-picker__start" disabled={busy || !canStart(text, epic)} onClick={start}>
            <span className="ws-picker__main">{featureName(text, epic) || "name a feature…"}</span>
            <span className="ws-picker__sub">{provisioningSince !== null ? `${PROVISIONING} ${seconds}s` : `new worktree · on ${epic}`}</span>
            <span aria-hidden="true">start ›</span>
          </button>
        )}
      </div>
      {error && (
        <p className="ws-error" role="alert">
          {error}
        </p>
      )}
      <p className="ws-picker__foot">
        <span>{footer}</span>
        <span>{hint}</span>
      </p>
    </div>
  );
}

function StepProjects({
  sessions,
  openSlugs,
  projects,
  text,
  busy,
  onResume,
  onDiscard,
  onProject,
}: {
  sessions: readonly PickerSession[];
  openSlugs: ReadonlySet<string>;
  projects: ProjectsState;
  text: string;
  busy: boolean;
  onResume: (s: PickerSession) => void;
  onDiscard: (slug: string) => void;
  onProject: (p: ProjectSummary) => void;
}) {
  const resume = resumeRows(sessions, text, openSlugs);
  const bySlug = new Map(sessions.map((s) => [s.slug, s]));
  return (
    <>
      {resume.length > 0 && (
        <section aria-label="resume">
          <h4 className="ws-picker__group">resume</h4>
          {resume.map((row) => (
            <div key={row.slug} className="ws-picker__resume">
              <button type="button" className="ws-picker__row" disabled={busy} onClick={() => onResume(bySlug.get(row.slug) ?? { slug: row.slug })}>
                <span className="ws-picker__main">{row.slug}</span>
                <span className="ws-picker__sub">{row.detail}</span>
              </button>
              <button type="button" className="ws-link" title="discard this session — asks first" aria-label={`discard ${row.slug} — asks first`} onClick={() => onDiscard(row.slug)}>
                discard
              </button>
            </div>
          ))}
        </section>
      )}
      <section aria-label="new · project">
        <h4 className="ws-picker__group">new · project</h4>
        {projects.loading ? (
          <p className="ws-picker__empty">loading projects…</p>
        ) : projects.error ? (
          <p className="ws-error">{projects.error}</p>
        ) : (
          projectRows(projects.projects, text).map((p) => (
            <button key={p.key} type="button" className="ws-picker__row" onClick={() => onProject(p)}>
              <span className="ws-picker__main">{p.name}</span>
              <span className="ws-picker__sub">{projectLine(p)}</span>
              <span aria-hidden="true">›</span>
            </button>
          ))
        )}
      </section>
    </>
  );
}

function StepEpics({ project, text, busy, onEpic, onCreate }: { project: ProjectSummary; text: string; busy: boolean; onEpic: (e: Epic) => void; onCreate: () => void }) {
  const rows = epicRows(project, text);
  const title = text.trim();
  return (
    <>
      {rows.map((e) => (
        <button key={e.id} type="button" className="ws-picker__row" onClick={() => onEpic(e)}>
          <span className="ws-picker__main">{e.id}</span>
          <span className="ws-picker__sub">{project.name}</span>
        </button>
      ))}
      {rows.length === 0 && title === "" && (project.epics ?? []).length === 0 && <p className="ws-picker__empty">no epics yet — type a title above</p>}
      <button type="button" className="ws-picker__row" disabled={title === "" || busy} onClick={onCreate}>
        <span className="ws-picker__main">{title === "" ? "New epic" : `New epic “${title}”`}</span>
        <span className="ws-picker__sub">{title === "" ? "type a title in the search box" : "create & bind"}</span>
      </button>
    </>
  );
}
