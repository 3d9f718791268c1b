import { useSession } from "../core/useSession";
import { useWorkspaces } from "../org/workspaces";
import { useRunList } from "./queries";
import { RunCard } from "./RunCard";
import { runningSentence } from "./runCardRules";
import "./runs.css";

/** The live runs of the workspace: running ones first, then the recent ones. */
export default function LiveRunsScreen() {
  const list = useRunList({});
  const { activeWorkspaceId } = useSession();
  const workspaces = useWorkspaces();
  const wsName = workspaces.data?.find((w) => w.workspace_id === activeWorkspaceId)?.name;
  const running = list.runs.filter((r) => r.status === "running");
  const others = list.runs.filter((r) => r.status !== "running");

  return (
    <section className="live-runs" aria-labelledby="live-runs-eyebrow">
      <div className="live-runs__eyebrow" id="live-runs-eyebrow">
        Flow · live runs{wsName ? ` · ${wsName}` : ""}
      </div>
      {list.isPending ? (
        <p className="live-runs__note" role="status">
          Loading runs…
        </p>
      ) : list.isError ? (
        <p className="live-runs__note" role="alert">
          Couldn’t load — check the connection.{" "}
          <button type="button" onClick={() => void list.refetch()}>
            Retry
          </button>
        </p>
      ) : list.runs.length === 0 ? (
        <p className="live-runs__note">No runs yet — ask H.A.L.C.Y.R. on the Home tab to start one.</p>
      ) : (
        <>
          <p className="live-runs__sentence">{runningSentence(running.length)}</p>
          <div className="live-runs__list">
            {running.map((r) => (
              <RunCard key={r.id} run={r} />
            ))}
          </div>
          {others.length > 0 && (
            <>
              <h2 className="live-runs__heading">Recent</h2>
              <div className="live-runs__list">
                {others.map((r) => (
                  <RunCard key={r.id} run={r} />
                ))}
              </div>
            </>
          )}
          {list.hasNextPage && (
            <button type="button" className="live-runs__more" disabled={list.isFetchingNextPage} onClick={() => void list.fetchNextPage()}>
              {list.isFetchingNextPage ? "loading…" : "more"}
            </button>
          )}
        </>
      )}
    </section>
  );
}
