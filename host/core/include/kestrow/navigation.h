// Where the window may go. The main frame stays on the interface's own origins: the private
// scheme, the deployment origin (and the development address in development builds) and the
// address the window was opened on. Everything else is refused; an https address the operator
// followed is handed to the system browser instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kestrow/config.h"

namespace kestrow {

enum class NavigationTrigger {
  kLink,   // a link was followed (HTML or SVG anchor)
  kForm,   // a form was submitted (or resubmitted)
  kOther,  // script (location, history), reload, back/forward, redirects, the host's own loads
};

struct NavigationAttempt {
  std::string_view url;
  NavigationTrigger trigger = NavigationTrigger::kOther;
  bool userGesture = false;
};

enum class NavigationVerdict {
  kAllow,
  kRefuse,
  /// Refused in the window, and the address goes to the opener (the system browser).
  kOpenExternally,
};

struct NavigationRules {
  /// Serialised origins a document may come from ("kestrow://app", "https://app.example").
  std::vector<std::string> origins;

  /// A navigation of a frame of the window. WebKit does not say which frame a navigation targets,
  /// so this holds for every frame: documents from the allowed origins, and documents a page makes
  /// locally (about:blank, about:srcdoc, data:, blob: of an allowed or opaque origin) load;
  /// nothing else does. A foreign https address followed by the operator (a link, or script
  /// running on a click) opens externally; form submissions never do (they carry what was typed
  /// into the window).
  NavigationVerdict decide(const NavigationAttempt& attempt) const;

  /// The document about to be shown in the main frame, checked once more when its response
  /// arrives: only the allowed origins (and about:blank). A data: or blob: document never
  /// replaces the interface.
  bool allowsMainFrameDocument(std::string_view url) const;

  /// A download the web view is about to start from `url` (a `download` anchor, an attachment
  /// answer): only what the interface itself offers, a blob: made by a page of an allowed origin
  /// or a file of an allowed origin. Downloads out of opaque origins (sandboxed frames showing
  /// model-written content), of data: addresses and of foreign addresses never reach the
  /// Downloads folder.
  bool allowsDownload(std::string_view url) const;

  bool allowsOrigin(std::string_view url) const;
};

/// The rules of the window "main" opened on `startUrl`. Throws std::invalid_argument when the
/// deployment origin is not a URL with a host.
NavigationRules resolveNavigationRules(const HostConfig& config, std::string_view startUrl);

}  // namespace kestrow
