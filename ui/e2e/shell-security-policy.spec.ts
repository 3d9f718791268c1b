import { expect, test } from "./support/test";

// The interface is served under its content-security policy, which the browser enforces: the
// rest of the suite runs under it and fails on any violation; this test provokes one.
test.use({ expectCspViolations: true });

test("every interface answer carries the policy, and inline script is refused and reported", async ({ page, request, cspViolations }) => {
  const entry = await request.get("/welcome");
  const policy = entry.headers()["content-security-policy"] ?? "";
  for (const directive of ["script-src 'self';", "object-src 'none'", "base-uri 'none'", "frame-ancestors 'none'", "worker-src 'self'"]) {
    expect(policy, directive).toContain(directive);
  }
  expect(policy).not.toContain("unsafe-eval");
  const script = /src="(\/assets\/[^"]+\.js)"/.exec(await entry.text())?.[1];
  expect(script, "the entry page's main script").toBeTruthy();
  for (const path of ["/", "/projects/42", script!]) {
    expect((await request.get(path)).headers()["content-security-policy"], path).toBe(policy);
  }

  await page.goto("/welcome");
  await expect(page.getByRole("heading", { name: "Welcome to Halcyr" })).toBeVisible();
  expect(cspViolations).toEqual([]);
  const ran = await page.evaluate(async () => {
    const inline = document.createElement("script");
    inline.textContent = "window.__inline = true";
    document.body.append(inline);
    const handler = document.createElement("img");
    handler.setAttribute("onerror", "window.__handler = true");
    handler.src = "data:,";
    document.body.append(handler);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const w = window as unknown as { __inline?: boolean; __handler?: boolean };
    return [w.__inline === true, w.__handler === true];
  });
  expect(ran).toEqual([false, false]);
  await expect.poll(() => cspViolations.filter((v) => v.startsWith("script-src")).length).toBeGreaterThanOrEqual(2);
});
