// Page scripts the host injects. All of them install once per page.
#pragma once

namespace kestrow {

/// The script world in which the bridge relay runs and the message handler is registered. Page
/// scripts cannot reach it; the relay tells the host its frame's real origin.
inline constexpr const char* kBridgeWorld = "kestrow-bridge";
/// The name of the script message handler (with reply) in that world.
inline constexpr const char* kBridgeHandler = "kestrow";

/// Page world: defines `window.__KESTROW_HOST__ = { invoke(command, args) }`.
extern const char* const kBridgeObjectScript;
/// Bridge world: relays invoke events to the host with the frame's origin, and the answers back.
extern const char* const kBridgeRelayScript;
/// Page world, top frame: the drag handle (flag `__dragShim`, 54 px band).
extern const char* const kDragHandleScript;
/// Page world, top frame: elements carrying `data-kestrow-drag-region` move the window on a
/// primary press and toggle maximise on a double-click.
extern const char* const kDragRegionScript;
/// Page world, all frames: the opener's link interception.
extern const char* const kLinkInterceptionScript;
/// Bridge world, benchmarks only: reports the first contentful paint to handler "kestrowBench".
extern const char* const kFirstPaintScript;

}  // namespace kestrow
