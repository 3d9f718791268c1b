/*
 * Supplies canned Markdown answers, one for each kind of content a client has to render. The short
 * ones are raw string literals fixed at compile time; the long one is assembled in a loop on first
 * use. One function maps the requested kind to its text and returns a view. The views point to
 * storage that lasts for the whole program, so a caller may hold them without copying.
 */
#include "fixtures.h"

#include <string>

namespace halcyr {

namespace {

// Mixes the three column alignments with cells that are hard to classify as numbers: spaced and
// comma thousands, units, a negative percentage and "n/a". The last table has its header,
// separator and three rows on a single line, so a renderer must find the row breaks from the
// column count. Joining or splitting these lines changes what is exercised.
constexpr std::string_view kTable = R"md(## Route latency by model

| Model | Step | p50 | p95 | Success | Cost (USD) | Status |
|:------|:-----|----:|----:|--------:|-----------:|:------:|
| lumen-large | plan | 412 ms | 1 180 ms | 99.2% | 0.42 | ✅ |
| lumen-small | triage | 88 ms | 240 ms | 97.8% | 0.03 | ✅ |
| coder-pro | patch | 2 310 ms | 6 950 ms | 91.4% | 1,250.75 | ⚠️ |
| vector-search | recall | 12 ms | 30 ms | 99.9% | 0.001 | ✅ |
| legacy-router | fallback | n/a | n/a | -3.5% | 0.00 | ❌ |

Rows with a dash or *n/a* keep their column text; numbers align right.

| Region | Requests | Errors | Change |
|---|---:|---:|---:|
| eu-west | 1 204 332 | 1 208 | -12% |
| us-east | 2 880 114 | 4 771 | 8% |
| ap-south | 402 901 | 96 | 0.5% |

And the same kind of table written on one line:

| Tenant | Wave | Ready | |---|---|---| | acme | 1 | 🟢 | | globex | 2 | 🟡 | | initech | 3 | 🔴 |
)md";

// Covers the dollar, parenthesis, bracket and fence notations for formulas. The two prices in the
// first paragraph are the counterexample: a renderer that pairs every two dollar signs would turn
// the words between them into math. The inline code at the end checks that code wins over
// formulas. Raw literals keep the backslashes as written, without escaping.
constexpr std::string_view kMath = R"md(## A little math

Inline: the loss is $L = \frac{1}{n}\sum_{i=1}^{n} (y_i - \hat{y}_i)^2$, a single letter like $E$ or $x^2$ is math, but prices such as $5 and $10 stay text.

The same with parentheses: \( a^2 + b^2 = c^2 \) and \(\sqrt{2} \approx 1.414\).

Display:

$$
\int_0^{\infty} e^{-x^2}\,dx = \frac{\sqrt{\pi}}{2}
$$

With brackets over several lines:

\[
  \mathbf{A} = \begin{pmatrix} 1 & 2 \\ 3 & 4 \end{pmatrix},
  \quad \det \mathbf{A} = -2
\]

A line of formulas becomes one block:

$$a+b$$, $$c+d$$

Aligned steps:

$$
\begin{aligned}
  p(\text{route ok}) &= 1 - \prod_{k=1}^{3} (1 - p_k) \\
                     &= 1 - 0.1 \cdot 0.2 \cdot 0.3 = 0.994
\end{aligned}
$$

```math
e^{i\pi} + 1 = 0
```

Code keeps its dollars: `echo $HOME` and `\(not math\)`.
)md";

// Each fence names its language except one, which leaves the choice to the highlighter, and the
// last named one is a language it should not know, so the plain fallback is seen too. The Go
// samples are indented with real tabs and the others with spaces; an editor that converts tabs
// would change the answer.
constexpr std::string_view kCode = R"md(## Code in several languages

Go:

```go
package main

import "fmt"

func main() {
	routes := map[string]int{"plan": 3, "patch": 1}
	for step, n := range routes {
		fmt.Printf("%s -> %d\n", step, n)
	}
}
```

Python:

