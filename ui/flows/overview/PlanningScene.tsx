// A decorative scene shown while a brief is planned on arrival: routes fan out from the task
// to the result and settle. A still frame when motion is reduced.
import "./overview.css";

const ROUTES = [
  { c: "#36A5FD", y: 70 },
  { c: "#7871F4", y: 110 },
  { c: "#FFC53D", y: 150 },
  { c: "#00B9AF", y: 190 },
  { c: "#F2884E", y: 230 },
];

export function PlanningScene() {
  return (
    <div className="planning-scene" role="status" aria-busy="true" aria-label="WORKING">
      <svg viewBox="0 0 600 300" aria-hidden="true" focusable="false">
        <text x="60" y="155" className="planning-scene__end">
          TASK
        </text>
        <text x="540" y="155" className="planning-scene__end" textAnchor="end">
          RESULT
        </text>
        {ROUTES.map((r, i) => (
          <path key={r.c} className="planning-scene__route" style={{ animationDelay: `${i * 0.12}s` }} d={`M 110 150 C 250 150, 250 ${r.y}, 300 ${r.y} S 350 150, 490 150`} stroke={r.c} pathLength={1} />
        ))}
      </svg>
      <p className="planning-scene__label">WORKING</p>
    </div>
  );
}
