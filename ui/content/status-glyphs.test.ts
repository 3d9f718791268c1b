import { describe, expect, it } from "vitest";
import { splitGlyphs } from "./status-glyphs";

const show = (text: string) =>
  splitGlyphs(text).map((p) => (p.kind === "text" ? p.text : p.kind === "glyph" ? `[${p.glyph}:${p.tone}]` : `<${p.text}>`)).join("");

describe("splitGlyphs", () => {
  it.each([
    ["✅ done", "[✓:ok] done"],
    ["✔️ ☑️ ok", "[✓:ok] [✓:ok] ok"],
    ["❌ ❎ ✖️", "[✕:bad] [✕:bad] [✕:bad]"],
    ["⚠️ ❗ ❕", "[!:warn] [!:warn] [!:warn]"],
    ["❓❔", "[?:mut][?:mut]"],
    ["🟢🔴🟡🟠", "[●:ok][●:bad][●:warn][●:warn]"],
    ["🔵⚪⚫🟣🟤", "[●:mut][●:mut][●:mut][●:mut][●:mut]"],
    ["a stray selector ✅\uFE0F goes with it", "a stray selector [✓:ok] goes with it"],
    ["rocket 🚀 launch", "rocket <🚀> launch"],
    ["flag 🇩🇪 here", "flag <🇩🇪> here"],
    ["keycap 1️⃣ and #⃣", "keycap <1️⃣> and <#⃣>"],
    ["family 👩‍👩‍👧 joined", "family <👩‍👩‍👧> joined"],
    ["thumbs 👍🏽 toned", "thumbs <👍🏽> toned"],
    ["heart ❤️ selector", "heart <❤️> selector"],
    ["no emoji, digits 123 # *", "no emoji, digits 123 # *"],
  ])("%s", (text, shown) => {
    expect(show(text)).toBe(shown);
  });
});