```python
from dataclasses import dataclass

@dataclass
class Route:
    step: str
    model: str
    ok: bool = True

def best(routes: list[Route]) -> Route | None:
    return next((r for r in routes if r.ok), None)
```

TypeScript:

```typescript
interface Chat { id: string; title: string; ts: number }

export function newest(chats: Chat[]): Chat | undefined {
  return [...chats].sort((a, b) => b.ts - a.ts)[0];
}
```

SQL:

```sql
SELECT model, count(*) AS runs, avg(latency_ms) AS p50
FROM route_runs
WHERE finished_at > now() - interval '7 days'
GROUP BY model
ORDER BY runs DESC;
```

Shell:

```bash
#!/usr/bin/env bash
set -euo pipefail
for f in logs/*.log; do
  grep -c ' 5[0-9][0-9] ' "$f" || true
done
```

Rust:

```rust
fn retry<T, E>(mut f: impl FnMut() -> Result<T, E>, times: u32) -> Result<T, E> {
    let mut last = f();
    for _ in 1..times {
        if last.is_ok() { break; }
        last = f();
    }
    last
}
```

An ordinary JSON document:

```json
{ "name": "checkout", "replicas": 3, "pool": { "min": 4, "max": 32 } }
```

And a fence without a language (the highlighter guesses):

```
package main

import "net/http"

func health(w http.ResponseWriter, r *http.Request) {
	w.WriteHeader(http.StatusOK)
}
```

A fence in a language the highlighter does not know:

```halcyrql
route plan -> lumen-large where budget < 0.5
```
)md";

// The same [*] sign marks the start and, on the other side of an arrow, the end. Running and
// Waiting form a loop, and there are two ways to finish, so the layout has to draw a back edge and
// a branch.
constexpr std::string_view kDiagram = R"md(## A diagram

```mermaid
stateDiagram-v2
  [*] --> Queued
  Queued --> Running: picked up
  Running --> Waiting: approval gate
  Waiting --> Running: approved
  Running --> Done: all steps ok
  Running --> Failed: step failed
  Done --> [*]
  Failed --> [*]
```
)md";

// Five entities and four relations with different cardinality signs at their ends. Labels
// containing a space are quoted, as Mermaid needs, and single words are not. LINE_ITEM has two
// foreign keys and no primary key, so a reader must not expect one in each entity.
constexpr std::string_view kErd = R"md(## Entity relationships

```mermaid
erDiagram
  CUSTOMER ||--o{ ORDER : places
  ORDER ||--|{ LINE_ITEM : contains
  PRODUCT ||--o{ LINE_ITEM : "appears in"
  CUSTOMER }o--|| TENANT : "belongs to"
  CUSTOMER {
    string customer_id PK
    string tenant_id FK
    string email
    datetime created_at
  }
  ORDER {
    string order_id PK
    string customer_id FK
    decimal total
    string status
  }
  LINE_ITEM {
    string order_id FK
    string product_id FK
    int quantity
  }
  PRODUCT {
    string product_id PK
    string name
    decimal price
  }
  TENANT {
    string tenant_id PK
    string region
  }
```
)md";

// The plus and minus on the arrows open and close activation bars. They must stay paired: UI to
// API opens a bar that the last API reply closes, with the Engine's bar nested inside. Mermaid
// rejects a minus for a participant that is not active.
constexpr std::string_view kSequence = R"md(## Sequence

```mermaid
sequenceDiagram
  autonumber
  actor Operator
  participant UI as Kestrow
  participant API as Halcyr
  participant Engine
  Operator->>UI: types a task
  UI->>+API: POST /v1/chat
  API->>API: plan the graph of work
  Note over API,Engine: routes each step to the best model
  loop every step
    API->>+Engine: run step
    Engine-->>-API: result
  end
  alt approval needed
    API-->>UI: waiting for approval
    Operator->>UI: approve
  else no gate
    API-->>UI: step done
  end
  API-->>-UI: the updated chat
  UI-->>Operator: types the reply out
```
)md";

