import { describe, expect, it } from "vitest";
import { imageName, isExternal, isInApp, keepAddress, mayLoadImage } from "./addresses";

describe("keepAddress", () => {
  it.each([
    ["/runs/123", "/runs/123"],
    ["#section", "#section"],
    ["https://example.com/a", "https://example.com/a"],
    ["HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"],
    ["mailto:ops@example.com", "mailto:ops@example.com"],
    ["mailto:a b@example.com", ""],
    ["mailto:a@b@example.com", ""],
    ["mailto:nobody", ""],
    ["javascript:alert(1)", ""],
    ["JaVaScRiPt:alert(1)", ""],
    ["data:text/html,<script>", ""],
    ["vbscript:x", ""],
    ["ftp://example.com", ""],
    ["relative/path", ""],
    // another origin in disguise
    ["//evil.example/x", ""],
    ["/\\evil.example/x", ""],
    ["/\t/evil.example", ""],
    ["java\nscript:alert(1)", ""],
    ["https:evil", ""],
    ["", ""],
  ])("%j → %j", (address, kept) => {
    expect(keepAddress(address)).toBe(kept);
  });

  it("keeps nothing for a missing address", () => {
    expect(keepAddress(undefined)).toBe("");
    expect(keepAddress(null)).toBe("");
  });
});

describe("isInApp and isExternal", () => {
  it.each([
    ["/runs/1", true, false],
    ["//cdn.example/x", false, false],
    ["/\\cdn.example", false, false],
    ["https://cdn.example/x", false, true],
    ["#top", false, false],
  ])("%j", (address, inApp, external) => {
    expect(isInApp(address)).toBe(inApp);
    expect(isExternal(address)).toBe(external);
  });
});

describe("imageName", () => {
  it.each([
    ["https://example.com/img/chart.png?size=2#x", "alt", "chart.png"],
    ["/files/a%20b.jpg", "", "a b.jpg"],
    ["https://example.com/", "the logo", "the logo"],
    ["https://example.com", "", "image"],
    ["", "diagram", "diagram"],
    ["", "  ", "image"],
  ])("%j, %j → %j", (address, alt, name) => {
    expect(imageName(address, alt)).toBe(name);
  });
});

describe("mayLoadImage", () => {
  it.each([
    ["/files/a.png", true],
    ["https://example.com/a.png", false],
    ["//example.com/a.png", false],
    ["", false],
  ])("%j → %s", (address, may) => {
    expect(mayLoadImage(address)).toBe(may);
  });
});
