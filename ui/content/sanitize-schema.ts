import { defaultSchema, type Options as Schema } from "rehype-sanitize";

/**
 * What survives of model-written HTML. Elements outside the list are removed but their text
 * is kept; script contents are dropped; links may use http(s), irc(s), mailto and xmpp, images
 * and citations only http(s); ids and names are prefixed "user-content-"; inputs survive only
 * as disabled checkboxes; code keeps only its language and math classes.
 */
export const richTextSchema: Schema = {
  ...defaultSchema,
  tagNames: [
    "a", "b", "blockquote", "br", "code", "dd", "del", "details", "div", "dl", "dt", "em",
    "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i", "img", "input", "ins", "kbd", "li", "ol", "p",
    "picture", "pre", "q", "rp", "rt", "ruby", "s", "samp", "section", "source", "span", "strike",
    "strong", "sub", "summary", "sup", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "tt",
    "u", "ul", "var",
  ],
  attributes: {
    ...defaultSchema.attributes,
    code: [["className", /^language-./, "math-inline", "math-display"]],
  },
  protocols: {
    href: ["http", "https", "irc", "ircs", "mailto", "xmpp"],
    src: ["http", "https"],
    cite: ["http", "https"],
    longDesc: ["http", "https"],
  },
  clobberPrefix: "user-content-",
  strip: ["script"],
};
