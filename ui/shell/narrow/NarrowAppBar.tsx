import { useNavigate } from "react-router";
import { useHealth } from "../../core/status";
import { inboundTitle } from "../accountInitials";
import { Icon } from "../Icon";

interface Props {
  onMenu: () => void;
  onInbound: () => void;
  onHandoff: () => void;
  inboundCount: number;
}

/** The bar above the top-level narrow screens. */
export function NarrowAppBar({ onMenu, onInbound, onHandoff, inboundCount }: Props) {
  const navigate = useNavigate();
  const online = useHealth().status === "success";
  return (
    <header className="narrow-bar" data-narrow-bar>
      <button type="button" className="icon-button" aria-label="Chats and navigation" onClick={onMenu}>
        <Icon name="menu" />
      </button>
      <span className="narrow-bar__mark">HALCYR</span>
      <span className={`state-pill${online ? "" : " state-pill--offline"}`} role="status">
        <span className="state-pill__dot" aria-hidden="true" />
        {online ? "online" : "offline"}
      </span>
      <span className="narrow-bar__spacer" />
      <button type="button" className="icon-button narrow-bar__inbound" aria-label="Inbound hand-offs" title={inboundTitle(inboundCount)} onClick={onInbound}>
        <Icon name="inbound" />
        {inboundCount > 0 && <span className="badge">{inboundCount}</span>}
      </button>
      <button type="button" className="icon-button" aria-label="Hand off context" onClick={onHandoff}>
        <Icon name="handoff" />
      </button>
      <button type="button" className="icon-button" aria-label="Account" onClick={() => navigate("/account")}>
        <Icon name="user" />
      </button>
    </header>
  );
}
