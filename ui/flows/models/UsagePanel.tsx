// Routing usage and spend: when the router was busy, what the month costs, and how the routed
// calls split between providers. A pure view over the models answer and the provider groups.
import { providerColour } from "./ProviderMark";
import type { ProviderGroup } from "./providers";
import type { ModelsAnswer } from "./records";
import { costBlock, effectiveCostText, hourlyGrid, mismatchNote, percentText, splitCounts, splitPercentages, terminalText } from "./usage";

const SELF_HOSTED_COLOUR = "#7d6bb0";
const SWATCHES = [0.04, 0.24, 0.44, 0.64, 0.84];

export function UsagePanel({ answer, groups, now }: { answer: ModelsAnswer; groups: readonly ProviderGroup[]; now: number }) {
  const { allocation, subscription } = answer;
  const answered = allocation.window_start !== "";
  const terminalAnswered = !!allocation.terminal_window_start;
  const showGrid = (answered || terminalAnswered) && Array.isArray(allocation.hourly);
  const grid = showGrid ? hourlyGrid(allocation.hourly!, now) : null;
  const cost = costBlock(allocation, subscription, groups);
  const counts = splitCounts(groups, answer.models);
  const split = splitPercentages(counts, allocation.total);
  const mismatch = split.length ? mismatchNote(allocation.total, counts) : null;
  const colour = (key: string) => (key === "self-hosted" ? SELF_HOSTED_COLOUR : providerColour(key));

  return (
    <section className="usage-panel" aria-label="Usage and spend">
      <div className="usage-panel__grid-block">
        {grid ? (
          <>
            <h3 className="usage-panel__kicker">{grid.heading}</h3>
            <table className="usage-grid">
              <caption className="visually-hidden">{grid.heading}</caption>
              <tbody>
                {grid.days.map((d) => (
                  <tr key={d.date}>
                    <th scope="row">{d.label}</th>
                    {d.cells.map((c) => (
                      <td key={c.hour} title={c.tooltip} aria-label={c.tooltip}>
                        <span className="usage-grid__cell" style={{ opacity: c.intensity }} />
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
            <div className="usage-grid__axis" aria-hidden="true">
              <span>08:00</span>
              <span>14:00</span>
              <span>20:00</span>
            </div>
            {grid.outsideText && <p className="usage-panel__note">{grid.outsideText}</p>}
            <p className="usage-grid__legend" aria-hidden="true">
              quiet
              {SWATCHES.map((o) => (
                <span key={o} className="usage-grid__cell" style={{ opacity: o }} />
              ))}
              busy
            </p>
          </>
        ) : (
          <p className="usage-panel__note">
            The grid is blank for want of an answer, <em>not</em> for want of traffic.
          </p>
        )}
      </div>

      <div className="usage-panel__cost">
        <h3 className="usage-panel__kicker">{cost.heading}</h3>
        <p className="usage-panel__total">
          <strong>{cost.totalText}</strong> <span>{cost.detail}</span>
        </p>
        <div className="usage-panel__columns">
          <div>
            <h4>plans · fixed</h4>
            <p className="usage-panel__amount">{cost.planText}</p>
            <p className="usage-panel__small">{cost.tierLine}</p>
            {cost.weekly && (
              <>
                <div className="usage-panel__bar" role="img" aria-label={cost.weekly.text}>
                  <span style={{ width: `${cost.weekly.share * 100}%` }} />
                </div>
                <p className="usage-panel__small">{cost.weekly.text}</p>
              </>
            )}
            <p className="usage-panel__small">{cost.planNote}</p>
          </div>
          <div>
            <h4>api keys · metered</h4>
            <p className="usage-panel__amount">{cost.keysText}</p>
            <p className="usage-panel__small">
              billed per token · overflow only · a call records no account, so the month's spend cannot be split between lanes, and no cap is
              configured
            </p>
          </div>
        </div>
      </div>

      <div className="usage-panel__split">
        {!answered ? (
          <p className="usage-panel__note">
            The allocation count could not be read just now, so this is <em>not</em> a statement that nothing has run. It reappears on the next
            refresh once the runtime answers.
          </p>
        ) : split.length === 0 ? (
          <p className="usage-panel__note">No traffic recorded yet — the split appears once Halcyr routes a step to a model.</p>
        ) : (
          <>
            <h3 className="usage-panel__kicker">calls served</h3>
            <div className="usage-split__bar" aria-hidden="true">
              {split.map((e) => (
                <span key={e.key} style={{ flexGrow: e.count, background: colour(e.key) }} />
              ))}
            </div>
            <ul className="usage-split__legend">
              {split.map((e) => (
                <li key={e.key}>
                  <span className="usage-split__dot" style={{ background: colour(e.key) }} aria-hidden="true" />
                  {e.label} <strong>{percentText(e.percent)}</strong>
                </li>
              ))}
            </ul>
            {mismatch && <p className="usage-panel__small">{mismatch}</p>}
          </>
        )}
        <p className="usage-panel__small">{effectiveCostText(allocation)}</p>
        <p className="usage-panel__small">{terminalText(allocation)}</p>
      </div>
    </section>
  );
}
