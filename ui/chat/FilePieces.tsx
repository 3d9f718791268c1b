// Pieces that show files: thumbnails, cards, the picture viewer, the text preview and path chips.
import { useEffect, useReducer, useRef, useState, type ReactNode } from "react";
import { SERVICE_BASE_URL } from "../core/config";
import { serviceFetch } from "../core/fetch";
import { Icon } from "../shell/Icon";
import { useModal } from "../shell/trapFocus";
import { imageCache, imageKey, sizeMemo } from "./fileCaches";
import { formatBytes, highlightLanguage, isImageName } from "./fileTypes";
import { highlightText } from "./highlight";
import type { ChatFile } from "./types";
import { uploadChips } from "./uploadChips";

function Dialog({ label, className, onClose, children }: { label: string; className: string; onClose: () => void; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useModal(ref, onClose);
  return (
    <div className="chat-modal" onClick={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className={`chat-modal__panel ${className}`} role="dialog" aria-modal="true" aria-label={label} onClick={(e) => e.target === e.currentTarget && onClose()}>
        {children}
      </div>
    </div>
  );
}

export function ImageLightbox({ src, name, onClose }: { src: string; name: string; onClose: () => void }) {
  const [actual, setActual] = useState(false);
  return (
    <Dialog label={name} className="lightbox" onClose={onClose}>
      <div className="chat-modal__head">
        <span className="chat-modal__name">{name}</span>
        <button type="button" className="icon-button" aria-label="close" onClick={onClose}>
          ×
        </button>
      </div>
      <div className={actual ? "lightbox__stage lightbox__stage--actual" : "lightbox__stage"} onClick={(e) => e.target === e.currentTarget && onClose()}>
        <img
          src={src}
          alt={name}
          title={actual ? "click to fit" : "click for actual size"}
          className={actual ? "lightbox__img lightbox__img--actual" : "lightbox__img"}
          onClick={() => setActual((a) => !a)}
        />
      </div>
    </Dialog>
  );
}

export function TextPreview({ name, text, plain = false, onClose }: { name: string; text: string; plain?: boolean; onClose: () => void }) {
  const [colored, setColored] = useState<ReactNode | null>(null);
  useEffect(() => {
    const language = highlightLanguage(name);
    if (!language || plain) return;
    let live = true;
    void highlightText(text, language).then((nodes) => live && setColored(nodes));
    return () => {
      live = false;
    };
  }, [name, text, plain]);
  return (
    <Dialog label={name} className="text-preview" onClose={onClose}>
      <div className="chat-modal__head">
        <span className="chat-modal__name">{name}</span>
        <button type="button" className="icon-button" aria-label="close" onClick={onClose}>
          ×
        </button>
      </div>
      <pre className="text-preview__code" tabIndex={0}>
        <code>{colored ?? text}</code>
      </pre>
    </Dialog>
  );
}

export interface ThumbProps {
  src: string;
  name: string;
  hint?: string;
  onRemove?: () => void;
  onBroken?: () => void;
}

/** A small picture that opens the viewer. */
export function ImageThumb({ src, name, hint, onRemove, onBroken }: ThumbProps) {
  const [open, setOpen] = useState(false);
  return (
    <span className="file-thumb">
      <button type="button" className="file-thumb__open" title={hint ?? name} aria-label={`open ${name}`} onClick={() => setOpen(true)}>
        <img src={src} alt="" onError={onBroken} />
      </button>
      {onRemove && (
        <button type="button" className="file-x" aria-label={`remove ${name}`} onClick={onRemove}>
          ×
        </button>
      )}
      {open && <ImageLightbox src={src} name={name} onClose={() => setOpen(false)} />}
    </span>
  );
}

export interface CardProps {
  name: string;
  size?: number;
  onOpen?: () => void;
  onRemove?: () => void;
}

export function FileCard({ name, size, onOpen, onRemove }: CardProps) {
  const body = (
    <>
      <Icon name="doc" className="file-card__icon" />
      <span className="file-card__text">
        <span className="file-card__name">{name}</span>
        {size !== undefined && <span className="file-card__size">{formatBytes(size)}</span>}
      </span>
    </>
  );
  return (
    <span className="file-card">
      {onOpen ? (
        <button type="button" className="file-card__main file-card__main--open" title={`open ${name}`} onClick={onOpen}>
          {body}
        </button>
      ) : (
        <span className="file-card__main">{body}</span>
      )}
      {onRemove && (
        <button type="button" className="file-x" aria-label={`remove ${name}`} onClick={onRemove}>
          ×
        </button>
      )}
    </span>
  );
}

async function fetchFile(url: string): Promise<Response> {
  return serviceFetch(`${SERVICE_BASE_URL}${url}`);
}

/** One attachment of a sent message: a thumbnail when its picture can be had, else a card. */
export function MessageAttachment({ name, file }: { name: string; file?: ChatFile }) {
  const [broken, setBroken] = useState(false);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [preview, setPreview] = useState<{ text: string; plain: boolean } | null>(null);
  const key = imageKey(name, file?.id);
  const picture = isImageName(name) && !broken;
  const cached = picture ? imageCache.get(key) : undefined;
  const fetchable = picture && !cached && file && !file.expired && file.mime.startsWith("image/");

  useEffect(() => {
    if (!fetchable || !file) return;
    let live = true;
    fetchFile(file.url)
      .then(async (res) => {
        if (!res.ok) throw new Error(String(res.status));
        const address = URL.createObjectURL(await res.blob());
        imageCache.set(key, address);
        if (live) redraw();
      })
      .catch(() => live && setBroken(true));
    return () => {
      live = false;
    };
  }, [fetchable, file, key]);

  if (cached) {
    const onBroken = () => {
      imageCache.delete(key);
      setBroken(true);
    };
    return <ImageThumb src={cached} name={name} hint={name} onBroken={onBroken} />;
  }
  const size = file?.size ?? sizeMemo.get(name);
  const openable = file && !file.expired && highlightLanguage(name) !== null;
  const open = async () => {
    if (!file) return;
    try {
      const res = await fetchFile(file.url);
      if (res.ok) setPreview({ text: await res.text(), plain: false });
      else setPreview({ text: `could not read ${name} — the server answered ${res.status}`, plain: true });
    } catch {
      setPreview({ text: `could not read ${name} — the request failed`, plain: true });
    }
  };
  return (
    <>
      <FileCard name={name} size={size} onOpen={openable ? () => void open() : undefined} />
      {preview !== null && <TextPreview name={name} text={preview.text} plain={preview.plain} onClose={() => setPreview(null)} />}
    </>
  );
}

/** A text with its upload paths drawn as file chips. */
export function UploadPathText({ text }: { text: string }) {
  return (
    <>
      {uploadChips(text).map((piece, i) =>
        piece.kind === "text" ? (
          <span key={i}>{piece.text}</span>
        ) : (
          <span key={i} className="path-chip" title={piece.path}>
            <Icon name={piece.image ? "image" : "doc"} />
            {piece.name}
          </span>
        ),
      )}
    </>
  );
}
