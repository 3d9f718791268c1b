// The model switch of the top bar: vendors first, then the chosen vendor's models.
import { useEffect, useRef, useState } from "react";
import { modelLabel, type ModelVendor } from "./models";

interface Props {
  vendors: readonly ModelVendor[];
  current: string;
  disabled: boolean;
  onChoose: (value: string) => void;
}

export function ModelSwitch({ vendors, current, disabled, onChoose }: Props) {
  const [open, setOpen] = useState(false);
  const [vendorId, setVendorId] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    const escape = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("pointerdown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [open]);

  const vendor = vendors.find((v) => v.id === vendorId);
  const toggle = () => {
    setVendorId(null);
    setOpen((o) => !o);
  };

  return (
    <div className="term-model" ref={root}>
      <button type="button" className="term-model-button" title="model (live — affects the next agent turn)" disabled={disabled} aria-haspopup="menu" aria-expanded={open} onClick={toggle}>
        {modelLabel(vendors, current)}
      </button>
      {open && (
        <div className="term-model-menu" role="menu" aria-label="model">
          {!vendor ? (
            <>
              <div className="term-menu-heading">model · vendor</div>
              {vendors.length === 0 && <div className="term-menu-empty">no connected models</div>}
              {vendors.map((v) => (
                <button key={v.id} type="button" role="menuitem" onClick={() => setVendorId(v.id)}>
                  <span>{v.label}</span>
                  <span className="term-menu-meta">
                    {v.options.length} ›
                  </span>
                </button>
              ))}
            </>
          ) : (
            <>
              <button type="button" role="menuitem" className="term-menu-back" onClick={() => setVendorId(null)}>
                {`‹ ${vendor.label}`}
              </button>
              {vendor.options.map((o) => (
                <button
                  key={o.value}
                  type="button"
                  role="menuitemradio"
                  aria-checked={o.value === current}
                  aria-disabled={!o.runnable}
                  className={o.runnable ? undefined : "term-menu-off"}
                  onClick={() => {
                    if (!o.runnable) return;
                    setOpen(false);
                    if (o.value !== current) onChoose(o.value);
                  }}
                >
                  <span>{o.label}</span>
                  {o.value === current && <span className="term-menu-meta">current</span>}
                  {!o.runnable && <span className="term-menu-meta">{o.note || "Flow only"}</span>}
                </button>
              ))}
            </>
          )}
        </div>
      )}
    </div>
  );
}
