import { Icon, type IconName } from "../shell/Icon";
import { ICON_PATHS } from "../shell/iconPaths";
import { memoryCards, pictureLine } from "./homeRules";
import { useChat } from "./liveChatStore";

const NOTHING_YET =
  "Nothing synthesized yet. As you chat, Halcyr distils the important parts here — the picture of your work, not the transcripts. Compact a chat (or \"compact all\") to fold it into memory.";

/** What the service has distilled from compacted chats. */
export function MemoryView() {
  const memory = useChat((s) => s.memory);
  const picture = useChat((s) => s.picture);
  const chats = useChat((s) => s.chats);
  const cards = memoryCards(memory);
  return (
    <section className="memory" aria-labelledby="memory-heading">
      <div className="memory__eyebrow">what halcyr knows about your work</div>
      <h1 id="memory-heading" className="memory__heading">
        Memory
      </h1>
      <div className="memory__picture">
        <div className="memory__line">{pictureLine(memory, chats.length, picture?.stale === true)}</div>
        <p className="memory__text">{picture?.text || NOTHING_YET}</p>
      </div>
      {cards.length === 0 ? (
        <p className="memory__empty">No compacted memory yet — start a chat, then compact it.</p>
      ) : (
        <div className="memory__cards">
          {cards.map((card) => (
            <article key={card.id} className="memory-card" style={{ ["--topic" as string]: card.topic.c }}>
              <header className="memory-card__head">
                <span className="topic-icon" style={{ background: card.topic.c }} aria-hidden="true">
                  <Icon name={(card.topic.ic in ICON_PATHS ? card.topic.ic : "logo") as IconName} />
                </span>
                <h2 className="memory-card__label">{card.topic.label}</h2>
                <span className="memory-card__count">{card.count} compacted</span>
              </header>
              {card.summary && <p className="memory-card__summary">{card.summary}</p>}
              {card.signals.length > 0 && (
                <ul className="memory-card__signals">
                  {card.signals.map((s, i) => (
                    <li key={i}>{s.gist}</li>
                  ))}
                </ul>
              )}
            </article>
          ))}
        </div>
      )}
    </section>
  );
}