// Uses four node shapes and two subgraphs, the first with its own direction. One edge ends at a
// subgraph as a whole (flag to sync) and another at a node within it (approve to docs), which are
// separate cases for a renderer.
constexpr std::string_view kFlowchart = R"md(## Flowchart

```mermaid
flowchart TD
  start([Merge request]) --> extract[Extract contract]
  subgraph review [Review]
    direction LR
    compare{Matches the contract?}
    compare -- yes --> approve[Approve]
    compare -- no --> flag[Flag drift]
  end
  subgraph sync [Sync]
    docs[Update docs] --> publish((Publish))
  end
  extract --> compare
  flag --> sync
  approve --> docs
  publish --> finish([Done])
```
)md";

// Shows both ownership lines, the open diamond of aggregation and the filled one of composition,
// with quoted multiplicities at each end. The word after a method's parentheses is its return
// type.
constexpr std::string_view kClassDiagram = R"md(## Class diagram

```mermaid
classDiagram
  class ChatStore {
    +Chat[] chats
    +string curId
    +send(text) void
    +compactAll() void
  }
  class Chat {
    +string id
    +string title
    +number ts
  }
  class ChatMessage {
    <<interface>>
    +string who
    +string text
  }
  ChatStore "1" o-- "*" Chat : holds
  Chat "1" *-- "*" ChatMessage : messages
```
)md";

// The slices add up to 791.75, so the last one is under half a percent: a check that a very thin
// slice and its label still show.
constexpr std::string_view kPie = R"md(## Pie

```mermaid
pie showData title Spend by provider
  "Lumen" : 412.5
  "Coder" : 280
  "Vector search" : 96.25
  "Other" : 3
```
)md";

// The bar chart fixes its y range and the line chart leaves it to be derived from the data. Each
// series has as many values as its axis has labels, seven and six. The title ending in "(ms)"
// closes a parenthesis right before a quote, which would end a raw literal without the md
// delimiter.
constexpr std::string_view kXychart = R"md(## XY charts

```mermaid
xychart-beta
  title "Runs per day"
  x-axis [Mon, Tue, Wed, Thu, Fri, Sat, Sun]
  y-axis "Runs" 0 --> 120
  bar [42, 58, 61, 77, 95, 20, 12]
```

```mermaid
xychart-beta
  title "p95 latency (ms)"
  x-axis "Week" [1, 2, 3, 4, 5, 6]
  y-axis "ms"
  line [1180, 1020, 990, 1250, 870, 640]
```
)md";

// Each fence body is one complete JSON object, one for each of six chart types. The donut's centre
// text is typed by hand and must match its items: 640 + 420 + 141 + 3 = 1204. Columns and scatter
// include values below zero, so the zero line is not at the edge. The spark rows have series of
// different lengths, and the last has no delta.
constexpr std::string_view kChart = R"md(## Charts

```chart
{"type": "line", "title": "Tokens per run", "x": ["Mon", "Tue", "Wed", "Thu", "Fri"], "y": [12000, 15500, 9800, 21040, 18750], "xLabel": "day", "yLabel": "tokens"}
```

```chart
{"type": "bars", "title": "Cost by step", "unit": "USD", "items": [["plan", 0.42], ["triage", 0.03], ["patch", 1.25], ["review", 0.5]]}
```

```chart
{"type": "columns", "title": "Net change in open incidents", "items": [["W1", 4], ["W2", -3], ["W3", -7], ["W4", 2], ["W5", -1]]}
```

```chart
{"type": "donut", "title": "Routes by model", "center": "1 204", "centerSub": "routes", "items": [["lumen-large", 640], ["lumen-small", 420], ["coder-pro", 141], ["legacy", 3]]}
```

```chart
{"type": "scatter", "title": "Latency against prompt size", "trend": true, "points": [[-2, -1.5], [0, 0.2], [1, 1.1], [3, 2.4], [4, 4.2], [6, 5.1]]}
```

