import createClient from "openapi-fetch";
import type { paths } from "./api-types";
import { SERVICE_BASE_URL } from "./config";
import { serviceFetch } from "./fetch";
import { ProblemError, isProblemDocument, type ProblemDocument } from "./problem";
import { parseRetryAfter } from "./retryAfter";

/** The typed client of the product API; every call goes through `serviceFetch`. */
export const apiClient = createClient<paths>({
  baseUrl: SERVICE_BASE_URL,
  fetch: (request: Request) => serviceFetch(request),
});

export interface ClientResult<T> {
  data?: T;
  error?: unknown;
  response: Response;
}

/** Returns the data of a typed-client result, or throws the failure as `ProblemError`. */
export function unwrapResult<T>(result: ClientResult<T>): T {
  const { response } = result;
  if (result.error !== undefined) {
    const seconds = parseRetryAfter(response.headers.get("Retry-After"));
    if (isProblemDocument(result.error)) throw new ProblemError(result.error, response.status, seconds);
    const made: ProblemDocument = {
      type: "about:blank",
      title: response.statusText || "Request failed",
      status: response.status,
      detail: typeof result.error === "string" ? result.error : "The server returned an error without a problem+json body.",
      instance: response.url,
    };
    throw new ProblemError(made, response.status, seconds);
  }
  if (result.data === undefined) {
    throw new ProblemError(
      {
        type: "about:blank",
        title: "Empty response",
        status: response.status,
        detail: "The server returned no body where one was expected.",
        instance: response.url,
      },
      response.status,
      null,
    );
  }
  return result.data;
}
