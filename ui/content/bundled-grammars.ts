/**
 * The grammars that load with the highlighter: every language detection tries, and those answers
 * commonly show. Every other grammar highlight.js has is in RARE_GRAMMARS (./rare-grammars) and
 * loads when a text names it.
 */
import apache from "highlight.js/lib/languages/apache";
import clojure from "highlight.js/lib/languages/clojure";
import cmake from "highlight.js/lib/languages/cmake";
import dart from "highlight.js/lib/languages/dart";
import dockerfile from "highlight.js/lib/languages/dockerfile";
import dos from "highlight.js/lib/languages/dos";
import elixir from "highlight.js/lib/languages/elixir";
import erlang from "highlight.js/lib/languages/erlang";
import gradle from "highlight.js/lib/languages/gradle";
import groovy from "highlight.js/lib/languages/groovy";
import haskell from "highlight.js/lib/languages/haskell";
import http from "highlight.js/lib/languages/http";
import julia from "highlight.js/lib/languages/julia";
import latex from "highlight.js/lib/languages/latex";
import matlab from "highlight.js/lib/languages/matlab";
import mojolicious from "highlight.js/lib/languages/mojolicious";
import nginx from "highlight.js/lib/languages/nginx";
import nix from "highlight.js/lib/languages/nix";
import ocaml from "highlight.js/lib/languages/ocaml";
import powershell from "highlight.js/lib/languages/powershell";
import properties from "highlight.js/lib/languages/properties";
import protobuf from "highlight.js/lib/languages/protobuf";
import scala from "highlight.js/lib/languages/scala";
import { common } from "lowlight";

// Perl draws its embedded templates with mojolicious.
export const BUNDLED_GRAMMARS = {
  ...common, apache, clojure, cmake, dart, dockerfile, dos, elixir, erlang, gradle, groovy, haskell,
  http, julia, latex, matlab, mojolicious, nginx, nix, ocaml, powershell, properties, protobuf,
  scala,
};
