// The service client core: session, request road, errors, cache and status.
export {
  sessionStore,
  getSession,
  setAccessToken,
  setActiveWorkspace,
  clearSession,
  subscribeSession,
  authHeaders,
  sessionExpiredNoted,
  dismissSessionExpired,
  type Session,
} from "./session";
export { useSession } from "./useSession";
export { installSessionExpiryWatcher } from "./expiryWatcher";
export { SERVICE_BASE_URL, IDENTITY_PROVIDER_URL, PROVIDER_SIGNIN } from "./config";
export { plainFetch, serviceFetch } from "./fetch";
export { apiClient, unwrapResult, type ClientResult } from "./apiClient";
export {
  ProblemError,
  AuthError,
  isProblemError,
  isRateLimited,
  isProblemDocument,
  messageFromBody,
  type ProblemDocument,
} from "./problem";
export { parseRetryAfter } from "./retryAfter";
export { newIdempotencyKey } from "./idempotency";
export { ProblemBanner } from "./ProblemBanner";
export { createQueryCache, cacheForWorkspace } from "./queryCache";
export { CacheProvider } from "./CacheProvider";
export { useHealth, useBrainStatus } from "./status";
export { summarizeBackground, formatAgo, type BackgroundSummary } from "./background";
export { BackgroundStatus } from "./BackgroundStatus";
export { createStore, useStore, type Store } from "./store";
export { hostBridge, isInsideHost, openExternal } from "./bridge";
