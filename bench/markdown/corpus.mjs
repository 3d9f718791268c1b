// A deterministic model-style answer of a given size: prose with inline code, links and
// emoji, lists, numeric tables, TeX inline and in blocks, and fenced code with and without
// a language.

const words = "route step model agent flow token cache latency worker queue retry plan result shard index".split(" ");

function* rng(seed) {
  let x = seed >>> 0;
  for (;;) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    yield (x >>> 0) / 4294967296;
  }
}

const code = {
  go: 'func handle(w http.ResponseWriter, r *http.Request) {\n\tid := r.URL.Query().Get("id")\n\tif id == "" {\n\t\thttp.Error(w, "missing id", 400)\n\t\treturn\n\t}\n\tfmt.Fprintf(w, "ok %s", id)\n}',
  python: 'def fold(events):\n    total = 0\n    for e in events:\n        if e["kind"] == "tick":\n            total += e["n"]\n    return {"total": total}\n',
  typescript: 'export function score(rows: Row[]): number {\n  return rows.reduce((n, r) => n + (r.ok ? 1 : 0), 0) / Math.max(1, rows.length);\n}',
  sql: "SELECT route, count(*) AS runs, avg(latency_ms) AS p50\nFROM run_steps\nWHERE created_at > now() - interval '1 day'\nGROUP BY route ORDER BY runs DESC;",
};
const unnamed = 'package main\n\nimport "fmt"\n\nfunc main() {\n\tfor i := 0; i < 3; i++ {\n\t\tfmt.Println("step", i)\n\t}\n}';

export function answer(size, seed = 7) {
  const r = rng(seed);
  const pick = (list) => list[Math.floor(r.next().value * list.length)];
  const sentence = () => {
    const n = 8 + Math.floor(r.next().value * 10);
    const ws = Array.from({ length: n }, () => pick(words));
    ws[0] = ws[0][0].toUpperCase() + ws[0].slice(1);
    return ws.join(" ") + ".";
  };
  const parts = [];
  let length = 0;
  let i = 0;
  while (length < size) {
    let block;
    switch (i % 9) {
      case 0:
        block = `## Section ${i / 9 + 1}`;
        break;
      case 1:
        block = `${sentence()} Use \`${pick(words)}_${i}\` with **${pick(words)}** and see [the run](/runs/${i}) or [docs](https://example.com/${pick(words)}). ✅ ${sentence()}`;
        break;
      case 2:
        block = Array.from({ length: 4 }, () => `- ${sentence()}`).join("\n");
        break;
      case 3:
        block = `| route | runs | p50 |\n|---|---:|---:|\n` + Array.from({ length: 6 }, (_, k) => `| ${pick(words)} | ${100 + k * 37} | ${(12 + k * 3.5).toFixed(1)} ms |`).join("\n");
        break;
      case 4: {
        const lang = pick(Object.keys(code));
        const note = (lang === "python" ? "# " : lang === "sql" ? "-- " : "// ") + sentence();
        block = "```" + lang + "\n" + note + "\n" + code[lang] + "\n```";
        break;
      }
      case 5:
        block = `The cost grows as $x^2$ when \\(n = ${i}\\) and stays near $E$; prices like $5 and $10 stay text. ${sentence()}`;
        break;
      case 6:
        block = `$$\n\\sum_{k=1}^{${i}} \\frac{${Math.floor(r.next().value * 1000)}}{k^2} \\le \\frac{\\pi^2}{6}\n$$`;
        break;
      case 7:
        block = i % 4 === 3 ? "```\n// " + sentence() + "\n" + unnamed + "\n```" : `> ${sentence()} ⚠️ ${sentence()}`;
        break;
      default:
        block = `1. ${sentence()}\n2. ${sentence()}\n3. ${sentence()} 🚀`;
    }
    parts.push(block);
    length += block.length + 2;
    i++;
  }
  return parts.join("\n\n").slice(0, size);
}
