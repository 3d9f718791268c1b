// The three faces of one read: a status line while it loads, the problem with a retry when it
// fails, and the data once it is there.
import type { ReactNode } from "react";
import { ProblemBanner } from "./ProblemBanner";

/** The part of a query result this view reads. */
export interface QueryFaces<T> {
  isPending: boolean;
  isError: boolean;
  data: T | undefined;
  error: unknown;
  refetch: () => unknown;
}

export interface QueryViewProps<T> {
  query: QueryFaces<T>;
  /** The status line while the read is on its way ("Reading vault…"). */
  loading: string;
  /** The class of the loading and failure blocks. */
  className: string;
  children: (data: T) => ReactNode;
}

export function QueryView<T>({ query, loading, className, children }: QueryViewProps<T>) {
  if (query.isPending) {
    return (
      <p className={className} role="status">
        {loading}
      </p>
    );
  }
  if (query.isError || query.data === undefined) {
    return (
      <div className={className}>
        <ProblemBanner error={query.error} onRetry={() => void query.refetch()} />
      </div>
    );
  }
  return <>{children(query.data)}</>;
}
