// The runs screens follow the shell's layout choice.
export { useNarrowLayout as useNarrow } from "../shell/layout";
