// The content-security policy the interface is served with, by the local service (HTTP header on
// every interface file and on the entry page) and by the host's private scheme. One definition
// for both servers, so a page gets the same rules wherever it comes from.
#pragma once

#include <string>
#include <string_view>

namespace kestrow {

/// The policy for an interface that talks to `serviceOrigin` ("scheme://host[:port]", no path;
/// empty when the service is the page's own origin).
///
/// - script-src 'self': no inline script, no eval, nothing foreign. The layout worker is a file
///   of the build (worker-src 'self').
/// - style-src 'self' 'unsafe-inline': the general diagram renderer writes a <style> element and
///   style attributes into every drawing it makes (and measures text with them), so inline style
///   is the one allowance; style cannot run script.
/// - img-src / connect-src: the page's own origin and the service; connect-src also names the
///   service's WebSocket form (ws: for http:, wss: for https:) for the terminal channels, since a
///   host-source of one scheme does not cover the other everywhere; images also from data: and
///   blob: (diagram export, attachment previews); fonts also from data: (the build inlines the
///   smallest font files into its style sheets).
/// - frame-src 'self' blob:: run artifacts are previewed from blob: addresses in frames sandboxed
///   without scripts; nothing foreign is framed.
/// - object-src 'none', base-uri 'none', form-action 'self', frame-ancestors 'none'.
/// The WebSocket origin of an HTTP origin ("http://h" → "ws://h", "https://h" → "wss://h"); empty
/// for any other scheme.
inline std::string webSocketOrigin(std::string_view origin) {
  constexpr std::string_view http = "http://";
  constexpr std::string_view https = "https://";
  if (origin.substr(0, https.size()) == https) return "wss://" + std::string(origin.substr(https.size()));
  if (origin.substr(0, http.size()) == http) return "ws://" + std::string(origin.substr(http.size()));
  return {};
}

inline std::string interfaceContentSecurityPolicy(std::string_view serviceOrigin) {
  std::string service;
  std::string sockets;
  if (!serviceOrigin.empty()) {
    service = " ";
    service += serviceOrigin;
    if (const std::string ws = webSocketOrigin(serviceOrigin); !ws.empty()) sockets = " " + ws;
  }
  return "default-src 'self'; "
         "script-src 'self'; "
         "style-src 'self' 'unsafe-inline'; "
         "img-src 'self'" + service + " data: blob:; "
         "font-src 'self' data:; "
         "connect-src 'self'" + service + sockets + "; "
         "worker-src 'self'; "
         "frame-src 'self' blob:; "
         "object-src 'none'; "
         "base-uri 'none'; "
         "form-action 'self'; "
         "frame-ancestors 'none'";
}

}  // namespace kestrow
