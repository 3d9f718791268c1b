import { useEffect, useRef, useState, type PointerEvent } from "react";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { show } from "../../shell/toast";
import { removeLogo, setLogo, useLogo, workspaceKeys } from "./api";
import { CROP_SIZE, PHOTO_SIZE, canvasLayout, cropLayout } from "./rules";
import { InitialsAvatar } from "./WorkspaceAvatar";
import { failureText } from "../../core/failureText";

interface Loaded {
  url: string;
  image: HTMLImageElement;
}

/** Draws the visible crop into a 256 × 256 JPEG and returns its Base64. */
function encodeCrop(image: HTMLImageElement, zoom: number, offset: { x: number; y: number }): string {
  const canvas = document.createElement("canvas");
  canvas.width = PHOTO_SIZE;
  canvas.height = PHOTO_SIZE;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("Could not process the image");
  const at = canvasLayout(cropLayout(image.naturalWidth, image.naturalHeight, zoom, offset.x, offset.y));
  try {
    context.drawImage(image, at.x, at.y, at.width, at.height);
    const url = canvas.toDataURL("image/jpeg", 0.9);
    const base64 = url.slice(url.indexOf(",") + 1);
    if (!url.startsWith("data:image/jpeg") || !base64) throw new Error("not encoded");
    return base64;
  } catch {
    throw new Error("Could not process the image");
  }
}

/** The workspace photo: the current one or the initials, and for admins upload with crop, save and remove. */
export function PhotoControl({ workspaceId, name, isAdmin }: { workspaceId: string; name: string; isAdmin: boolean }) {
  const cache = useQueryClient();
  const logo = useLogo(workspaceId);
  const current = logo.data ?? null;
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [zoom, setZoom] = useState(1);
  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const [error, setError] = useState<string | null>(null);
  const drag = useRef<{ x: number; y: number; start: { x: number; y: number } } | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => () => (loaded ? URL.revokeObjectURL(loaded.url) : undefined), [loaded]);

  const unload = () => setLoaded(null);

  const save = useMutation({
    mutationFn: async () => setLogo(workspaceId, encodeCrop(loaded!.image, zoom, offset)),
    onSuccess: () => {
      void cache.invalidateQueries({ queryKey: workspaceKeys.logo(workspaceId) });
      unload();
      show("Workspace photo updated");
    },
    onError: (e) => {
      const text = failureText(e, "Could not save the photo");
      setError(text);
      show(text);
    },
  });
  const remove = useMutation({
    mutationFn: () => removeLogo(workspaceId),
    onSuccess: () => {
      void cache.invalidateQueries({ queryKey: workspaceKeys.logo(workspaceId) });
      show("Workspace photo removed");
    },
    onError: (e) => {
      const text = failureText(e, "Could not remove the photo");
      setError(text);
      show(text);
    },
  });

  const choose = (file: File | undefined) => {
    if (!file) return;
    setError(null);
    const url = URL.createObjectURL(file);
    const image = new Image();
    image.onload = () => {
      setZoom(1);
      setOffset({ x: 0, y: 0 });
      setLoaded({ url, image });
    };
    image.onerror = () => {
      URL.revokeObjectURL(url);
      setError("Could not update the photo");
    };
    image.src = url;
  };

  const layout = loaded ? cropLayout(loaded.image.naturalWidth, loaded.image.naturalHeight, zoom, offset.x, offset.y) : null;

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (!loaded) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drag.current = { x: e.clientX, y: e.clientY, start: offset };
  };
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d) return;
    setOffset({ x: d.start.x + e.clientX - d.x, y: d.start.y + e.clientY - d.y });
  };
  const onPointerUp = () => {
    drag.current = null;
  };

  return (
    <div className="ws-photo">
      <div
        className={`ws-photo__crop${loaded ? " ws-photo__crop--editing" : ""}`}
        style={{ width: CROP_SIZE, height: CROP_SIZE }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        data-testid="photo-crop"
      >
        {loaded && layout ? (
          <img src={loaded.url} alt="New workspace photo" draggable={false} style={{ left: layout.x, top: layout.y, width: layout.width, height: layout.height }} />
        ) : current ? (
          <img src={current} alt="Workspace photo" style={{ left: 0, top: 0, width: CROP_SIZE, height: CROP_SIZE }} />
        ) : (
          <InitialsAvatar id={workspaceId} name={name} size={CROP_SIZE} />
        )}
      </div>
      {isAdmin && (
        <div className="ws-photo__tools">
          <p className="ws-muted">Drag the image to reposition, use the slider to zoom. The crop is shown on the workspace switch rail and in menus.</p>
          <label className="ws-inline">
            <span>Zoom</span>
            <input type="range" min={1} max={3} step={0.01} value={zoom} disabled={!loaded} onChange={(e) => setZoom(Number(e.target.value))} />
          </label>
          <div className="ws-actions ws-actions--start">
            <input ref={fileInput} type="file" accept="image/*" hidden onChange={(e) => (choose(e.target.files?.[0]), (e.target.value = ""))} aria-label="Photo file" />
            <button type="button" className="btn" onClick={() => fileInput.current?.click()}>
              Upload photo
            </button>
            <button type="button" className="btn btn--primary" disabled={!loaded || save.isPending} onClick={() => (setError(null), save.mutate())}>
              {save.isPending ? "Saving…" : "Save photo"}
            </button>
            {current && !loaded && (
              <button type="button" className="btn" disabled={remove.isPending} onClick={() => (setError(null), remove.mutate())}>
                {remove.isPending ? "Removing…" : "Remove"}
              </button>
            )}
          </div>
          {error && (
            <p className="ws-error" role="alert">
              {error}
            </p>
          )}
        </div>
      )}
    </div>
  );
}