```chart
{"type": "sparks", "title": "This week", "items": [{"label": "runs", "value": "365", "delta": "+12%", "points": [42, 58, 61, 77, 95, 20, 12]}, {"label": "p95", "value": "640 ms", "delta": "-18%", "points": [1180, 1020, 990, 1250, 870, 640]}, {"label": "spend", "value": "$792", "points": [101, 120, 98, 140, 133]}]}
```
)md";

// The drawings rely on each character taking one column, so an added or lost space breaks a frame
// or moves an arrow off its box. They include a box holding two others, a double-line frame, a
// title set into the top border, labelled arrows and a note line under the picture.
constexpr std::string_view kBoxes = R"md(## Box drawings

A stage flow:

```
Release pipeline
┌─────────────────────┐
│ Build               │
│ compile · unit test │
└─────────────────────┘
          │ artefact
          ▼
┌─────────────────────────────────────┐
│ Verify                              │
│ ┌─────────────┐  ┌────────────────┐ │
│ │ Integration │  │ Contract       │ │
│ │ real socket │  │ schema checks  │ │
│ └─────────────┘  └────────────────┘ │
│ both must pass                      │
└─────────────────────────────────────┘
          │
          ▼
╔═════════════════════╗
║ Release             ║
╚═════════════════════╝
```

Side by side:

```
┌──────────┐  queued  ┌──────────┐  done  ┌──────────┐
│ Intake   │ ───────▶ │ Plan     │ ─────▶ │ Run      │
└──────────┘          └──────────┘        └──────────┘
```

A graph of boxes:

```
Service map
┌─ Gateway ──────┐         ┌────────────────┐
│ edge routing   │  calls  │ Checkout       │
│                │ ──────▶ │ payments       │
└────────────────┘         └────────────────┘
                                   │ reads
                                   ▼
                           ┌────────────────┐
                           │ Postgres       │
                           │ orders db      │
                           └────────────────┘
▪ dashed lines are planned
```
)md";

// The errors here are the content and must stay. Several sources start with a valid diagram
// keyword, so a renderer that checks only the first line accepts them and has to cope later. The
// two charts fail at different stages: the first is valid JSON with a type not used in the chart
// samples above, the second is cut off and does not parse.
constexpr std::string_view kBrokenDiagram = R"md(## Broken diagrams

A Mermaid source that does not parse:

```mermaid
graph TD
  A[Start] -->
  B{{ unclosed
```

An entity-relationship source with nothing the dedicated renderer can read:

```mermaid
erDiagram
  this line is not a relation
```

A sequence source with no messages:

```mermaid
sequenceDiagram
  ??? nothing here
```

A chart whose type is unknown, and one that is not JSON:

```chart
{"type": "radar", "items": [["a", 1]]}
```

```chart
{"type": "line", "y": [1, 2,
```

A box picture with an up arrow, which is never redrawn:

```
┌──────┐
│ Top  │
└──────┘
   ▲
┌──────┐
│ Base │
└──────┘
```
)md";

// The first object stands in running prose without a fence, so a client has to find where it
// starts and ends among nested braces. In the final fence "steps" is a number, whereas in the plan
// it is a list of objects: the key name alone does not make a payload.
constexpr std::string_view kPayload = R"md(## Tracker payload

The plan is ready; the tracker shows it as cards.

{"goal": "Detect spec drift on merge requests", "plan": {"plan_id": "pl_drift_1", "steps": [{"id": "s1", "title": "Extract the contract"}, {"id": "s2", "title": "Compare with the canonical spec"}, {"id": "s3", "title": "Sync the docs"}]}, "decisions": ["review gate before writing back"]}

The prose after the payload stays.

```halcyr:session
{"result": {"text": "3 steps planned, 0 run"}, "artifacts": [{"name": "plan.json"}]}
```

An ordinary JSON fence is shown as code:

```json
{"name": "not a payload", "steps": 3}
```
)md";

// The rejected targets each look harmless to a simple test. Two slashes start like a local path
// but name another host, and browsers read a backslash after the slash the same way, so checking
// for a leading slash is not enough.
constexpr std::string_view kLinks = R"md(## Links

