import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiClient, unwrapResult } from "./apiClient";
import { ProblemError, isRateLimited } from "./problem";
import { clearSession } from "./session";

let lastRequest: Request | null;
let answer: () => Response;

beforeEach(() => {
  clearSession();
  lastRequest = null;
  answer = () => new Response('{"status":"ok","service":"halcyr"}', { headers: { "Content-Type": "application/json" } });
  vi.stubGlobal("fetch", vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    lastRequest = new Request(input, init);
    return answer();
  }));
});
afterEach(() => vi.unstubAllGlobals());

// The client is typed against the contract; these calls reach paths through a loosened view.
const loose = apiClient as unknown as {
  GET: (path: string, init?: object) => Promise<{ data?: unknown; error?: unknown; response: Response }>;
  POST: (path: string, init?: object) => Promise<{ data?: unknown; error?: unknown; response: Response }>;
};

describe("building requests", () => {
  it("encodes path values and builds the query in key order", async () => {
    await loose.GET("/v1/things/{id}/{missing}", {
      params: {
        path: { id: "a/b c" },
        query: { ids: ["1", "2", "3"], none: [], skip: null, gone: undefined, filter: { kind: "x y" }, q: "a&b" },
      },
    });
    expect(lastRequest!.url).toBe(
      "http://127.0.0.1:8443/v1/things/a%2Fb%20c/%7Bmissing%7D?ids=1&ids=2&ids=3&filter[kind]=x%20y&q=a%26b",
    );
  });

  it("sends a JSON body with its content type and merges headers, a null removing one", async () => {
    await loose.POST("/v1/things", {
      body: { a: 1 },
      headers: { "X-One": "1", "X-Two": "2" },
      params: { header: { "X-Two": null, "X-Many": ["a", "b"] } },
    });
    expect(lastRequest!.headers.get("Content-Type")).toBe("application/json");
    expect(lastRequest!.headers.get("X-One")).toBe("1");
    expect(lastRequest!.headers.get("X-Two")).toBeNull();
    expect(lastRequest!.headers.get("X-Many")).toBe("a, b");
    expect(await lastRequest!.text()).toBe('{"a":1}');
  });
});

describe("unwrapResult", () => {
  async function failure(status: number, body: BodyInit | null, headers: Record<string, string> = {}, statusText = "") {
    answer = () => new Response(body, { status, statusText, headers });
    try {
      unwrapResult(await loose.GET("/v1/health"));
    } catch (error) {
      return error;
    }
    throw new Error("expected a failure");
  }

  it("returns the data of a success", async () => {
    expect(unwrapResult(await apiClient.GET("/v1/health"))).toEqual({ status: "ok", service: "halcyr" });
  });

  it.each([
    [
      "a problem document is kept as sent",
      503,
      JSON.stringify({ type: "t", title: "Down", status: 599, detail: "later" }),
      {},
      "Service Unavailable",
      { title: "Down", status: 599, detail: "later" },
      "Down",
    ],
    [
      "a JSON object that is not a problem",
      404,
      JSON.stringify({ detail: "nope" }),
      {},
      "Not Found",
      { type: "about:blank", title: "Not Found", status: 404, detail: "The server returned an error without a problem+json body." },
      "Not Found",
    ],
    ["a JSON list", 400, "[1]", {}, "", { title: "Request failed", detail: "The server returned an error without a problem+json body." }, "Request failed"],
    ["plain text", 500, "boom", {}, "Internal Server Error", { title: "Internal Server Error", detail: "boom" }, "Internal Server Error"],
    ["an empty body without length", 502, "", {}, "", { title: "Request failed", detail: "" }, "Request failed"],
    ["a zero length", 503, null, { "Content-Length": "0" }, "x", { title: "Empty response", detail: "The server returned no body where one was expected." }, "Empty response"],
    ["a problem with an empty title", 409, JSON.stringify({ type: "t", title: "", status: 409 }), {}, "", { title: "" }, "Request failed (409)"],
  ])("%s", async (_n, status, body, headers, statusText, problem, message) => {
    const error = (await failure(status, body, headers, statusText)) as ProblemError;
    expect(error).toBeInstanceOf(ProblemError);
    expect(error.name).toBe("ProblemError");
    expect(error.httpStatus).toBe(status);
    expect(error.problem).toMatchObject(problem);
    expect(error.message).toBe(message);
  });

  it("reads Retry-After on a 429, but never for an empty response", async () => {
    const limited = (await failure(429, JSON.stringify({ type: "t", title: "Slow", status: 429 }), { "Retry-After": "7" })) as ProblemError;
    expect(limited.retryAfterSeconds).toBe(7);
    expect(isRateLimited(limited)).toBe(true);
    const empty = (await failure(429, null, { "Content-Length": "0", "Retry-After": "7" })) as ProblemError;
    expect(empty.problem.title).toBe("Empty response");
    expect(empty.retryAfterSeconds).toBeNull();
    expect(isRateLimited(empty)).toBe(true);
  });

  it.each<[string, number, Record<string, string>]>([
    ["204 No Content", 204, {}],
    ["a 200 with Content-Length: 0", 200, { "Content-Length": "0", "Content-Type": "application/json" }],
  ])("treats %s from the client as an empty response", async (_n, status, headers) => {
    answer = () => new Response(null, { status, headers });
    const result = await apiClient.GET("/v1/health");
    expect(result.data).toBeUndefined();
    expect(result.response.status).toBe(status);
    let thrown: unknown;
    try {
      unwrapResult(result);
    } catch (error) {
      thrown = error;
    }
    expect(thrown).toBeInstanceOf(ProblemError);
    expect(thrown).toMatchObject({
      message: "Empty response",
      httpStatus: status,
      retryAfterSeconds: null,
      problem: { title: "Empty response", status, detail: "The server returned no body where one was expected." },
    });
  });

  it("lets a success whose body is not JSON fail with the decoder's error", async () => {
    answer = () => new Response("<html>", { headers: { "Content-Length": "6" } });
    await expect(apiClient.GET("/v1/health")).rejects.toBeInstanceOf(SyntaxError);
  });
});
