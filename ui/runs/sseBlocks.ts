// Server-sent event framing: decoded text in, complete blocks out.

export interface SseBlock {
  event?: string;
  data?: string;
  id?: string;
}

/**
 * Cuts a text/event-stream body into blocks as chunks arrive. CR LF pairs become LF; a CR that
 * ends one chunk is held back until the next chunk shows whether an LF follows it, so a pair split
 * across chunks never leaves a stray CR in a line.
 */
export class SseBlockSplitter {
  private buffer = "";
  private heldCr = false;
  /** Where the search for a blank line resumes: earlier text holds none. */
  private scanFrom = 0;

  /** Appends one decoded chunk and returns the blocks it completed, in order. */
  push(chunk: string): string[] {
    let text = this.heldCr ? "\r" + chunk : chunk;
    this.heldCr = text.endsWith("\r");
    if (this.heldCr) text = text.slice(0, -1);
    this.buffer += text.replace(/\r\n/g, "\n");
    return this.cut();
  }

  /** The body ended: returns the last block when what remains is not blank. */
  end(): string[] {
    if (this.heldCr) this.buffer += "\r";
    this.heldCr = false;
    const rest = this.buffer;
    this.buffer = "";
    this.scanFrom = 0;
    return rest.trim() === "" ? [] : [rest];
  }

  private cut(): string[] {
    const blocks: string[] = [];
    let start = 0;
    let at = this.buffer.indexOf("\n\n", Math.max(0, this.scanFrom));
    while (at !== -1) {
      blocks.push(this.buffer.slice(start, at));
      start = at + 2;
      at = this.buffer.indexOf("\n\n", start);
    }
    if (start > 0) this.buffer = this.buffer.slice(start);
    // A blank line may straddle the old end: look again from its last character.
    this.scanFrom = Math.max(0, this.buffer.length - 1);
    return blocks;
  }
}

/**
 * The fields of one block: lines that are empty or begin with ":" are skipped; the value is what
 * follows the first ":", less one leading space; successive data lines join with nothing between.
 */
export function parseSseBlock(block: string): SseBlock {
  const out: SseBlock = {};
  for (const line of block.split("\n")) {
    if (line === "" || line.startsWith(":")) continue;
    const colon = line.indexOf(":");
    const name = colon === -1 ? line : line.slice(0, colon);
    let value = colon === -1 ? "" : line.slice(colon + 1);
    if (value.startsWith(" ")) value = value.slice(1);
    if (name === "event") out.event = value;
    else if (name === "data") out.data = (out.data ?? "") + value;
    else if (name === "id") out.id = value;
  }
  return out;
}
