// What kind of file a name is: the highlight language of its text, and whether it is a picture.

const BY_NAME: Record<string, string | null> = {
  dockerfile: "dockerfile",
  makefile: "makefile",
  "go.mod": "go",
  "go.sum": null,
  ".gitignore": null,
  ".dockerignore": null,
};

const BY_EXTENSION: Record<string, string | null> = {};
const table: Array<[string | null, string[]]> = [
  ["go", ["go", "mod"]],
  ["python", ["py", "pyi"]],
  ["typescript", ["ts", "tsx"]],
  ["javascript", ["js", "jsx", "mjs", "cjs"]],
  ["json", ["json", "jsonc"]],
  ["yaml", ["yaml", "yml"]],
  ["ini", ["toml", "ini", "cfg", "conf"]],
  ["sql", ["sql"]],
  ["protobuf", ["proto"]],
  ["bash", ["sh", "bash", "zsh", "fish"]],
  ["markdown", ["md", "markdown"]],
  ["css", ["css"]],
  ["scss", ["scss"]],
  ["xml", ["html", "xml", "svg"]],
  ["rust", ["rs"]],
  ["java", ["java"]],
  ["kotlin", ["kt"]],
  ["swift", ["swift"]],
  ["ruby", ["rb"]],
  ["php", ["php"]],
  ["c", ["c", "h"]],
  ["cpp", ["cc", "cpp", "hpp"]],
  ["csharp", ["cs"]],
  ["lua", ["lua"]],
  ["r", ["r"]],
  ["graphql", ["graphql", "gql"]],
  ["diff", ["diff", "patch"]],
  ["dockerfile", ["dockerfile"]],
  [null, ["sum"]],
];
for (const [language, extensions] of table) for (const ext of extensions) BY_EXTENSION[ext] = language;

/** The highlight language of a file's text, or null when its text is shown plain. */
export function highlightLanguage(fileName: string): string | null {
  const name = (fileName.split("/").pop() ?? fileName).toLowerCase();
  if (name in BY_NAME) return BY_NAME[name];
  const dot = name.lastIndexOf(".");
  if (dot < 0) return null;
  return BY_EXTENSION[name.slice(dot + 1)] ?? null;
}

const IMAGE_NAME = /\.(png|jpe?g|gif|webp|avif|heic|bmp|svg)$/i;

/** Whether a file name names a picture (drawn as a thumbnail when its bytes can be had). */
export function isImageName(name: string): boolean {
  return IMAGE_NAME.test(name);
}

/** Sizes as "512 B", "1.5 KB" or "2.0 MB" (binary units). */
export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}
