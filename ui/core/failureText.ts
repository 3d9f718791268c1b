/** The words a failure shows in place: its own message as the service or the wire worded it, else `otherwise`. */
export const failureText = (error: unknown, otherwise: string): string => (error instanceof Error && error.message.trim() !== "" ? error.message : otherwise);