- In the app: [the run](/runs/run_demo_1), [memory](/memory) and [models](/models).
- Outside: [Halcyr docs](https://docs.halcyr.example/routing) and <https://status.halcyr.example>.
- Mail: [the team](mailto:team@halcyr.example).
- Not kept: [a script](javascript:alert(1)), [another host](//evil.example/x) and [a back-slash](/\evil.example).

An image is shown as a chip: ![route graph](https://img.halcyr.example/graphs/route-graph.png)

The actions below open screens of the app.
)md";

// Uses no clock or random source, so each run of the program gives the same text and tests can
// compare it.
std::string long_answer() {
  std::string text =
      "# A long answer\n\nThis answer is long on purpose, to show headings, the fold of "
      "long code and the typed-out reveal of several kilobytes.\n";
  const char* sections[] = {"Context", "What we measured", "What changed",
                            "Risks",   "Next steps",       "Appendix"};
  int n = 1;
  for (const char* s : sections) {
    text += "\n## " + std::to_string(n) + ". " + s + "\n\n";
    for (int p = 0; p < 3; ++p) {
      // The figure varies with section and paragraph, from 91 (1 and 0) to 98 (6 and 2), so that
      // neighbouring paragraphs differ.
      text += "The routing layer kept " + std::to_string(90 + n + p) +
              "% of the routes that worked last week, and retried the rest on a second model. "
              "Each step carried its own budget, so a slow model could not starve the others; "
              "the approval gates held the risky writes until an operator looked at them. "
              "Nothing here needs a change today, but the trend is worth watching.\n\n";
    }
    text +=
        "### Checklist\n\n- [x] latency within budget\n- [x] error rate under 1%\n- [ ] spend "
        "review for " +
        std::string(s) + "\n\n> Keep what works; route the rest.\n";
    ++n;
  }
  text += "\n### A long log\n\n```text\n";
  // Ninety lines make the block long enough to be folded by a client. The ms value spreads over
  // 300 to 1199 without randomness: step 1 gives 337, step 25 gives 300 + 925 % 900 = 325.
  for (int i = 1; i <= 90; ++i) {
    text += "2026-12-15T04:" + std::string(i < 10 ? "0" : "") + std::to_string(i % 60) +
            ":00Z route step=" + std::to_string(i) +
            " model=lumen-large status=ok ms=" + std::to_string(300 + (i * 37) % 900) + "\n";
  }
  // Closes the fence before the footnote, which would otherwise be shown as part of the log. The
  // mark and its definition must keep the same label.
  text +=
      "```\n\nThat is all — a footnote closes it.[^1]\n\n[^1]: Generated by the simulated "
      "assistant.\n";
  return text;
}

}  // namespace

std::string_view fixture(AnswerKind kind) {
  // Static because the function returns a view: a local string would be gone by the time the
  // caller reads it. It is built on the first call, whatever kind is asked for, and C++ makes that
  // safe when several threads call at once.
  static const std::string kLong = long_answer();
  // There is no default case, so compilers that check switches over enums can warn when a new kind
  // has no text here.
  switch (kind) {
    case AnswerKind::table:
      return kTable;
    case AnswerKind::math:
      return kMath;
    case AnswerKind::code:
      return kCode;
    case AnswerKind::long_text:
      return kLong;
    case AnswerKind::diagram:
      return kDiagram;
    case AnswerKind::erd:
      return kErd;
    case AnswerKind::sequence:
      return kSequence;
    case AnswerKind::flowchart:
      return kFlowchart;
    case AnswerKind::class_diagram:
      return kClassDiagram;
    case AnswerKind::pie:
      return kPie;
    case AnswerKind::xychart:
      return kXychart;
    case AnswerKind::chart:
      return kChart;
    case AnswerKind::boxes:
      return kBoxes;
    case AnswerKind::broken_diagram:
      return kBrokenDiagram;
    case AnswerKind::payload:
      return kPayload;
    case AnswerKind::links:
      return kLinks;
  }
  // Reached only by a value that has no case above; the caller then gets an empty view.
  return {};
}

}  // namespace halcyr
